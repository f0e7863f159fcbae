/*
 * Separates the look-ups that callers use from the place their data comes from. IDataProvider is
 * the interface, NewBackendDataProvider implements it, and DataProviderContext hands that class
 * its sources as functions. Those functions are called when a method needs them, not at
 * construction, so a provider can be created before any game state exists.
 */
#pragma once
// Content look-ups by id, answered from the state the game state model last received.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "model/card_model.h"
#include "model/card_state.h"
#include "model/challenge_model.h"
#include "model/goal_model.h"
#include "model/superpower_model.h"
#include "model/team_state.h"

namespace kelvara::model {
// Forward declarations are enough because this header handles both classes just through pointers;
// code that reads their members includes the model headers itself.
class GameStateModel;
class GameData;
}  // namespace kelvara::model

namespace kelvara::server {

// In the implementation below, a look-up for one object gives null when nothing matches and a list
// look-up gives an empty list, so callers test results instead of catching errors.
class IDataProvider {
public:
    // Virtual so that a provider can be destroyed through a pointer to this interface.
    virtual ~IDataProvider() = default;
    // The look-ups may be called while this is still false; they then find little or nothing.
    virtual bool IsReady() const = 0;
    virtual void SendPush(const std::string& message) = 0;
    virtual void Reload() = 0;
    virtual std::vector<std::shared_ptr<model::SuperpowerModel>> GetSuperpowerModels() const = 0;
    virtual std::shared_ptr<model::SuperpowerModel> GetSuperpowerModelById(int superpowerId) const = 0;
    virtual std::vector<std::shared_ptr<model::GoalModel>> GetGoalModels() const = 0;
    virtual std::vector<std::shared_ptr<model::GoalModel>> GetGoalModelsBySuperpowerId(int superpowerId) const = 0;
    virtual std::vector<std::shared_ptr<model::CardModel>> GetCardModels() const = 0;
    virtual std::shared_ptr<model::CardModel> GetCardModelById(int cardModelId) const = 0;
    virtual std::vector<std::shared_ptr<model::CardModel>> GetCardsBySuperpowerId(int superpowerId) const = 0;
    virtual std::vector<std::shared_ptr<model::CardModel>> GetCardsByGoalId(int goalId) const = 0;
    virtual std::map<int, std::shared_ptr<model::LevelModel>> GetLevelModels() const = 0;
    virtual std::shared_ptr<model::LevelModel> GetLevelModelById(int id) const = 0;
    virtual void ShowPauseMenu(bool val) = 0;
    virtual std::vector<std::shared_ptr<model::TeamModel>> GetTeamModels() const = 0;
    virtual model::TeamStateList GetTeamStates() const = 0;
    virtual std::string GetDbString(const std::optional<std::string>& db) const = 0;
    virtual std::string GetDbString() const = 0;
    virtual std::string GetCurrentDB() const = 0;
    virtual std::vector<std::shared_ptr<model::OtherUser>> GetTeamMembers() const = 0;
    virtual std::vector<std::shared_ptr<model::OtherUser>> GetTeamMemberModelByTeamId(int teamId) const = 0;
    virtual std::shared_ptr<model::OtherUser> GetTeamMemberById(int id) const = 0;
    virtual int GetCurrentTeamMembersLength() const = 0;
    virtual std::shared_ptr<model::CardState> GetCardStateById(int cardStateId) const = 0;
};

// What the provider reads; the application context fills it by default.
struct DataProviderContext {
    // May be unset or return null, and the provider handles both. The raw pointer passes no
    // ownership, so the model must stay alive while a look-up runs.
    std::function<model::GameStateModel*()> model;
    // The shared pointer keeps the data alive while a method builds its result from it.
    std::function<std::shared_ptr<model::GameData>()> gameData;
    // Has to end with a slash, because "push/" is appended directly: "b/" with the message "hi"
    // gives "b/push/hi".
    std::function<std::string()> apiBaseUrl;
    // This and the push email are read for the developer text alone; when unset they print as
    // empty.
    std::function<std::string()> pushAppId;
    std::function<std::string()> pushEmail;
    std::function<void()> hideErrorDialog;  // the overlay's error dialog
};

class NewBackendDataProvider : public IDataProvider {
public:
    NewBackendDataProvider();  // bound to the application context
    // Lets the caller supply its own sources. The context is taken by value and moved in, so later
    // changes to the caller's copy have no effect here.
    explicit NewBackendDataProvider(DataProviderContext context) : context_(std::move(context)) {}

    bool IsReady() const override;
    void SendPush(const std::string& message) override;
    // The awaitable form of SendPush, for a caller that has to know when the request has ended.
    engine::Task<> SendPushAsync(std::string message);
    void Reload() override;
    std::vector<std::shared_ptr<model::SuperpowerModel>> GetSuperpowerModels() const override;
    std::shared_ptr<model::SuperpowerModel> GetSuperpowerModelById(int superpowerId) const override;
    // The vector is a copy but the goals in it are shared: adding or removing entries leaves the
    // provider alone, while editing a goal changes it for everyone holding it.
    std::vector<std::shared_ptr<model::GoalModel>> GetGoalModels() const override { return _goals; }
    std::vector<std::shared_ptr<model::GoalModel>> GetGoalModelsBySuperpowerId(int superpowerId) const override;
    std::vector<std::shared_ptr<model::CardModel>> GetCardModels() const override;
    std::shared_ptr<model::CardModel> GetCardModelById(int cardModelId) const override;
    std::vector<std::shared_ptr<model::CardModel>> GetCardsBySuperpowerId(int superpowerId) const override;
    std::vector<std::shared_ptr<model::CardModel>> GetCardsByGoalId(int goalId) const override;
    std::map<int, std::shared_ptr<model::LevelModel>> GetLevelModels() const override;
    std::shared_ptr<model::LevelModel> GetLevelModelById(int id) const override;
    void ShowPauseMenu(bool val) override;
    std::vector<std::shared_ptr<model::TeamModel>> GetTeamModels() const override;
    model::TeamStateList GetTeamStates() const override;
    std::string GetDbString(const std::optional<std::string>& db) const override;
    std::string GetDbString() const override;
    std::string GetCurrentDB() const override;
    std::vector<std::shared_ptr<model::OtherUser>> GetTeamMembers() const override;
    std::vector<std::shared_ptr<model::OtherUser>> GetTeamMemberModelByTeamId(int teamId) const override;
    std::shared_ptr<model::OtherUser> GetTeamMemberById(int id) const override;
    int GetCurrentTeamMembersLength() const override;
    std::shared_ptr<model::CardState> GetCardStateById(int cardStateId) const override;

    // Not part of IDataProvider, so it needs the concrete type. As with the goals, the list is
    // copied and its objects are shared.
    std::vector<std::shared_ptr<model::ChallengeModel>> GetChallengeModels() const { return _challenges; }
    void SaveToFile(const std::string& fileName, const std::string& content) const;
    bool IsDataIntegrityInvalid(const std::string& data);
    void SetError(const std::string& prefix, const std::string& errorMessage);
    // The developer information panel's text.
    std::string DeveloperInformationText() const;

private:
    model::GameStateModel* Model() const;
    model::CardStateList States() const;

    // The functions run throughout the provider's life, so whatever they capture by reference must
    // outlive it.
    DataProviderContext context_;
    // This list and the next are the only content stored here; the other look-ups go to the game
    // state.
    std::vector<std::shared_ptr<model::GoalModel>> _goals;
    std::vector<std::shared_ptr<model::ChallengeModel>> _challenges;
};

}  // namespace kelvara::server
