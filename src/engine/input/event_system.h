#pragma once
// The one event system: raycasts the pointer into the UI, finds handlers up the parent
// chain and delivers pointer, drag, drop, selection and key events. The mouse acts as one
// touch. Events come from SDL (window mode) or are injected (scripts, tests).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/scene/scene_object.h"

namespace engine {

class Graphic;
class Scene;

struct BaseEventData {
    bool used = false;
    void Use() { used = true; }
    SceneObject* selectedObject = nullptr;
};

struct RaycastResult {
    SceneObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int depth = 0;  // 0 = topmost
};

struct PointerEventData : BaseEventData {
    int pointerId = 0;
    Vector2 position;  // screen pixels, y up
    Vector2 delta;     // since the last event of this pointer
    Vector2 pressPosition;
    Vector2 scrollDelta;
    Handle<SceneObject> pointerEnter;     // hovered object (raycast hit)
    Handle<SceneObject> pointerPress;     // object that took the press (down or click handler)
    Handle<SceneObject> rawPointerPress;  // the raycast hit at press time
    Handle<SceneObject> pointerDrag;      // object that takes the drag
    Handle<SceneObject> pointerCurrentRaycast;
    Handle<SceneObject> pointerPressRaycast;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;  // unscaled time of the last click
};

// Handler interfaces: components implement the ones they care about.
struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
    virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
    virtual void OnEndDrag(PointerEventData&) = 0;
};
struct IDropHandler : virtual IEventSystemHandler {
    virtual void OnDrop(PointerEventData&) = 0;
};
struct IScrollHandler : virtual IEventSystemHandler {
    virtual void OnScroll(PointerEventData&) = 0;
};
struct ISelectHandler : virtual IEventSystemHandler {
    virtual void OnSelect(BaseEventData&) = 0;
};
struct IDeselectHandler : virtual IEventSystemHandler {
    virtual void OnDeselect(BaseEventData&) = 0;
};
// Every frame for the selected object (text fields read the typed text here).
struct IUpdateSelectedHandler : virtual IEventSystemHandler {
    virtual void OnUpdateSelected(BaseEventData&) = 0;
};

namespace events {
// The enabled components of one object implementing I.
template <class I>
std::vector<I*> HandlersOn(const SceneObject& o) {
    std::vector<I*> out;
    for (auto& c : o.components())
        if (c->isActiveAndEnabled() && !c->IsDestroying())
            if (auto* h = dynamic_cast<I*>(c.get())) out.push_back(h);
    return out;
}
// The first object from `start` up the parent chain with a handler for I.
template <class I>
SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* o = start; o; o = o->parent())
        if (!HandlersOn<I>(*o).empty()) return o;
    return nullptr;
}
// Calls `f` on every I of `target`; true if there was one. The target may go away inside.
template <class I, class F>
bool Execute(SceneObject* target, F&& f) {
    if (!target) return false;
    Handle<SceneObject> keep(target);
    auto hs = HandlersOn<I>(*target);
    for (I* h : hs) {
        if (!keep) break;
        f(*h);
    }
    return !hs.empty();
}
// Up the chain to the first object with an I, and runs it there; that object or null.
template <class I, class F>
SceneObject* ExecuteHierarchy(SceneObject* start, F&& f) {
    SceneObject* t = GetEventHandler<I>(start);
    Execute<I>(t, std::forward<F>(f));
    return t;
}
}  // namespace events

class EventSystem {
public:
    static EventSystem& Instance();

    // Pointer movement (screen pixels) before a press turns into a drag.
    float pixelDragThreshold = 10;
    // Two clicks on the same object within this time count as a double tap.
    float doubleClickTime = 0.3f;

    // Runs Process() in the frame loop's input phase.
    void Hook();
    void Unhook();
    // Reads SDL's event queue in Process() (window mode). Closing the window requests quit.
    void SetSdlEventsEnabled(bool enabled) { sdlEvents_ = enabled; }

    // Queued for the next Process(), in order.
    void InjectPointerDown(Vector2 position);
    void InjectPointerMove(Vector2 position);
    void InjectPointerUp(Vector2 position);
    void InjectScroll(Vector2 position, Vector2 delta);
    void InjectKey(KeyCode key, bool down);
    void InjectKeyPress(KeyCode key) {
        InjectKey(key, true);
        InjectKey(key, false);
    }
    void InjectText(std::string utf8);
    size_t pendingEvents() const { return queue_.size(); }

    // One frame: clears the frame's key state, delivers queued and SDL events, then updates
    // the selected object.
    void Process();

    // Delivered at once (tests, and Process()).
    void PointerDown(Vector2 position);
    void PointerMove(Vector2 position);
    void PointerUp(Vector2 position);
    void Scroll(Vector2 position, Vector2 delta);
    void Key(KeyCode key, bool down);
    void Text(std::string_view utf8);

    // Raycast targets under a screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 position) const;
    SceneObject* RaycastTop(Vector2 position) const;

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(SceneObject* object);
    bool IsPointerOverGameObject() const { return pointer_.pointerEnter.IsAlive(); }
    const PointerEventData& pointer() const { return pointer_; }
    bool pointerPressed() const { return pressed_; }

    // Called for a window close or SDL quit; the default requests the frame loop to quit.
    std::function<void()> onQuit;
    // Window resized (output pixels).
    std::function<void(int, int)> onResize;

    void Reset();

private:
    EventSystem() = default;
    struct Queued {
        enum Kind { Down, Move, Up, ScrollEv, KeyEv, TextEv } kind;
        Vector2 position;
        Vector2 delta;
        KeyCode key = KeyCode::None;
        bool down = false;
        std::string text;
    };
    void UpdateHover(SceneObject* hit);
    void PumpSdl();

    std::deque<Queued> queue_;
    PointerEventData pointer_;
    bool pressed_ = false;
    Handle<SceneObject> selected_;
    Handle<SceneObject> lastClickObject_;
    int hook_ = 0;
    bool sdlEvents_ = false;
};

}  // namespace engine
