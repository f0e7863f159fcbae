/*
 * Shows and hides a loading bar that appears only if it is still wanted after a short delay.
 * Showing sets a flag and starts a delayed task, hiding clears the flag, and the task reads it
 * again before it draws. Every change of visibility goes through SetDrawn, which keeps the canvas,
 * the canvas group and the drawn flag in step.
 */
#include "screens/ui_loading_overlay.h"

#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/animator.h"

namespace kelvara::screens {

void UILoadingOverlay::LoadFields(const engine::Fields& f) {
    ignoreOverlayIfActiveLessThanSeconds =
        f.GetFloat("ignoreOverlayIfActiveLessThanSeconds", ignoreOverlayIfActiveLessThanSeconds);
}

void UILoadingOverlay::Awake() {
    // Nothing is drawn before someone asks for the overlay.
    SetDrawn(false);
}

void UILoadingOverlay::Init() {
    s_current = engine::Handle<UILoadingOverlay>(this);
}

bool UILoadingOverlay::IsDrawn() const {
    return drawn_;
}

void UILoadingOverlay::SetDrawn(bool drawn) {
    drawn_ = drawn;
    engine::SceneObject& o = gameObject();
    if (auto* canvas = o.GetComponent<engine::Canvas>()) canvas->SetEnabled(drawn);
    auto* group = o.GetComponent<engine::CanvasGroup>();
    if (!group) group = o.AddComponent<engine::CanvasGroup>();
    // The canvas alone does not hide its children, the group's opacity does.
    group->alpha = drawn ? 1.0f : 0.0f;
    // Follows the drawn state so that the hidden overlay lets touches through to the screen below.
    group->blocksRaycasts = drawn;
    group->interactable = drawn;
}

void UILoadingOverlay::ShowLoadBar() {
    loadingOverlayActive = true;
    DelayedShow().Forget();
}

engine::Task<> UILoadingOverlay::DelayedShow() {
    engine::Handle<UILoadingOverlay> self(this);
    auto wait = engine::Delay(ignoreOverlayIfActiveLessThanSeconds, gameObject().destroyCancellationToken());
    co_await wait;
    // With the default of 0.2 s, a hide after 0.1 s has cleared the flag by now and nothing is
    // drawn.
    if (!self || !loadingOverlayActive) co_return;
    SetDrawn(true);
    if (auto* animator = gameObject().GetComponent<engine::Animator>()) animator->Play(kLoadingState, 0);
}

void UILoadingOverlay::HideLoadBar() {
    if (loadingOverlayActive) SetDrawn(false);
    loadingOverlayActive = false;
}

}  // namespace kelvara::screens
