#pragma once
// The timeline screen: three tabs ("MyTeam", "OtherTeams", "Me") of timeline cards, loaded at
// page 0 when the screen opens and a page further whenever a tab is scrolled near its end.
#include <memory>
#include <string>
#include <vector>

#include "core/base_behaviour.h"
#include "engine/scene/handle.h"
#include "engine/services/event.h"
#include "engine/ui/async_fill.h"
#include "model/timeline_event.h"
#include "screens/progress_view.h"
#include "ui_toolkit/tabs_controller.h"

namespace engine {
class Image;
class ScrollRect;
class Text;
}  // namespace engine

namespace kelvara::screens {

// Beside a scroll view: reports every change of its position with itself as the sender.
class ScrollRectCommunicator : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.Timeline.ScrollRectCommunicator";
    engine::Event<ScrollRectCommunicator*, engine::Vector2> OnScrollValueChanged;
    engine::ScrollRect* scrollRect();

protected:
    void Awake() override;

private:
    engine::Handle<engine::ScrollRect> scroll_;
};

// "14:05:09 25. Dezember 2026": the local time of day of `timeStamp` as a long time in the
// device's culture, then the stored date as a long date in the language's culture.
std::string TimelineDateText(model::DateTime timeStamp, const std::string& deviceCulture,
                             const std::string& language);

class CardTimelineCardPlayed : public tiralo::Card {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.Timeline.CardTimelineCardPlayed";
    engine::Handle<engine::Text> description, dateTime, superPower, superPowerName, sings, singsCount;
    engine::Handle<engine::Image> avatar;

    void Populate(const std::shared_ptr<model::IServerModel>& data) override;
    engine::Task<> PopulateAsync(std::shared_ptr<model::IServerModel> data);
    void SetToDefault() override {}

protected:
    void OnDisable() override { fill_.Invalidate(); }

private:
    static constexpr engine::Color kEmptyAvatarColor{0.929f, 0.902f, 0.863f, 1};  // the track colour
    void FindParts();
    std::shared_ptr<engine::Sprite> emptyAvatar_;
    engine::FillSlot fill_;
};

class CardTimelineEvent : public tiralo::Card {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.Timeline.CardTimelineEvent";
    engine::Handle<engine::Text> description, dateTime;
    engine::Handle<engine::Image> avatar;

    void Populate(const std::shared_ptr<model::IServerModel>& data) override;
    engine::Task<> PopulateAsync(std::shared_ptr<model::IServerModel> data);
    void SetToDefault() override {}

protected:
    void OnDisable() override { fill_.Invalidate(); }

private:
    engine::FillSlot fill_;
};

class TimelineView : public ProgressView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.TimelineView";
    static constexpr float kLowerBand = 0.01f, kUpperBand = 0.1f;
    static constexpr float kPauseAfterFailure = 0.5f;

    struct TabComponentsModel {
        std::string name;  // "MyTeam", "OtherTeams", "Me"
        engine::Handle<tiralo::CardsGallery> playedCards, events;
        engine::Handle<ScrollRectCommunicator> communicator;
        engine::Handle<engine::SceneObject> emptyState;
        int pageNumber = 0;
    };

    engine::Handle<tiralo::TabsController> tabController;
    int meTabIndex = 2;
    TabComponentsModel myTeam = Tab("MyTeam"), otherTeam = Tab("OtherTeams"), me = Tab("Me");
    bool isDownloading = false;

    void Init() override;
    void Activate() override;
    engine::Task<> ActivateAsyncRoutine();
    void PopulateTimeline();
    void PopulateTab(const model::TimelineEventBaseModelList& events, TabComponentsModel& tab);
    engine::Task<> OnScroll(ScrollRectCommunicator* communicator, engine::Vector2 position);

    // Whether a vertical position lies in the paging band (strictly between its bounds).
    static bool InPagingBand(float verticalPosition) {
        return verticalPosition > kLowerBand && verticalPosition < kUpperBand;
    }

private:
    static TabComponentsModel Tab(const char* name) {
        TabComponentsModel tab;
        tab.name = name;
        return tab;
    }
    void SetUpTab(TabComponentsModel& tab);
    bool checkedForSinglePlayer_ = false;
    int cardIndex_ = 0;
};

}  // namespace kelvara::screens
