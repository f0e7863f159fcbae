/*
 * Declares widgets that take pointer events and show their state by tinting a graphic. Selectable
 * implements the four pointer callbacks and reapplies its transition on enable and again in
 * LateUpdate, which the other controls inherit. Button and Toggle add a click handler, while
 * Slider adds dragging and overrides the pointer-down callback too. A Toggle and its ToggleGroup
 * refer to each other through handles. The notifying and the silent setters of Toggle and Slider
 * both end in one private Set that takes a notify flag.
 */
#pragma once
// Controls: the Selectable base (interactable, colour-tint transition), Button, Toggle with
// ToggleGroup, and Slider.
#include <string>
#include <vector>

#include "engine/input/event_system.h"
#include "engine/render/graphic.h"
#include "engine/scene/component.h"
#include "engine/services/event.h"

namespace engine {

// Highlighted and selected share one default grey (0.96), and pressed and disabled share another
// (0.78), so by default a disabled control differs from a pressed one only in its alpha of 0.5.
struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint };

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable itself and allowed by the canvas groups above it.
    bool IsInteractable() const;
    bool IsActive() const { return isActiveAndEnabled(); }

    // These fields have no setters. Writing them directly is enough, because LateUpdate calls
    // ApplyTransition again.
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Handle<Graphic> targetGraphic;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void LoadFields(const Fields& fields) override;

    bool isPointerDown() const { return pointerDown_; }

protected:
    void Awake() override;
    void OnEnable() override { ApplyTransition(); }
    void OnDisable() override;
    // A subclass that overrides OnEnable or LateUpdate has to call the base version, or its tint
    // is no longer refreshed there.
    void LateUpdate() override { ApplyTransition(); }
    void ApplyTransition();

private:
    bool interactable_ = true;
    bool pointerDown_ = false;
    bool pointerInside_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    // What a click does (scripts and tests may call it).
    void Press();
};

// Declared ahead because the group and the toggle name each other.
class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    bool AnyTogglesOn() const;
    // The pointers are raw and own nothing, so use the result at once rather than keeping it
    // across frames in which a toggle may be destroyed.
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    void LoadFields(const Fields& fields) override;

private:
    std::vector<Handle<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;
    Handle<Graphic> graphic;  // the check mark, shown while on

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& e) override;
    void LoadFields(const Fields& fields) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // Lets the group reach the private Set and so choose for itself whether a toggle it changes
    // fires onValueChanged.
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void UpdateGraphic();
    bool isOn_ = false;
    Handle<ToggleGroup> group_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    Event<float> onValueChanged;
    Handle<SceneObject> fillRect;
    Handle<SceneObject> handleRect;
    Direction direction = Direction::LeftToRight;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool v);
    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // Turns the drag threshold off for this event before dragging begins, so that the handle can
    // follow even small pointer movements.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void LoadFields(const Fields& fields) override;

protected:
    void Start() override { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(Vector2 screenPoint);
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

}  // namespace engine
