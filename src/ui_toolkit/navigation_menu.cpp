/*
 * Runs the bottom menu: Init collects the buttons, a click asks the host to switch screens, and
 * Animate fades the colours of the old and the new button. Buttons and views are matched by
 * position alone, so button i opens views[i] and both lists must keep the same order. Clicks are
 * ignored while a fade runs, and the active index moves on only when it ends. Visibility is
 * separate state, held in a CanvasGroup that Show and Hide switch.
 */
#include "ui_toolkit/navigation_menu.h"

#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui_toolkit/animation_functions.h"
#include "ui_toolkit/animation_runner.h"

namespace tiralo {

namespace {

engine::Task<> AnimateColor(engine::Handle<engine::Graphic> graphic, engine::Color from, engine::Color to,
                            Ease ease, float duration) {
    auto run = AnimationRunner::Run(
        [graphic, from, to, ease](float t) {
            // The graphic can be destroyed during the fade, so the handle is tested at each step.
            // A handle that was empty from the start only lets the time run out.
            if (graphic) graphic->SetColor(AnimationFunctions::LerpColor(from, to, ease, t));
        },
        duration);
    co_await run;
}

}  // namespace

void NavigationMenu::LoadFields(const engine::Fields& f) {
    if (f.Has("container")) container = f.GetRef("container");
    if (f.Has("views")) views = f.GetRefs("views");
    if (f.Has("teamsButton")) teamsButton = f.GetRef("teamsButton");
    activeColor = f.GetColor("activeColor", activeColor);
    inactiveColor = f.GetColor("inactiveColor", inactiveColor);
}

// Finds or adds the CanvasGroup and keeps a handle to it; if the handle goes empty, the next call
// looks again.
engine::CanvasGroup* NavigationMenu::group() {
    if (!group_) {
        auto* g = gameObject().GetComponent<engine::CanvasGroup>();
        if (!g) g = gameObject().AddComponent<engine::CanvasGroup>();
        group_ = engine::Handle<engine::CanvasGroup>(g);
    }
    return group_.Get();
}

void NavigationMenu::Init() {
    if (!container) {
        if (auto* c = gameObject().Find("Container")) container = c->handle();
    }
    group();
    navigationButtons.clear();
    if (container) {
        for (auto* button : container->GetComponentsInChildren<engine::Button>(true)) {
            NavigationButton nb;
            engine::SceneObject& o = button->gameObject();
            nb.rect = o.handle();
            nb.button = engine::Handle<engine::Button>(button);
            if (auto* iconObject = o.Find("Icon"))
                if (auto* icon = iconObject->GetComponent<engine::Image>())
                    nb.icon = engine::Handle<engine::Image>(icon);
            if (auto* text = o.GetComponentInChildren<engine::Text>(true))
                nb.text = engine::Handle<engine::Text>(text);
            const int index = static_cast<int>(navigationButtons.size());
            button->onClick.Add([this, index] { OnButtonClicked(index).Forget(); });
            navigationButtons.push_back(nb);
        }
    }
    // Button 0 is taken as the active one, but no colour is set here.
    currentActiveButton = 0;
}

engine::Task<> NavigationMenu::OnButtonClicked(int index) {
    if (index == currentActiveButton || !interactable) co_return;
    // Tested before the host is called, so a button without a view changes neither the screen nor
    // the colours.
    if (index < 0 || index >= static_cast<int>(views.size()) || !views[index]) co_return;
    if (host_) host_->ActivateViewObject(*views[index]);
    auto animation = Animate(index);
    co_await animation;
}

// Looks the group up itself because group() could add one; a menu without a group counts as not
// shown.
bool NavigationMenu::IsShown() const {
    auto* g = gameObject().GetComponent<engine::CanvasGroup>();
    return g && g->interactable;
}

void NavigationMenu::Show() {
    engine::CanvasGroup* g = group();
    if (!g->interactable) {
        g->alpha = 1;
        g->blocksRaycasts = true;
        g->interactable = true;
    }
    // Waits until a host is set, then runs once: later calls do not ask for the challenge kind
    // again.
    if (!checkedForSingleplayer && host_) {
        if (!host_->IsMultiplayerChallenge() && teamsButton) teamsButton->SetActive(false);
        checkedForSingleplayer = true;
    }
}

void NavigationMenu::Hide() {
    engine::CanvasGroup* g = group();
    if (g->interactable) {
        g->blocksRaycasts = false;
        g->interactable = false;
        g->alpha = 0;
    }
}

// Brings the highlight in line with the screen the host shows now, without asking it to switch. A
// screen that is not in views changes nothing.
void NavigationMenu::UpdateNavigationMenu() {
    if (!host_) return;
    engine::SceneObject* current = host_->CurrentViewObject();
    if (!current) return;
    for (size_t i = 0; i < views.size(); ++i)
        if (views[i].Get() == current) {
            Animate(static_cast<int>(i)).Forget();
            return;
        }
}

engine::Task<> NavigationMenu::Animate(int index) {
    interactable = false;
    std::vector<engine::Task<>> runs;
    auto graphic = [](auto& h) { return engine::Handle<engine::Graphic>(h.Get()); };
    if (currentActiveButton >= 0 && currentActiveButton < static_cast<int>(navigationButtons.size())) {
        NavigationButton& old = navigationButtons[currentActiveButton];
        if (old.icon) {
            runs.push_back(AnimateColor(graphic(old.icon), activeColor, inactiveColor, Ease::OUT_40_IN_0,
                                        AnimationDuration));
            runs.push_back(AnimateColor(graphic(old.text), activeColor, inactiveColor, Ease::OUT_40_IN_0,
                                        AnimationDuration));
        }
    }
    if (index >= 0 && index < static_cast<int>(navigationButtons.size())) {
        NavigationButton& now = navigationButtons[index];
        runs.push_back(AnimateColor(graphic(now.icon), inactiveColor, activeColor, Ease::OUT_0_IN_80,
                                    AnimationDuration));
        runs.push_back(AnimateColor(graphic(now.text), inactiveColor, activeColor, Ease::OUT_0_IN_80,
                                    AnimationDuration));
    }
    // Counted before the move below takes the tasks. A switch from button 0 to button 2 gives 4
    // when the old button has an icon: an icon and a text fade for each.
    running_ = runs.size();
    auto all = engine::WhenAll(std::move(runs));
    co_await all;
    // Until this point currentActiveButton still names the old button, so unlocking earlier would
    // let a click start its fade from the wrong one.
    interactable = true;
    currentActiveButton = index;
    running_ = 0;
}

}  // namespace tiralo
