#pragma once
// The missions and quests screen: two galleries of expandable quest cards under two tabs, the
// contribution panel that lists who of the team contributed to each objective, and the button
// to the team score screen.
#include <memory>
#include <string>
#include <vector>

#include "core/app_component.h"
#include "core/base_behaviour.h"
#include "engine/input/event_system.h"
#include "engine/render/graphic.h"
#include "engine/scene/handle.h"
#include "engine/ui/async_fill.h"
#include "screens/progress_view.h"
#include "ui_toolkit/tabs_controller.h"

namespace engine {
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace engine
namespace kelvara::model {
struct ObjectiveModel;
struct QuestState;
}  // namespace kelvara::model
namespace tiralo {
class ProgressBar;
class ScreenTransitionController;
}  // namespace tiralo

namespace kelvara::screens {

// Estimates how high a wrapping text grows.
class SizeCalculator {
public:
    // font size x (whole part of (font size x characters x 0.5 / width) + 1); a layout that is
    // not laid out yet (no width) counts as one line.
    static float CalcHeight(float fontSize, std::size_t characters, float width);
    static float CalcHeight(engine::Text& text);
};

class Objective : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.MissionsAndQuests.Objective";
    static constexpr engine::Color uncompletedColor{0.8509804f, 0.8509804f, 0.8509804f, 1};
    static constexpr engine::Color completedColor{1, 0.3686275f, 0.1411765f, 1};

    engine::Text* text();
    engine::Image* checkMark();
    engine::Image* divider();

private:
    engine::Handle<engine::Text> text_;
    engine::Handle<engine::Image> checkMark_, divider_;
};

class PlayerInfo : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.MissionsAndQuests.PlayerInfo";
    void Populate(std::shared_ptr<engine::Sprite> picture, const std::string& nickname);
    engine::Image* avatar();
    engine::Text* nickName();
};

class ObjectiveContribution : public Objective {
public:
    static constexpr const char* kFullTypeName =
        "Zemora.KelvaraApp.Views.MissionsAndQuests.ObjectiveContribution";
    std::string playerTemplatePath;  // the PlayerInfo row template
    engine::Handle<engine::SceneObject> container;
    std::vector<engine::Handle<PlayerInfo>> players;

    engine::Task<> Populate(std::shared_ptr<model::ObjectiveModel> objective);
    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnDisable() override { fill_.Invalidate(); }

private:
    engine::FillSlot fill_;
};

class ContributionScreen : public core::BaseBehaviour, public core::IAppComponent {
public:
    static constexpr const char* kFullTypeName =
        "Zemora.KelvaraApp.Views.MissionsAndQuests.ContributionScreen";
    std::string rowTemplatePath;  // the ObjectiveContribution template
    engine::Handle<engine::SceneObject> rowsContainer;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Text> title;
    std::vector<engine::Handle<ObjectiveContribution>> rows;

    void Init() override;
    tiralo::ScreenTransitionController& Transition();
    // Fills one row per objective and the title with the number of contributions.
    int PopulateContributions(const std::vector<std::shared_ptr<model::ObjectiveModel>>& objectives);
    void LoadFields(const engine::Fields& fields) override;

private:
    engine::Handle<tiralo::ScreenTransitionController> transition_;
};

class CardQuest : public tiralo::Card, public engine::IPointerClickHandler {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.MissionsAndQuests.CardQuest";
    enum class ExpandState : int { EXPANDED = 0, COLLAPSED = 1 };

    engine::Handle<engine::Text> description, timeLeft;
    engine::Handle<engine::Button> contributionButton;
    engine::Handle<engine::CanvasGroup> canvasGroup, objectivesGroup, descriptionGroup;
    engine::Handle<engine::SceneObject> arrow, objectivesContainer;
    engine::Handle<tiralo::ProgressBar> progressBar;
    std::string objectiveTemplatePath;

    float collapsedHeight = 300;
    float expandedHeight = 0;
    std::shared_ptr<model::QuestState> questState;
    bool marked = false;
    float completedCount = 0;
    std::vector<int> userIds;
    bool Interactable = true;
    ExpandState expandState = ExpandState::COLLAPSED;

    void Populate(const std::shared_ptr<model::IServerModel>& data) override;
    engine::Task<> PopulateAsync(std::shared_ptr<model::IServerModel> data);
    void SetToDefault() override;
    engine::Task<> Expand();
    engine::Task<> Collapse();
    engine::Task<> ResizeTo(float fromHeight, float toHeight, float seconds, ExpandState done);
    float CalcExpandHeight();
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void LoadFields(const engine::Fields& fields) override;

    // The contribution line for the distinct contributors `userIds` seen by player `me`.
    static std::string ContributionText(const std::vector<int>& userIds, int me,
                                        const std::function<std::string(const std::string&)>& localize);

private:
    void FindParts();
    engine::Task<> MarkCompleted();
};

class MissionAndQuestView : public ProgressView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.MissionAndQuestView";

    engine::Handle<tiralo::CardsGallery> missionsGallery, questsGallery;
    engine::Handle<engine::Button> teamScoreButton;
    engine::Handle<ContributionScreen> contributionScreen;
    engine::Handle<engine::Image> contributionScreenBackground;
    engine::Handle<tiralo::TabsController> tabController;

    void Init() override;
    void Activate() override;
    void OnDeactivated() override;
    engine::Task<> OpenContributionScreen(std::shared_ptr<model::QuestState> quest);
    engine::Task<> CloseContributionScreen();
    void LoadFields(const engine::Fields& fields) override;
};

}  // namespace kelvara::screens
