/*
 * Builds a small working scene for each test and takes it down again, so a test sends a message
 * and reads what the pop-up shows. SetUp goes from the globals to the scene, then controllers,
 * screens, pop-up, services and views, because later steps use the objects of earlier ones. The
 * helpers then deliver messages, reach the pop-up buttons and run frames. Settings, time, input,
 * scheduler and tweens are shared by the process, so TearDown resets them for the next test.
 */
#pragma once
// The parts of the main scene the notices and the tutorial live in: a master canvas with the
// pop-up, the hand screen (hand, drop area, anchors) and two plain screens, and the
// "AppContext" object with the views controller and the notification controller. Settings go
// to a file of the test's own; frames are virtual, 10 ms each.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "card_play/card_hand_with_detail_view.h"
#include "card_play/drop_area.h"
#include "card_play/hand_services.h"
#include "card_play/hand_view.h"
#include "engine/input/event_system.h"
#include "engine/input/input.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "model/card_state.h"
#include "model/game_state_model.h"
#include "notifications/notification_controller.h"
#include "notifications/pop_up.h"
#include "screens/views_controller.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/screen_transition_controller.h"
#include "../support/pop_up_fixture.h"

namespace kelvara::notifications::testing {

// Screens the notices tell apart by their type name only.
class PhotoEvidenceView : public screens::BaseView {};
class MissionAndQuestView : public screens::BaseView {};
class TimelineView : public screens::BaseView {};

using kelvara::testing::kPopUpJson;

// Makes a small card that counts as being in the hand: state and model share the id, and Card and
// LocalizedCard are real objects rather than null.
inline std::shared_ptr<model::CardState> InHandCard(int id) {
    auto state = std::make_shared<model::CardState>();
    state->Id = id;
    state->Card = std::make_shared<model::CardModel>();
    state->Card->Id = id;
    state->LocalizedCard = std::make_shared<model::LocalizedCard>();
    state->State = model::CardPlayState::InHand;
    return state;
}

class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs that go side by side apart; a file left by an earlier
        // run with the same name is removed before the settings attach to it.
        settingsFile_ = std::filesystem::temp_directory_path() /
                        ("kelvara_notices_" + std::to_string(::getpid()) + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        std::filesystem::remove(settingsFile_);
        engine::StoredSettings::SetFile(settingsFile_);
        engine::StoredSettings::DeleteAll();

        engine::Time::Reset();
        // Types are registered before any object is built, the pop-up from JSON included.
        engine::RegisterUiTypes();
        screens::RegisterScreensTypes();
        card_play::RegisterCardHandTypes();
        engine::EventSystem::Instance().Reset();
        // Fixes the coordinates used below: x 540 is the middle of the 1080 wide screen.
        scene_.SetScreenSize({1080, 1920});
        scene_.Hook();
        engine::Input::BeginFrame();

        canvas_ = scene_.CreateObject("MasterCanvas");
        canvas_->transform().SetScreenCanvas(true);
        canvas_->AddComponent<tiralo::MasterCanvas>();
        // Both controllers sit on this object because the messages below are delivered to the
        // receivers on it.
        appContext_ = scene_.CreateObject("AppContext");
        views_ = appContext_->AddComponent<screens::ViewsController>();
        notices_ = appContext_->AddComponent<NotificationController>();

        BuildHandView();
        photo_ = AddView<PhotoEvidenceView>("PhotoEvidenceView");
        missions_ = AddView<MissionAndQuestView>("MissionAndQuestView");
        timeline_ = AddView<TimelineView>("TimelineView");

        popUpCanvas_ = engine::Resources::InstantiateJson(kPopUpJson, canvas_, "pop-up");
        popUp_ = popUpCanvas_->Find("PopUp")->GetComponent<PopUp>();
        popUp_->Init();

        model_ = std::make_unique<model::GameStateModel>(model::GameStateModelContext{});
        // One card in the hand keeps the out-of-cards notice from replacing the one a test looks
        // for.
        model_->Deck = {InHandCard(1)};
        card_play::HandServices services;
        // The services hold a plain pointer to the model the fixture owns, so tests change model_
        // in place instead of replacing it.
        services.gameState = model_.get();
        services.views = views_;
        notices_->SetServices(services);
        handView_->SetServices(services);

        views_->Init();
        // No screen is left active, and the frame lets pending start-up work run before the test
        // body.
        views_->DeactivateAllViews();
        Frame();
    }

    // Stops tweens and scheduled work while the scene still exists, then unhooks it. The settings
    // are emptied and detached before their file is removed.
    void TearDown() override {
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        scene_.Unhook();
        engine::Input::BeginFrame();
        engine::EventSystem::Instance().Reset();
        engine::Time::Reset();
        engine::StoredSettings::DeleteAll();
        engine::StoredSettings::SetFile({});
        std::filesystem::remove(settingsFile_);
    }

    template <class T>
    T* AddView(const std::string& name) {
        auto* o = engine::SceneObject::Create(name, canvas_);
        o->AddComponent<tiralo::ScreenTransitionController>();
        return o->AddComponent<T>();
    }

    // The HandView component goes on last, when the anchors, drop area and hand already exist
    // under the screen.
    void BuildHandView() {
        auto* screen = engine::SceneObject::Create("HandView", canvas_);
        // Anchors from corner to corner with no size delta stretch the screen over the whole
        // canvas.
        screen->transform().SetAnchorMin({0, 0});
        screen->transform().SetAnchorMax({1, 1});
        screen->transform().SetSizeDelta({0, 0});
        screen->AddComponent<tiralo::ScreenTransitionController>();
        auto* anchors = engine::SceneObject::Create("Anchors", screen);
        engine::SceneObject::Create("CardHandDefaultAnchor", anchors)->transform().SetPosition({540, 360, 0});
        engine::SceneObject::Create("CardHandBelowScreenAnchor", anchors)
            ->transform()
            .SetPosition({540, -600, 0});
        auto* frame = engine::SceneObject::Create("PlayFrame", screen);
        frame->transform().SetPosition({540, 1500, 0});
        frame->AddComponent<card_play::DropArea>();
        auto* hand = engine::SceneObject::Create("CardHand", screen);
        hand->transform().SetPosition({540, 360, 0});
        hand_ = hand->AddComponent<card_play::CardHandWithDetailView>();
        handView_ = screen->AddComponent<card_play::HandView>();
        handView_->navigation = screens::BaseView::Navigation::NONE;
    }

    // Delivers the message as the screens do: to the receivers on "AppContext".
    void Activated(screens::BaseView* view) {
        // Calls the receivers directly instead of asking views_ to open the view, so a test can
        // repeat an entry as often as it likes.
        screens::ExecuteOnAppContext<screens::IViewActivateMessageTarget>(
            [view](screens::IViewActivateMessageTarget& t) { t.OnViewActivated(view); });
    }
    void DiscardPressed() {
        screens::ExecuteOnAppContext<screens::IDiscardPressedMessageTarget>(
            [](screens::IDiscardPressedMessageTarget& t) { t.OnDiscardPressed(); });
    }

    // A content no notice uses, so a test sees whether a notice replaced it.
    void ShowSentinel() { popUp_->Show(PopUpNotificationInfo(true, "sentinel", "sentinel"), true); }
    const PopUpNotificationInfo& Shown() const { return popUp_->content(); }
    // The name has to be a child of PopUp/Window carrying a Button, as the lookup is dereferenced
    // at once.
    engine::Button& PopUpButton(const char* name) {
        return *popUpCanvas_->Find(std::string("PopUp/Window/") + name)->GetComponent<engine::Button>();
    }
    bool PopUpButtonShown(const char* name) {
        return popUpCanvas_->Find(std::string("PopUp/Window/") + name)->activeSelf();
    }

    void Frame(float step = 0.01f) { engine::FrameLoop::Instance().RunFrame(step); }
    void Wait(float seconds) {
        // Wait(0.05f) runs five frames, at t = 0 to 0.04. The small margin keeps a rounded sum
        // such as 0.04999 from adding a sixth.
        for (float t = 0; t < seconds - 1e-4f; t += 0.01f) Frame();
    }

    std::filesystem::path settingsFile_;
    // Records from the start of the fixture, so tests call Clear() before checking the lines of
    // one step.
    engine::LogCapture log_;
    engine::Scene scene_;
    engine::SceneObject* canvas_ = nullptr;
    engine::SceneObject* appContext_ = nullptr;
    engine::SceneObject* popUpCanvas_ = nullptr;
    screens::ViewsController* views_ = nullptr;
    NotificationController* notices_ = nullptr;
    PopUp* popUp_ = nullptr;
    card_play::HandView* handView_ = nullptr;
    card_play::CardHandWithDetailView* hand_ = nullptr;
    PhotoEvidenceView* photo_ = nullptr;
    MissionAndQuestView* missions_ = nullptr;
    TimelineView* timeline_ = nullptr;
    std::unique_ptr<model::GameStateModel> model_;
};

}  // namespace kelvara::notifications::testing
