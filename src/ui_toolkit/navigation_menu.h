#pragma once
// NavigationMenu: the bottom menu with one button per main screen. The screens themselves
// belong to the view framework, which plugs in as the menu's host (the toolkit knows no screens).
#include <vector>

#include "core/app_component.h"
#include "core/sole_instance.h"
#include "engine/async/task.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"

namespace engine {
class Button;
class CanvasGroup;
class Image;
class RectTransform;
class SceneObject;
class Text;
}  // namespace engine

namespace tiralo {

// What the menu needs from the screens: switching, the screen shown now, the challenge kind.
class INavigationHost {
public:
    virtual ~INavigationHost() = default;
    virtual void ActivateViewObject(engine::SceneObject& view) = 0;
    virtual engine::SceneObject* CurrentViewObject() const = 0;
    virtual bool IsMultiplayerChallenge() const = 0;
};

class NavigationMenu : public kelvara::core::SoleInstance<NavigationMenu>,
                       public kelvara::core::IAppComponent {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.NavigationMenu";
    static constexpr float AnimationDuration = 0.25f;

    struct NavigationButton {
        engine::Handle<engine::SceneObject> rect;
        engine::Handle<engine::Button> button;
        engine::Handle<engine::Image> icon;
        engine::Handle<engine::Text> text;
    };

    static void SetHost(INavigationHost* host) { host_ = host; }
    static INavigationHost* Host() { return host_; }

    engine::Handle<engine::SceneObject> container;
    std::vector<NavigationButton> navigationButtons;
    std::vector<engine::Handle<engine::SceneObject>> views;
    engine::Handle<engine::SceneObject> teamsButton;
    engine::Color activeColor{1.0f, 0.369f, 0.141f, 1};      // #FF5E24
    engine::Color inactiveColor{0.392f, 0.392f, 0.392f, 1};  // #646464
    int currentActiveButton = 0;
    bool interactable = true;
    bool checkedForSingleplayer = false;

    void Init() override;
    void Show();
    void Hide();
    void UpdateNavigationMenu();
    engine::Task<> Animate(int index);
    // What a click on button `index` does.
    engine::Task<> OnButtonClicked(int index);

    bool IsShown() const;
    size_t RunningAnimations() const { return running_; }

    void LoadFields(const engine::Fields& fields) override;

private:
    static inline INavigationHost* host_ = nullptr;
    engine::CanvasGroup* group();
    engine::Handle<engine::CanvasGroup> group_;
    size_t running_ = 0;
};

}  // namespace tiralo
