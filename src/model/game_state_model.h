#pragma once
// The client's copy of the player's game state, and the one gateway through which screens ask
// the game server for anything that changes it. The server decides every result; the model
// stores the answers and offers a few derived views.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/services/event.h"
#include "model/card_played_info_model.h"
#include "model/card_state.h"
#include "model/challenge_model.h"
#include "model/goal_model.h"
#include "model/quest_state.h"
#include "model/superpower_model.h"
#include "model/team_state.h"
#include "model/timeline_event.h"
#include "model/total_sings.h"
#include "server/backend_controller.h"
#include "server/timeline_controller.h"

namespace kelvara::model {

using server::ResponseStatus;
using server::TimelineEventsGroup;

// What the model needs from its surroundings. The application context fills it; tests and
// tools can fill it themselves.
struct GameStateModelContext {
    std::string apiBaseUrl;                           // the game server's base URL, ends in "api/"
    std::function<std::string()> configuredLanguage;  // the backend connection's language
    std::function<void(const std::string&)> setConfiguredLanguage;
    std::function<std::string()> userGuid;                    // from the local user data
    std::function<void(const std::string&)> setUserGuid;      // stores it and writes the user data file
    std::function<engine::Task<>()> reloadLocalization;       // the context's localization reload
    std::function<std::string(const std::string&)> localize;  // text for a localization key
    engine::HttpTransport* transport = nullptr;               // none: the shared transport
};

class GameStateModel {
public:
    // Reads everything from the application context (configuration, user data, localization).
    GameStateModel();
    explicit GameStateModel(GameStateModelContext context);

    // Raised when a failed refresh wants the reconnect screen (the view framework shows it; it
    // listens to the API client's own requests as well).
    engine::Event<> ReconnectRequested;

    // Owned objects.
    server::BackendController& backendController() { return *backendController_; }
    server::TimelineController& timelineController() { return *timelineController_; }
    std::shared_ptr<CardPlayedInfoModel> CardPlayedInfo = std::make_shared<CardPlayedInfoModel>();
    std::shared_ptr<TotalCardsPlayedInfoModel> TotalCardsPlayedInfo =
        std::make_shared<TotalCardsPlayedInfoModel>();

    // Player and profile.
    int UserId = 0;
    std::string UserGuid() const;
    void SetUserGuid(const std::string& guid);
    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& value);
    const std::string& UserMotto() const { return userMotto_; }
    void SetUserMotto(const std::string& value);
    const std::string& Email() const { return email_; }
    void SetEmail(const std::string& value);
    const std::string& PlayerAvatarPath() const { return playerAvatarPath_; }
    void SetPlayerAvatarPath(const std::string& value);
    const std::string& Language() const { return language_; }
    void SetLanguage(const std::string& value);
    bool UserAcceptedEULA = false;
    const std::string& PushUserId() const { return pushUserId_; }
    void SetPushUserId(const std::string& value);  // always sent, changed or not
    int TeamStateId = 0;
    DateTime ChallengeJoinedAtDateTime{};

    // Challenge and content.
    std::shared_ptr<model::ChallengeModel> ChallengeModel;
    std::vector<std::shared_ptr<SuperpowerModel>> Superpowers;
    TeamStateList Teams;
    std::string Database;
    std::string CachePath;
    std::optional<std::vector<std::shared_ptr<LevelModel>>> PlayerLevels;
    std::shared_ptr<SuperpowerModel> SelectedSuperPower;
    std::shared_ptr<GoalModel> SelectedGoal;
    std::optional<bool> HasStarted;
    std::optional<bool> HasEnded;

    // Progress.
    CardStateList Deck;
    std::shared_ptr<model::TotalSings> TotalSings;
    const QuestStateList& QuestStates() const { return questStates_; }
    void SetQuestStates(QuestStateList quests);  // kept sorted
    const QuestStateList& MissionStates() const { return missionStates_; }
    void SetMissionStates(QuestStateList missions);
    bool IsLevelUp = false;
    int LevelNumber = 0;
    int UserDiscardsToday = 0;
    float TimeInApp = 0;
    double timeInAppSinceStart = 0;
    std::map<TimelineEventsGroup, TimelineEventBaseModelList> TimelineEvents;
    std::vector<std::string> PendingGameEvents;
    std::string PushTimestamp;
    std::string PushCommand;

    // Server-backed operations.
    engine::Task<bool> Login();
    // The login's three outcomes: a failed request is not a player the server does not know.
    engine::Task<server::LoginResult> CheckLogin();
    engine::Task<bool> ValidateTeamCode(std::string challengeCode);
    engine::Task<ResponseStatus> Refresh(std::string challengeCode);
    engine::Task<std::shared_ptr<server::CardActionPayload>> ChangeCardState(
        std::shared_ptr<CardState> card, int newPlayState, std::optional<TimeSpan> lengthOfTimePlayed,
        std::function<void(std::shared_ptr<server::CardActionPayload>)> results = nullptr);
    engine::Task<> UpdateCardStates();
    engine::Task<> UpdateTimeInApp(
        std::function<void(std::shared_ptr<server::TimeActionAPIResults>)> results = nullptr);
    engine::Task<bool> SavePhotoUrl(int cardStateId, std::string photoUrl);
    engine::Task<std::pair<bool, std::optional<std::string>>> QuizValidate(int cardStateId,
                                                                           std::string answer);
    engine::Task<std::shared_ptr<server::ProfileScreenInfoPayload>> GetProfileScreenInfo();
    engine::Task<bool> RefreshTimeline(int pageIndex, bool userOnly, bool teamOnly);
    engine::Task<bool> RefreshTimeLineAllEvents(int pageIndex);
    engine::Task<> RefreshTeamStates();
    engine::Task<> PushTokenAuthorize();
    engine::Task<bool> DeletePlayerData();

    // Local bookkeeping and look-ups.
    void PutCardIntoPlay(std::shared_ptr<CardState> card) { CardPlayedInfo->CardState = std::move(card); }
    void RemoveCardFromPlay() { CardPlayedInfo->CardState = nullptr; }
    std::shared_ptr<SuperpowerModel> SuperpowerFromIndex(int superPowerNumber) const;
    // Throws std::out_of_range("Unknown level " + n) when the challenge has no such level.
    std::shared_ptr<LevelModel> GetLevelFromLevelNumber(int levelNumber) const;
    std::shared_ptr<TeamModel> GetUserTeam() const;
    std::string GetMyTeamName() const;
    std::shared_ptr<TeamState> TeamStatePlayer() const;
    CardStateList HandState() const { return CardsInHand(Deck); }
    // Take-once: the card dealt by the last state change, then none until the next one.
    std::shared_ptr<CardState> DealtCard();

    // Levels not numbered -1 ascending by number, then the -1 levels, stable among equals.
    static std::vector<std::shared_ptr<LevelModel>> SortLevels(
        std::vector<std::shared_ptr<LevelModel>> levels);

private:
    void SendDetail(const std::string& key, server::UserDetailValue value);

    GameStateModelContext context_;
    std::unique_ptr<server::BackendController> backendController_;
    std::unique_ptr<server::TimelineController> timelineController_;
    std::string userName_, userMotto_, email_, playerAvatarPath_, language_, pushUserId_;
    QuestStateList questStates_;
    QuestStateList missionStates_;
    std::shared_ptr<CardState> dealtCard_;
};

}  // namespace kelvara::model
