/*
 * Declares the scrolling component, whose state is mainly the content's own anchored position plus
 * a velocity. Pointer handlers start, follow and end a drag; LateUpdate continues the motion
 * afterwards. Bounds are computed on demand, not cached, so a resized content is picked up at the
 * next query.
 */
#pragma once
// ScrollRect: drags its content inside the viewport, with inertia and an elastic (or
// clamped) edge; normalizedPosition is 0..1 per axis (0 = left / bottom end).
#include "engine/input/event_system.h"
#include "engine/scene/component.h"
#include "engine/services/event.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Handle<SceneObject> content;
    Handle<SceneObject> viewport;  // own rectangle when empty
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Smoothing time in seconds of the return to the edge; used in Elastic mode.
    float elasticity = 0.1f;
    bool inertia = true;
    // Share of the velocity left after one second: 1000 falls to 135.
    float decelerationRate = 0.135f;
    float scrollSensitivity = 20;
    Event<Vector2> onValueChanged;

    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v);
    void SetVerticalNormalizedPosition(float v);
    Vector2 velocity() const { return velocity_; }
    // Takes effect in LateUpdate once no drag is on; with inertia off, it is cleared there unless
    // the elastic return is using it.
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LoadFields(const Fields& fields) override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        Vector2 center() const { return (min + max) * 0.5f; }
    };
    RectTransform* ViewRect() const;
    Bounds ViewBounds() const;
    Bounds ContentBounds() const;  // in the viewport's space
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void SetNormalized(float value, int axis);
    void NotifyIfChanged(bool moved);

    // Both are taken when a drag begins, and each drag event is computed from them, so edge
    // corrections don't add up.
    Vector2 pointerStartLocal_;
    Vector2 contentStartPosition_;
    Vector2 velocity_;
    Vector2 prevPosition_;
    bool dragging_ = false;
    // False until LateUpdate has stored prevPosition_, so no speed is derived from an unset
    // position.
    bool havePrev_ = false;
    Vector2 lastNotified_;
    bool haveBaseline_ = false;
};

}  // namespace engine
