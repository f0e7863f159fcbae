/*
 * Implements the pointer-driven controls: a tinted base, a button, toggles with exclusive groups,
 * and a slider. Pointer events update the base's flags, and ApplyTransition derives the tint from
 * them. Toggles and their group call each other: a toggle that goes on has the group switch off
 * the rest, and one that goes off asks the group whether another is still on. The slider keeps one
 * clamped value, from which its fill and handle anchors are computed. LoadFields writes state
 * directly and raises no events.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/fields.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"

namespace engine {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = Handle<Graphic>(gameObject().GetComponent<Graphic>());
}

void Selectable::SetInteractable(bool v) {
    interactable_ = v;
    ApplyTransition();
}

// Both the control's own flag and the canvas groups' verdict on its object must allow it.
bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::InteractableOf(gameObject());
}

// A disabled control may miss the matching up or exit event, so both flags are cleared to keep it
// from coming back pressed or highlighted.
void Selectable::OnDisable() {
    pointerDown_ = pointerInside_ = false;
    ApplyTransition();
}

void Selectable::OnPointerDown(PointerEventData&) {
    pointerDown_ = true;
    ApplyTransition();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    ApplyTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    ApplyTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    ApplyTransition();
}

void Selectable::ApplyTransition() {
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    // The order is the priority: disabled beats pressed, and pressed beats highlighted, so a held
    // control keeps its pressed colour after the pointer leaves.
    Color c = !IsInteractable() ? colors.disabledColor
              : pointerDown_    ? colors.pressedColor
              : pointerInside_  ? colors.highlightedColor
                                : colors.normalColor;
    // Channels are capped at 1 after multiplying: 0.8 with a multiplier of 1.5 becomes 1, while
    // 0.4 becomes 0.6.
    float m = colors.colorMultiplier;
    g->SetTintColor(Color(std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m),
                          std::min(1.0f, c.a * m)));
}

void Selectable::LoadFields(const Fields& f) {
    interactable_ = f.GetBool("interactable", interactable_);
    std::string t = f.GetString("transition");
    if (t == "None")
        transition = Transition::None;
    else if (t == "ColorTint")
        transition = Transition::ColorTint;
    if (f.Has("targetGraphic")) targetGraphic = f.GetRef<Graphic>("targetGraphic");
    Fields c = f.GetObject("colors");
    colors.normalColor = c.GetColor("normalColor", colors.normalColor);
    colors.highlightedColor = c.GetColor("highlightedColor", colors.highlightedColor);
    colors.pressedColor = c.GetColor("pressedColor", colors.pressedColor);
    colors.selectedColor = c.GetColor("selectedColor", colors.selectedColor);
    colors.disabledColor = c.GetColor("disabledColor", colors.disabledColor);
    colors.colorMultiplier = c.GetFloat("colorMultiplier", colors.colorMultiplier);
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

// Also callable from code, and held to the same active and interactable checks as a click.
void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------

void ToggleGroup::LoadFields(const Fields& f) {
    allowSwitchOff = f.GetBool("allowSwitchOff", allowSwitchOff);
}

// Registering twice has no effect, so both SetGroup and Start may do it.
void ToggleGroup::RegisterToggle(Toggle& t) {
    for (auto& h : toggles_)
        if (h.Get() == &t) return;
    toggles_.emplace_back(&t);
}

// Also drops handles whose toggle no longer exists.
void ToggleGroup::UnregisterToggle(Toggle& t) {
    std::erase_if(toggles_, [&](const Handle<Toggle>& h) { return !h || h.Get() == &t; });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    // Walks a copy, because callbacks may register or unregister toggles and invalidate iterators
    // into toggles_.
    for (auto& h : std::vector<Handle<Toggle>>(toggles_)) {
        Toggle* t = h.Get();
        if (!t || t == &toggle) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& h : toggles_)
        if (h && h->isOn()) return true;
    return false;
}

// Active here means switched on; whether the toggle's object is active is not checked.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& h : toggles_)
        if (h && h->isOn()) out.push_back(h.Get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff;
    // Without this the last toggle still on would refuse to go off in Toggle::Set. The group's own
    // setting is restored after the loop.
    allowSwitchOff = true;
    for (auto& h : std::vector<Handle<Toggle>>(toggles_))
        if (Toggle* t = h.Get()) {
            if (sendCallback)
                t->SetIsOn(false);
            else
                t->SetIsOnWithoutNotify(false);
        }
    allowSwitchOff = old;
}

// Leaves the old group before joining the new one, so it is never listed in both. A toggle that
// arrives switched on turns the new group's others off.
void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(*this);
    group_ = g ? Handle<ToggleGroup>(g) : Handle<ToggleGroup>();
    if (g) {
        g->RegisterToggle(*this);
        if (isOn_) g->NotifyToggleOn(*this);
    }
}

void Toggle::Start() {
    // LoadFields only stores the group handle, so a toggle set up from fields joins its group
    // here.
    if (ToggleGroup* g = group_.Get()) g->RegisterToggle(*this);
    UpdateGraphic();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(*this);
}

void Toggle::Set(bool value, bool notify) {
    if (isOn_ == value) return;
    // A group that may not be all off keeps its last toggle on.
    if (!value && group_ && !group_->allowSwitchOff && isActiveAndEnabled()) {
        bool otherOn = false;
        for (Toggle* t : group_->ActiveToggles())
            if (t != this) otherOn = true;
        if (!otherOn) return;
    }
    // Must be stored before the group is told: the siblings switched off next look for another
    // toggle that is on, and find this one. If A is on and B is set, B becomes on, A passes the
    // check above and goes off, and B's own event comes last.
    isOn_ = value;
    if (value && group_) group_->NotifyToggleOn(*this, notify);
    UpdateGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.Get()) {
        Color t = g->tintColor();
        // Shows or hides the mark through the alpha of its tint, leaving the colour channels as
        // they are.
        t.a = isOn_ ? 1.0f : 0.0f;
        g->SetTintColor(t);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::LoadFields(const Fields& f) {
    Selectable::LoadFields(f);
    isOn_ = f.GetBool("isOn", isOn_);
    if (f.Has("graphic")) graphic = f.GetRef<Graphic>("graphic");
    if (f.Has("group")) {
        group_ = f.GetRef<ToggleGroup>("group");
    }
}

// ---------------------------------------------------------------------------------------------

void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    whole_ = v;
    Set(value_, true);
    UpdateVisuals();
}

// Also works when the limits are reversed: from 10 to 0, a value of 7 gives -3 / -10 = 0.3. An
// empty range gives 0 instead of dividing by zero.
float Slider::normalizedValue() const {
    if (std::fabs(max_ - min_) < 1e-9f) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) {
    SetValue(min_ + (max_ - min_) * v);
}

// Limits are sorted first, since std::clamp requires lo not above hi. An unchanged value still
// refreshes the visuals but raises no event.
void Slider::Set(float v, bool notify) {
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    float nv = std::clamp(v, lo, hi);
    if (whole_) nv = std::round(nv);
    if (nv == value_) {
        UpdateVisuals();
        return;
    }
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    auto setAxis = [&](Vector2 v, float value) {
        if (axis == 0)
            v.x = value;
        else
            v.y = value;
        return v;
    };
    if (SceneObject* fill = fillRect.Get()) {
        RectTransform& t = fill->transform();
        Vector2 mn = t.anchorMin(), mx = t.anchorMax();
        // The fill spans from the starting end to the value: at 0.3 its anchors are 0 and 0.3, or
        // 0.7 and 1 when reversed. The other axis keeps its anchors.
        if (reverse) {
            mn = setAxis(mn, 1 - n);
            mx = setAxis(mx, 1);
        } else {
            mn = setAxis(mn, 0);
            mx = setAxis(mx, n);
        }
        t.SetAnchorMin(mn);
        t.SetAnchorMax(mx);
    }
    if (SceneObject* handle = handleRect.Get()) {
        RectTransform& t = handle->transform();
        // Both handle anchors get the same position on the axis, so the handle moves along its
        // parent without stretching.
        float pos = reverse ? 1 - n : n;
        t.SetAnchorMin(setAxis(t.anchorMin(), pos));
        t.SetAnchorMax(setAxis(t.anchorMax(), pos));
    }
}

void Slider::UpdateDrag(Vector2 screenPoint) {
    RectTransform* area = nullptr;
    // Anchors are relative to the parent, so the pointer is measured in the handle's parent, or
    // else the fill's, to match what UpdateVisuals sets. The slider's own rectangle is the last
    // resort.
    if (SceneObject* h = handleRect.Get(); h && h->parent())
        area = &h->parent()->transform();
    else if (SceneObject* f = fillRect.Get(); f && f->parent())
        area = &f->parent()->transform();
    else
        area = &transform();
    Rect r = area->rect();
    Vector2 local = area->WorldToLocal(screenPoint);
    int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    float size = axis == 0 ? r.width : r.height;
    if (size <= 0) return;
    // For an area starting at -50 and 200 wide, a local x of 0 gives 0.25; a reversed direction
    // turns that into 0.75. Points outside the area are held at its ends.
    float n = axis == 0 ? (local.x - r.x) / size : (local.y - r.y) / size;
    n = std::clamp(n, 0.0f, 1.0f);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base runs first so the pressed tint is applied; the value then jumps to the pressed
    // point without waiting for a drag.
    Selectable::OnPointerDown(e);
    if (!IsActive() || !IsInteractable()) return;
    UpdateDrag(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (!IsActive() || !IsInteractable()) return;
    UpdateDrag(e.position);
}

void Slider::LoadFields(const Fields& f) {
    Selectable::LoadFields(f);
    min_ = f.GetFloat("minValue", min_);
    max_ = f.GetFloat("maxValue", max_);
    whole_ = f.GetBool("wholeNumbers", whole_);
    std::string d = f.GetString("direction");
    if (d == "LeftToRight")
        direction = Direction::LeftToRight;
    else if (d == "RightToLeft")
        direction = Direction::RightToLeft;
    else if (d == "BottomToTop")
        direction = Direction::BottomToTop;
    else if (d == "TopToBottom")
        direction = Direction::TopToBottom;
    if (f.Has("fillRect")) fillRect = f.GetRef("fillRect");
    if (f.Has("handleRect")) handleRect = f.GetRef("handleRect");
    // Read after the limits and whole_, because the clamp and rounding below depend on them.
    float v = f.GetFloat("value", value_);
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    value_ = std::clamp(v, lo, hi);
    if (whole_) value_ = std::round(value_);
}

}  // namespace engine
