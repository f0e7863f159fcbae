/*
 * Fades an image between clear and opaque and passes taps on as onClick. Touch catching switches
 * when a fade starts, not when it ends, and fade_ holds the current fade, which is killed before
 * another begins. Without an image both fades return at once and raise neither event nor callback.
 */
#include "notifications/curtain.h"

#include "engine/scene/scene_object.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"

namespace kelvara::notifications {

engine::Image* Curtain::image() const {
    return gameObject().GetComponent<engine::Image>();
}

float Curtain::alpha() const {
    auto* img = image();
    return img ? img->color().a : 0.0f;
}

void Curtain::Activate(bool initalizeFullTransparent) {
    // A fade still running would go on changing the opacity set below.
    fade_.Kill();
    if (auto* img = image()) img->SetRaycastTarget(false);
    SetAlphaOfCurtain(initalizeFullTransparent ? 0.0f : 1.0f);
    gameObject().SetActive(true);
}

void Curtain::SetAlphaOfCurtain(float newAlpha) {
    if (auto* img = image()) {
        engine::Color c = img->color();
        c.a = newAlpha;
        img->SetColor(c);
    }
}

void Curtain::FadeIn(float duration, std::function<void()> userCallback) {
    auto* img = image();
    if (!img) return;
    img->SetRaycastTarget(true);
    fade_.Kill();
    // The tween can finish after the curtain is destroyed, so its callback holds a handle and
    // checks it before use.
    engine::Handle<Curtain> self(this);
    fade_ = engine::TweenFade(*img, 1.0f, duration).OnComplete([self, userCallback] {
        if (!self) return;
        // Listeners of the event run before the caller's own callback.
        self->FadingInCurtainFinished();
        if (userCallback) userCallback();
    });
}

void Curtain::FadeOut(float duration) {
    auto* img = image();
    if (!img) return;
    // Taps are refused from the first frame of the fade, so they cannot raise onClick while the
    // curtain disappears.
    img->SetRaycastTarget(false);
    fade_.Kill();
    engine::Handle<Curtain> self(this);
    fade_ = engine::TweenFade(*img, 0.0f, duration).OnComplete([self] {
        if (self) self->FadingOutCurtainFinished();
    });
}

void Curtain::FadingInCurtainFinished() {
    if (FadingInFinished.Count() > 0) FadingInFinished();
}

void Curtain::FadingOutCurtainFinished() {
    if (FadingOutFinished.Count() > 0) FadingOutFinished();
}

void Curtain::OnPointerClick(engine::PointerEventData&) {
    onClick();
}

}  // namespace kelvara::notifications
