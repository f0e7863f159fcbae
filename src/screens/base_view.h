#pragma once
// IView and BaseView: every full-screen page is one scene object with a BaseView (or a
// subclass) and a ScreenTransitionController beside it. Views are set up once (Init) and shown
// and hidden many times; overrides call the base first.
#include <cstdint>
#include <string>

#include "core/app_component.h"
#include "core/base_behaviour.h"
#include "engine/async/task.h"

namespace engine {
class Object;
}
namespace kelvara::core {
class Config;
}
namespace tiralo {
class ScreenTransitionController;
}

namespace kelvara::screens {

class IView : public core::IAppComponent {
public:
    virtual void Activate() = 0;
    virtual void OnActivated() = 0;
    virtual void Deactivate() = 0;
    virtual void OnDeactivated() = 0;
};

class BaseView : public core::BaseBehaviour, public IView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.BaseView";

    enum class Navigation : std::int32_t { NONE = 0, RETURN_BUTTON = 1, BOTTOM_NAVIGATION_MENU = 2 };

    Navigation navigation = Navigation::NONE;

    // Looked up on the same object on first use (added when the scene forgot it).
    tiralo::ScreenTransitionController& ScreenTransitionController();
    // The configuration sole instance.
    core::Config& Config() const;

    void Init() override {}
    // Shows the object, plays the show transition, then OnActivated. Returns at once.
    void Activate() override;
    void OnActivated() override {}
    // Plays the hide transition, then OnDeactivated. Returns at once.
    void Deactivate() override;
    // Hides the object.
    void OnDeactivated() override;

    // The routines behind Activate and Deactivate, for callers that wait for them (tests).
    engine::Task<> ActivateAsync();
    engine::Task<> DeactivateAsync();

    void LoadFields(const engine::Fields& fields) override;

private:
    engine::Handle<tiralo::ScreenTransitionController> transition_;
    // Bumped by every activation, so a hide that ends after the screen was shown again
    // leaves it shown.
    int activations_ = 0;
};

// The class name of an object without its namespaces ("HandView"): the "exact type" the back
// history and the views controller compare.
std::string ExactTypeName(const engine::Object& object);

}  // namespace kelvara::screens
