/*
 * Turns a transform property, or a getter and setter pair, into a running tween. Transform
 * shortcuts share one template that wraps the property in handle-checked closures and hands them
 * to To; the colour, alpha and float ones hand over the caller's functions. The scale shake has
 * its own core instead, which lays out its path when built, reads the starting scale in Startup
 * and then only interpolates in Render. Each function returns a Tween whose link and id are
 * already set.
 */
#include "engine/tween/tween_shortcuts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_core.h"

namespace engine {
namespace {

// Builds a value tween on a transform property, read and written through a handle so a
// destroyed target is never touched.
template <class T, class Get, class Set>
Tween OnTransform(RectTransform& target, T end, float duration, Get get, Set set) {
    // The closures outlive this call, so they hold the handle by value and look the transform up
    // again on each use. Once the object is gone the getter yields T{} and the setter does
    // nothing.
    Handle<SceneObject> h = target.gameObject().handle();
    Tween t = To<T>([h, get] { return h ? get(h->transform()) : T{}; },
                    [h, set](T v) { if (h) set(h->transform(), v); }, end, duration);
    t.SetLink(&target.gameObject()).SetId(&target);
    return t;
}

// Shake: a polyline of random offsets around the start scale, ending on it.
class ShakeCore : public detail::TweenCore {
public:
    // The path is fixed here, so a shake that loops reuses the same offsets. With vibrato 10 over
    // 0.5 seconds there are 5 segments and 6 points, the first and last of them zero.
    ShakeCore(Handle<SceneObject> target, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut)
        : target_(std::move(target)), duration_(std::max(0.0f, duration)) {
        // Eased progress is spread evenly over the segments, so a linear ease gives each shake the
        // same time.
        ease = TweenEase::Linear;
        // Render needs two points to interpolate between, hence at least one segment. A single one
        // joins two zero points and leaves the scale still.
        const int segments = std::max(1, static_cast<int>(std::lround(vibrato * duration_)));
        auto& rng = detail::TweenRandom();
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        float angle = unit(rng) * 360.0f;
        points_.push_back(Vector3{});
        for (int i = 1; i < segments; ++i) {
            // With 5 segments the inner points 1 to 4 are scaled by 0.8, 0.6, 0.4 and 0.2.
            const float decay = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(segments) : 1.0f;
            const float rad = angle * 3.14159265f / 180.0f;
            const float zSign = unit(rng) < 0.5f ? -1.0f : 1.0f;
            points_.push_back(Vector3{strength.x * std::cos(rad), strength.y * std::sin(rad), strength.z * zSign} * decay);
            // A draw of 0.75 with randomness 90 turns the angle by 180 + 45 = 225 degrees.
            angle += 180.0f + (unit(rng) * 2.0f - 1.0f) * randomness;
        }
        points_.push_back(Vector3{});
    }
    float RunDuration() const override { return duration_; }
    // Read after the delay, so a scale set while waiting becomes the origin.
    void Startup() override { origin_ = target_ ? target_->transform().localScale() : Vector3::one(); }
    void Render(float, float e, bool) override {
        if (!target_) return;
        // With 6 points, e = 0.5 gives x = 2.5, halfway between points 2 and 3. At e = 1, x is 5
        // and the cap holds i at 4, so i + 1 stays in range and the offset is the closing zero.
        const float x = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(points_.size() - 1);
        const size_t i = std::min(static_cast<size_t>(x), points_.size() - 2);
        const Vector3 offset = Vector3::Lerp(points_[i], points_[i + 1], x - static_cast<float>(i));
        target_->transform().SetLocalScale(origin_ + offset);
    }

private:
    Handle<SceneObject> target_;
    float duration_;
    Vector3 origin_{1, 1, 1};
    std::vector<Vector3> points_;
};

}  // namespace

Tween TweenPosition(RectTransform& target, Vector3 end, float duration) {
    return OnTransform<Vector3>(target, end, duration, [](RectTransform& t) { return t.position(); },
                                [](RectTransform& t, Vector3 v) { t.SetPosition(v); });
}
Tween TweenLocalPosition(RectTransform& target, Vector3 end, float duration) {
    return OnTransform<Vector3>(target, end, duration, [](RectTransform& t) { return t.localPosition(); },
                                [](RectTransform& t, Vector3 v) { t.SetLocalPosition(v); });
}
Tween TweenAnchoredPosition(RectTransform& target, Vector2 end, float duration) {
    return OnTransform<Vector2>(target, end, duration, [](RectTransform& t) { return t.anchoredPosition(); },
                                [](RectTransform& t, Vector2 v) { t.SetAnchoredPosition(v); });
}
Tween TweenScale(RectTransform& target, Vector3 end, float duration) {
    return OnTransform<Vector3>(target, end, duration, [](RectTransform& t) { return t.localScale(); },
                                [](RectTransform& t, Vector3 v) { t.SetLocalScale(v); });
}
Tween TweenScale(RectTransform& target, float end, float duration) {
    return TweenScale(target, Vector3{end, end, end}, duration);
}
// An angle of 350 tweened to 10 goes back through 340 degrees, not forward through 20.
Tween TweenRotation(RectTransform& target, float end, float duration) {
    return OnTransform<float>(target, end, duration, [](RectTransform& t) { return t.rotation(); },
                              [](RectTransform& t, float v) { t.SetRotation(v); });
}
Tween TweenLocalRotation(RectTransform& target, float end, float duration) {
    return OnTransform<float>(target, end, duration, [](RectTransform& t) { return t.localRotation(); },
                              [](RectTransform& t, float v) { t.SetLocalRotation(v); });
}
Tween TweenSize(RectTransform& target, Vector2 end, float duration) {
    return OnTransform<Vector2>(target, end, duration, [](RectTransform& t) { return t.sizeDelta(); },
                                [](RectTransform& t, Vector2 v) { t.SetSizeDelta(v); });
}

Tween ShakeScale(RectTransform& target, float duration, Vector3 strength, int vibrato, float randomness,
                 bool fadeOut) {
    auto core = std::make_shared<ShakeCore>(target.gameObject().handle(), duration, strength, vibrato, randomness,
                                            fadeOut);
    // The tween plays from the next Tween phase on, so the link and id below are in place before
    // its first render.
    detail::RegisterTween(core);
    Tween t = TweenAccess::Wrap(core);
    t.SetLink(&target.gameObject()).SetId(&target);
    return t;
}
Tween ShakeScale(RectTransform& target, float duration, float strength, int vibrato, float randomness,
                 bool fadeOut) {
    return ShakeScale(target, duration, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
}

Tween TweenColor(SceneObject* owner, const void* id, std::function<Color()> getter,
                 std::function<void(Color)> setter, Color end, float duration) {
    Tween t = To<Color>(std::move(getter), std::move(setter), end, duration);
    t.SetLink(owner).SetId(id);
    return t;
}

Tween TweenColorAlpha(SceneObject* owner, const void* id, std::function<Color()> getter,
                      std::function<void(Color)> setter, float endAlpha, float duration) {
    // The alpha moves on its own so colour changes made meanwhile are kept.
    Tween t = To<float>([getter] { return getter ? getter().a : 0.0f; },
                        [getter, setter](float a) {
                            // Without a getter the other channels are unknown, so nothing is
                            // written.
                            if (!getter || !setter) return;
                            Color c = getter();
                            c.a = a;
                            setter(c);
                        },
                        endAlpha, duration);
    t.SetLink(owner).SetId(id);
    return t;
}

Tween TweenFloat(SceneObject* owner, const void* id, std::function<float()> getter,
                 std::function<void(float)> setter, float end, float duration) {
    Tween t = To<float>(std::move(getter), std::move(setter), end, duration);
    t.SetLink(owner).SetId(id);
    return t;
}

}  // namespace engine
