/*
 * Builds a fresh scene for each test and gives helpers to drive it. ViewsTest creates the views,
 * the return button and the menu first and then runs Init on the menu and the controller. A test
 * activates views, lets frames pass with Wait or PressBack, and reads the counters of CountingView
 * or the names from History. TearDown resets the engine's shared state, which would otherwise
 * reach into the next test.
 */
#pragma once
// A small main scene for the view framework: a master canvas with views, the return button and
// the bottom menu, run on virtual frames of 10 ms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "screens/views_controller.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/screen_transition_controller.h"

namespace kelvara::screens::testing {

// Counts the hooks the framework calls.
class CountingView : public BaseView {
public:
    // Counted per view object. Where a hook calls the base, the count goes up after it, so a base
    // call that throws is not counted.
    int inits = 0, activates = 0, onActivated = 0, deactivates = 0, onDeactivated = 0;
    void Init() override { ++inits; }
    void Activate() override {
        BaseView::Activate();
        ++activates;
    }
    // Init and OnActivated replace the base hook, while the other three overrides call it first.
    void OnActivated() override { ++onActivated; }
    void Deactivate() override {
        BaseView::Deactivate();
        ++deactivates;
    }
    void OnDeactivated() override {
        BaseView::OnDeactivated();
        ++onDeactivated;
    }
};

// Look-ups go by type, so each screen needs a class of its own even when it is empty. TimelineView
// is not added to the scene, which gives the tests a missing view.
class HandView : public CountingView {};
class MissionAndQuestView : public CountingView {};
class TimelineView : public CountingView {};
class ProfileView : public CountingView {};
class WelcomeView : public CountingView {};
// A subclass: never found as a ProfileView by exact type.
class SpecialProfileView : public ProfileView {};

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        scene_.Hook();
        engine::Input::BeginFrame();
        canvas_ = scene_.CreateObject("MasterCanvas");
        canvas_->transform().SetScreenCanvas(true);
        canvas_->AddComponent<tiralo::MasterCanvas>();
        context_ = scene_.CreateObject("AppContext");
        views_ = context_->AddComponent<ViewsController>();

        // The creation order is the order a test expects in Views, so a view added here changes
        // that expectation.
        hand_ = AddView<HandView>("HandView", BaseView::Navigation::BOTTOM_NAVIGATION_MENU);
        missions_ =
            AddView<MissionAndQuestView>("MissionAndQuestView", BaseView::Navigation::BOTTOM_NAVIGATION_MENU);
        profile_ = AddView<ProfileView>("ProfileView", BaseView::Navigation::RETURN_BUTTON);
        welcome_ = AddView<WelcomeView>("WelcomeView", BaseView::Navigation::NONE);
        auto* group = engine::SceneObject::Create("Group", canvas_);
        // An inactive parent, so that special_ checks that Init also finds views below a hidden
        // object.
        group->SetActive(false);
        special_ = AddView<SpecialProfileView>("SpecialProfileView", BaseView::Navigation::NONE, group);

        auto* reconnect = engine::SceneObject::Create("ReconnectView", canvas_);
        auto* content = engine::SceneObject::Create("Content", reconnect);
        engine::SceneObject::Create("DescriptionTxt", content)->AddComponent<engine::Text>();
        auto* retry = engine::SceneObject::Create("NextScreenButtonClickableArea", content);
        retry->AddComponent<engine::Image>();
        retry->AddComponent<engine::Button>();
        reconnect->AddComponent<tiralo::ScreenTransitionController>();
        reconnect_ = reconnect->AddComponent<ReconnectView>();

        auto* back = engine::SceneObject::Create("ReturnButton", canvas_);
        back->AddComponent<engine::Image>();
        back->AddComponent<engine::Button>();
        returnButton_ = back->AddComponent<ReturnButton>();

        auto* menu = engine::SceneObject::Create("BottomNavigationMenu", canvas_);
        auto* container = engine::SceneObject::Create("Container", menu);
        // The order gives the index of each button, 0 for Hand and 1 for Missions; the views
        // assigned below must follow the same order.
        for (const char* name : {"Hand", "Missions", "Teams"}) {
            auto* b = engine::SceneObject::Create(name, container);
            b->AddComponent<engine::Button>();
            engine::SceneObject::Create("Icon", b)->AddComponent<engine::Image>();
            engine::SceneObject::Create("Label", b)->AddComponent<engine::Text>();
        }
        menu_ = menu->AddComponent<tiralo::NavigationMenu>();
        // Teams has no screen of its own here and shares the missions screen.
        menu_->views = {hand_->gameObject().handle(), missions_->gameObject().handle(),
                        missions_->gameObject().handle()};
        menu_->teamsButton = container->Find("Teams")->handle();
        menu_->Init();

        // Init collects the views it finds in the scene, so it comes after all of them are
        // created.
        views_->Init();
        views_->DeactivateAllViews();
        Frame();
    }
    void TearDown() override {
        // Tweens and scheduled work go before the scene is unhooked, so that none runs on the
        // objects of a finished test.
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        scene_.Unhook();
        engine::Input::BeginFrame();
        engine::Time::Reset();
    }

    // T must derive from BaseView. The transition controller is added before the view that works
    // with it; a null parent means directly under the canvas.
    template <class T>
    T* AddView(const std::string& name, BaseView::Navigation navigation,
               engine::SceneObject* parent = nullptr) {
        auto* o = engine::SceneObject::Create(name, parent ? parent : canvas_);
        o->AddComponent<tiralo::ScreenTransitionController>();
        T* view = o->AddComponent<T>();
        view->navigation = navigation;
        return view;
    }

    void Frame(float step = 0.01f) { engine::FrameLoop::Instance().RunFrame(step); }
    void Wait(float seconds) {
        // The 1e-4 takes up the rounding of the summed steps: Wait(0.3f) runs 30 frames, where a
        // sum just under 0.3 would otherwise add one more.
        for (float t = 0; t < seconds - 1e-4f; t += 0.01f) Frame();
    }
    // Holds the key for a single frame, then releases it; the BeginFrame calls keep a later frame
    // from seeing the press or the release as new. One call costs 10 ms of virtual time, which
    // counts when a test measures the cool-down.
    void PressBack() {
        engine::Input::SetKey(engine::KeyCode::Escape, true);
        Frame();
        engine::Input::BeginFrame();
        engine::Input::SetKey(engine::KeyCode::Escape, false);
        engine::Input::BeginFrame();
    }
    ViewStackController& Stack() { return *ViewStackController::Instance(); }
    // Oldest entry first. The current view is not among them: the stack keeps it apart in
    // currentView.
    std::vector<std::string> History() {
        std::vector<std::string> names;
        for (auto& e : Stack().viewStack) names.push_back(e ? e->gameObject().name() : "<gone>");
        return names;
    }

    engine::Scene scene_;
    engine::SceneObject* canvas_ = nullptr;
    engine::SceneObject* context_ = nullptr;
    ViewsController* views_ = nullptr;
    HandView* hand_ = nullptr;
    MissionAndQuestView* missions_ = nullptr;
    ProfileView* profile_ = nullptr;
    WelcomeView* welcome_ = nullptr;
    SpecialProfileView* special_ = nullptr;
    ReconnectView* reconnect_ = nullptr;
    ReturnButton* returnButton_ = nullptr;
    tiralo::NavigationMenu* menu_ = nullptr;
};

}  // namespace kelvara::screens::testing
