#pragma once
// Shortcut tweens for transforms and for any widget property given as getter and setter.
// Every shortcut is linked to its target's object (it dies with it) and uses the target as
// its id, so Tweens::Kill(&target) stops the tweens of that target.
#include <concepts>
#include <functional>

#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/tween/tween.h"

namespace engine {

class RectTransform;
class SceneObject;

Tween TweenPosition(RectTransform& target, Vector3 endWorldPosition, float duration);
Tween TweenLocalPosition(RectTransform& target, Vector3 endLocalPosition, float duration);
Tween TweenAnchoredPosition(RectTransform& target, Vector2 endAnchoredPosition, float duration);
Tween TweenScale(RectTransform& target, Vector3 endScale, float duration);
Tween TweenScale(RectTransform& target, float endUniformScale, float duration);
// Degrees about the view axis, world or local; the angle runs the plain numeric way.
Tween TweenRotation(RectTransform& target, float endDegrees, float duration);
Tween TweenLocalRotation(RectTransform& target, float endDegrees, float duration);
// The size delta.
Tween TweenSize(RectTransform& target, Vector2 endSizeDelta, float duration);
// Shakes the scale around its value at the start and returns to it: `vibrato` shakes per
// second, each turned by up to `randomness` degrees from the opposite of the last, fading out
// when asked. Linear by default.
Tween ShakeScale(RectTransform& target, float duration, Vector3 strength, int vibrato = 10,
                 float randomness = 90, bool fadeOut = true);
Tween ShakeScale(RectTransform& target, float duration, float strength = 1, int vibrato = 10,
                 float randomness = 90, bool fadeOut = true);

// Widget properties: `owner` is the object the tween dies with, `id` the target to kill by.
Tween TweenColor(SceneObject* owner, const void* id, std::function<Color()> getter,
                 std::function<void(Color)> setter, Color endColor, float duration);
// Only the alpha channel of a colour property moves.
Tween TweenColorAlpha(SceneObject* owner, const void* id, std::function<Color()> getter,
                      std::function<void(Color)> setter, float endAlpha, float duration);
// A plain 0..1 property (a group's alpha, an image's fill amount).
Tween TweenFloat(SceneObject* owner, const void* id, std::function<float()> getter,
                 std::function<void(float)> setter, float endValue, float duration);
inline Tween TweenAlpha(SceneObject* owner, const void* id, std::function<float()> getter,
                        std::function<void(float)> setter, float endAlpha, float duration) {
    return TweenFloat(owner, id, std::move(getter), std::move(setter), endAlpha, duration);
}
inline Tween TweenFillAmount(SceneObject* owner, const void* id, std::function<float()> getter,
                             std::function<void(float)> setter, float endAmount, float duration) {
    return TweenFloat(owner, id, std::move(getter), std::move(setter), endAmount, duration);
}

// A component with color()/SetColor(Color) on a scene object (every widget).
template <class W>
concept ColoredComponent = std::derived_from<W, Object> && requires(W& w, Color c) {
    { w.color() } -> std::convertible_to<Color>;
    w.SetColor(c);
    w.gameObject();
};

// For such components: a one-line colour and fade tween.
template <ColoredComponent W>
Tween TweenColor(W& widget, Color endColor, float duration) {
    Handle<W> h(&widget);
    return TweenColor(
        &widget.gameObject(), &widget, [h] { return h ? Color(h->color()) : Color(); },
        [h](Color c) { if (h) h->SetColor(c); }, endColor, duration);
}
template <ColoredComponent W>
Tween TweenFade(W& widget, float endAlpha, float duration) {
    Handle<W> h(&widget);
    return TweenColorAlpha(
        &widget.gameObject(), &widget, [h] { return h ? Color(h->color()) : Color(); },
        [h](Color c) { if (h) h->SetColor(c); }, endAlpha, duration);
}

}  // namespace engine
