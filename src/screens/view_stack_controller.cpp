#include "screens/view_stack_controller.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/time/time.h"
#include "screens/base_view.h"
#include "screens/views_controller.h"
#include "ui_toolkit/navigation_menu.h"

namespace kelvara::screens {

bool ViewStackController::IsIgnored(const engine::Component* entry) const {
    if (!entry) return false;
    return std::find(viewsToIgnore.begin(), viewsToIgnore.end(), ExactTypeName(*entry)) !=
           viewsToIgnore.end();
}

void ViewStackController::AddView(engine::Component* visitedScreen) {
    if (suspendStack || !visitedScreen) return;
    if (IsIgnored(visitedScreen)) return;
    // A screen opened from the hand's detail mode: the mode is no screen to go back to, and
    // the hand view beneath it is in the history already, so one press leads back to the hand.
    const bool fromDetailMode =
        dynamic_cast<IDetailModeHistoryEntry*>(currentView.Get()) && dynamic_cast<BaseView*>(visitedScreen);
    // An onboarding screen a back step led to is never recorded either.
    if (currentView && !fromDetailMode && !IsIgnored(currentView.Get())) {
        viewStack.push_back(currentView);
        lastActionTime = engine::Time::time();
    }
    currentView = visitedScreen->handle();
}

engine::Component* ViewStackController::GetTopOfStack() {
    // Entries whose object was destroyed are dropped rather than handed out.
    while (!viewStack.empty() && !viewStack.back()) viewStack.pop_back();
    if (viewStack.empty()) return nullptr;
    engine::Component* top = viewStack.back().Get();
    if (viewStack.size() >= 2) viewStack.pop_back();
    return top;
}

void ViewStackController::ActivateView(BaseView* view) {
    suspendStack = true;
    if (auto* views = ViewsController::Current()) views->Activate(view);
    currentView = view->handle();
    suspendStack = false;
    if (auto* menu = tiralo::NavigationMenu::Instance()) menu->UpdateNavigationMenu();
    lastActionTime = engine::Time::time();
}

void ViewStackController::Update() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    if (engine::Time::time() - lastActionTime <= cooldown) return;
    BackStep();
}

void ViewStackController::BackStep() {
    engine::Component* current = currentView.Get();
    if (IsIgnored(current)) return;
    engine::Component* target = GetTopOfStack();
    if (!target) {
        BackToReturnTarget(current);
        return;
    }
    if (target == current) return;
    auto* detail = dynamic_cast<IDetailModeHistoryEntry*>(current);
    if (detail && ExactTypeName(*target) == detail->OwnerViewType()) {
        suspendStack = true;
        detail->ReturnToDefaultView();
        currentView = target->handle();
        suspendStack = false;
        lastActionTime = engine::Time::time();
        return;
    }
    if (auto* view = dynamic_cast<BaseView*>(target)) ActivateView(view);
}

void ViewStackController::BackToReturnTarget(engine::Component* current) {
    // Nothing recorded (a first start's onboarding is never recorded): a screen with a return
    // button goes where that button leads, so the back key is never dead where the button is not.
    auto* view = dynamic_cast<BaseView*>(current);
    auto* views = ViewsController::Current();
    if (!view || !views || view->navigation != BaseView::Navigation::RETURN_BUTTON) return;
    BaseView* previous = views->LastActiveView();
    if (!previous || previous == view) return;
    ActivateView(previous);
}

}  // namespace kelvara::screens
