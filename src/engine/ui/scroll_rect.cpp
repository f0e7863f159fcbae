/*
 * Moves a content object under a viewport in response to drags, the wheel and direct position
 * requests. Everything is measured in the viewport's local space: ContentBounds and ViewBounds
 * feed CalculateOffset, which tells how far the content has left an edge uncovered. The event
 * handlers place the content at once, and LateUpdate then applies spring-back, inertia and
 * clamping while no drag is on, or measures the drag speed while one is. Both paths end in
 * NotifyIfChanged, which compares normalized positions and raises onValueChanged.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/fields.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {
// Damps a pull past the edge: the result grows ever more slowly and stays below viewSize. With a
// view of 400, an overshoot of 100 gives 400 * (1 - 1 / 1.1375), about 48. The sign follows
// overStretching.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // True when the step has passed the target, from either side; it then lands exactly there with
    // no velocity left, so the edge doesn't bounce.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}
}  // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (SceneObject* v = viewport.Get()) return &v->transform();
    return &transform();
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    Rect r = ViewRect()->rect();
    return {r.min(), r.max()};
}

// Builds the axis-aligned box around the content's four corners, so rotated or scaled content is
// covered too. Without content the bounds are empty, which is why callers that move things check
// content first.
ScrollRect::Bounds ScrollRect::ContentBounds() const {
    SceneObject* c = content.Get();
    if (!c) return {};
    RectTransform* view = ViewRect();
    auto corners = c->transform().WorldCorners();
    Bounds b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (auto& w : corners) {
        Vector2 p = view->WorldToLocal(w.xy());
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    // A content smaller than the view is treated as the view's size, anchored by its pivot.
    Bounds v = ViewBounds();
    Vector2 pivot = c->transform().pivot();
    for (int axis = 0; axis < 2; ++axis) {
        float size = axis == 0 ? b.size().x : b.size().y;
        float vsize = axis == 0 ? v.size().x : v.size().y;
        // The missing length is split by the pivot: content 100 high in a view of 400 with pivot y
        // 1 gets all 300 below it, so it rests against the top.
        if (size < vsize) {
            float diff = vsize - size;
            float p = axis == 0 ? pivot.x : pivot.y;
            if (axis == 0) {
                b.min.x -= diff * p;
                b.max.x += diff * (1 - p);
            } else {
                b.min.y -= diff * p;
                b.max.y += diff * (1 - p);
            }
        }
    }
    return b;
}

// Returns the correction to add after a move by delta so that the content covers the view again,
// or zero on an axis that needs none. ContentBounds pads small content to the view's size, so
// normally only one edge per axis can be uncovered.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds c = ContentBounds();
    Bounds v = ViewBounds();
    c.min += delta;
    c.max += delta;
    if (horizontal) {
        if (c.min.x > v.min.x)
            offset.x = v.min.x - c.min.x;
        else if (c.max.x < v.max.x)
            offset.x = v.max.x - c.max.x;
    }
    if (vertical) {
        if (c.max.y < v.max.y)
            offset.y = v.max.y - c.max.y;
        else if (c.min.y > v.min.y)
            offset.y = v.min.y - c.min.y;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    SceneObject* c = content.Get();
    if (!c) return;
    Vector2 cur = c->transform().anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (!(p == cur)) c->transform().SetAnchoredPosition(p);
}

Vector2 ScrollRect::normalizedPosition() {
    Bounds c = ContentBounds();
    Bounds v = ViewBounds();
    Vector2 out;
    for (int axis = 0; axis < 2; ++axis) {
        float cs = axis == 0 ? c.size().x : c.size().y;
        float vs = axis == 0 ? v.size().x : v.size().y;
        float cmin = axis == 0 ? c.min.x : c.min.y;
        float vmin = axis == 0 ? v.min.x : v.min.y;
        float value;
        // With nothing to scroll the division would be by about zero, so the result is just 0 or
        // 1. Otherwise content 1000 wide in a view of 400, starting 150 left of the view, gives
        // 150 / 600 = 0.25.
        if (cs <= vs + 0.001f)
            value = vmin > cmin ? 1.0f : 0.0f;
        else
            value = (vmin - cmin) / (cs - vs);
        if (axis == 0)
            out.x = value;
        else
            out.y = value;
    }
    return out;
}

void ScrollRect::SetNormalized(float value, int axis) {
    SceneObject* c = content.Get();
    if (!c) return;
    Bounds cb = ContentBounds();
    Bounds vb = ViewBounds();
    float cs = axis == 0 ? cb.size().x : cb.size().y;
    float vs = axis == 0 ? vb.size().x : vb.size().y;
    float hidden = cs - vs;
    float cmin = axis == 0 ? cb.min.x : cb.min.y;
    float vmin = axis == 0 ? vb.min.x : vb.min.y;
    // Inverse of normalizedPosition: with 600 units hidden, a value of 0.25 puts the content's
    // minimum 150 below the view's.
    float targetMin = vmin - value * hidden;
    float shift = targetMin - cmin;
    if (std::fabs(shift) < 0.001f) return;
    Vector2 ap = c->transform().anchoredPosition();
    if (axis == 0)
        ap.x += shift;
    else
        ap.y += shift;
    // Written directly rather than through SetContentAnchoredPosition, so this also moves an axis
    // whose horizontal or vertical flag is off. Clearing the velocity keeps inertia from carrying
    // the content off the requested place.
    c->transform().SetAnchoredPosition(ap);
    velocity_ = {};
    NotifyIfChanged(true);
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalized(v.x, 0);
    SetNormalized(v.y, 1);
}
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    SetNormalized(v, 0);
}
void ScrollRect::SetVerticalNormalizedPosition(float v) {
    SetNormalized(v, 1);
}

// A press stops gliding content even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    pointerStartLocal_ = ViewRect()->WorldToLocal(e.position);
    contentStartPosition_ = content->transform().anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !isActiveAndEnabled() || !content) return;
    Vector2 local = ViewRect()->WorldToLocal(e.position);
    Vector2 pointerDelta = local - pointerStartLocal_;
    Vector2 position = contentStartPosition_ + pointerDelta;
    // CalculateOffset works from the current bounds, so it needs the step from the present
    // position, not the whole drag. Adding the offset puts the content on the edge; in Elastic
    // mode the damped part is then taken back, so a pull 100 past the edge of a 400 view shows
    // about 48.
    Vector2 offset = CalculateOffset(position - content->transform().anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        Bounds v = ViewBounds();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, v.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, v.size().y);
    }
    SetContentAnchoredPosition(position);
    NotifyIfChanged(true);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    Vector2 delta = e.scrollDelta;
    delta.y *= -1;  // wheel up shows what is above
    // With a single scroll axis, the stronger wheel direction drives it, so a sideways wheel can
    // scroll a vertical list.
    if (vertical && !horizontal && std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    if (horizontal && !vertical && std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    Vector2 position = content->transform().anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may be pushed past the edge here; LateUpdate springs it back.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->transform().anchoredPosition());
    SetContentAnchoredPosition(position);
    NotifyIfChanged(true);
}

void ScrollRect::LateUpdate() {
    SceneObject* c = content.Get();
    if (!c) return;
    // Child layout first, so bounds are current.
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    // Skipped when the content is at rest inside its edges, and during a drag, when OnDrag alone
    // sets the position.
    if (!dragging_ && dt > 0 && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
        Vector2 position = c->transform().anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& vel = axis == 0 ? velocity_.x : velocity_.y;
            float& pos = axis == 0 ? position.x : position.y;
            float off = axis == 0 ? offset.x : offset.y;
            if (movementType == MovementType::Elastic && off != 0) {
                pos = SmoothDamp(pos, pos + off, vel, elasticity, dt);
                if (std::fabs(vel) < 1) vel = 0;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of the frame rate. Speeds
                // below 1 are cut to zero, since the decay alone would never quite end.
                vel *= std::pow(decelerationRate, dt);
                if (std::fabs(vel) < 1) vel = 0;
                pos += vel * dt;
            } else {
                vel = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            Vector2 o = CalculateOffset(position - c->transform().anchoredPosition());
            position += o;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0 && havePrev_) {
        // Blends the measured speed in gradually, 20% at a dt of 0.02, so one jerky frame doesn't
        // decide the glide after release.
        Vector2 newVel = (c->transform().anchoredPosition() - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, newVel, std::min(1.0f, dt * 10));
    }
    prevPosition_ = c->transform().anchoredPosition();
    havePrev_ = true;
    NotifyIfChanged(false);
}

// The first call only records a baseline, and raises the event just when the caller actually moved
// the content. After that, moved has no effect and a change above 1e-5 on either axis decides.
// lastNotified_ is stored before Invoke, so a listener that scrolls again compares against the new
// value.
void ScrollRect::NotifyIfChanged(bool moved) {
    Vector2 n = normalizedPosition();
    if (!haveBaseline_) {
        haveBaseline_ = true;
        lastNotified_ = n;
        if (moved) onValueChanged.Invoke(n);
        return;
    }
    if (std::fabs(n.x - lastNotified_.x) > 1e-5f || std::fabs(n.y - lastNotified_.y) > 1e-5f) {
        lastNotified_ = n;
        onValueChanged.Invoke(n);
    }
}

void ScrollRect::Start() {
    NotifyIfChanged(false);
}

void ScrollRect::LoadFields(const Fields& f) {
    if (f.Has("content")) content = f.GetRef("content");
    if (f.Has("viewport")) viewport = f.GetRef("viewport");
    horizontal = f.GetBool("horizontal", horizontal);
    vertical = f.GetBool("vertical", vertical);
    std::string m = f.GetString("movementType");
    if (m == "Unrestricted")
        movementType = MovementType::Unrestricted;
    else if (m == "Elastic")
        movementType = MovementType::Elastic;
    else if (m == "Clamped")
        movementType = MovementType::Clamped;
    elasticity = f.GetFloat("elasticity", elasticity);
    inertia = f.GetBool("inertia", inertia);
    decelerationRate = f.GetFloat("decelerationRate", decelerationRate);
    scrollSensitivity = f.GetFloat("scrollSensitivity", scrollSensitivity);
}

}  // namespace engine
