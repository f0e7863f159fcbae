/*
 * Runs the showing and hiding of a screen. Activate and Deactivate each start a coroutine and
 * return at once; the coroutine awaits a transition of the controller on the same object and then
 * calls OnActivated or OnDeactivated. A counter raised by each activation ties the two together.
 */
#include "screens/base_view.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/config.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "ui_toolkit/screen_transition_controller.h"

namespace kelvara::screens {

using tiralo::ScreenTransitionController;

std::string ExactTypeName(const engine::Object& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. When it fails,
    // the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void BaseView::LoadFields(const engine::Fields& f) {
    navigation = static_cast<Navigation>(f.GetInt("navigation", static_cast<int>(navigation)));
}

ScreenTransitionController& BaseView::ScreenTransitionController() {
    if (!transition_) {
        auto* t = gameObject().GetComponent<tiralo::ScreenTransitionController>();
        if (!t) t = gameObject().AddComponent<tiralo::ScreenTransitionController>();
        transition_ = engine::Handle<tiralo::ScreenTransitionController>(t);
    }
    return *transition_;
}

core::Config& BaseView::Config() const {
    return *core::Config::Instance();
}

void BaseView::Activate() {
    ActivateAsync().Forget();
}
void BaseView::Deactivate() {
    DeactivateAsync().Forget();
}

engine::Task<> BaseView::ActivateAsync() {
    ++activations_;
    CachedSceneObject().SetActive(true);
    auto show = ScreenTransitionController().DoTransition(ScreenTransitionController::TransitionState::SHOW);
    co_await show;
    OnActivated();
}

engine::Task<> BaseView::DeactivateAsync() {
    // With one activation so far the hide remembers 1; a show during the await raises the counter
    // to 2, so OnDeactivated is skipped and the object stays active.
    const int activations = activations_;
    auto hide = ScreenTransitionController().DoTransition(ScreenTransitionController::TransitionState::HIDE);
    co_await hide;
    if (activations == activations_) OnDeactivated();
}

void BaseView::OnDeactivated() {
    CachedSceneObject().SetActive(false);
}

}  // namespace kelvara::screens
