#pragma once
// One-line tweens for widget properties that are not a colour: a group's opacity and an
// image's fill. Colours and fades of images and texts use TweenColor/TweenFade directly.
#include "engine/render/graphic.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"

namespace engine {

inline Tween TweenAlpha(CanvasGroup& group, float endAlpha, float duration) {
    Handle<CanvasGroup> h(&group);
    return TweenAlpha(
        &group.gameObject(), &group, [h] { return h ? h->alpha : 0.0f; },
        [h](float a) {
            if (h) h->alpha = a;
        },
        endAlpha, duration);
}

inline Tween TweenFillAmount(Image& image, float endAmount, float duration) {
    Handle<Image> h(&image);
    return TweenFillAmount(
        &image.gameObject(), &image, [h] { return h ? h->fillAmount() : 0.0f; },
        [h](float v) {
            if (h) h->SetFillAmount(v);
        },
        endAmount, duration);
}

}  // namespace engine
