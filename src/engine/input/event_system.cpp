/*
 * Turns queued and SDL input into handler calls on scene objects. Process runs in the frame loop's
 * input phase: it plays the injected events, then the SDL ones, then updates the selected object.
 * Pointer events find their target by raycast, and pointer_ carries hover, press and drag state
 * from the press through the moves to the release. Targets are kept as handles and looked up again
 * after handlers have run, since a handler may change the scene. Keys and text go to Input rather
 * than to scene objects.
 */
#include "engine/input/event_system.h"

#include <SDL.h>

#include <algorithm>
#include <unordered_set>

#include "engine/render/graphic.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/scene.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace engine {

EventSystem& EventSystem::Instance() {
    static EventSystem system;
    return system;
}

// hook_ is 0 while not hooked, so calling this twice does not process input twice per frame.
void EventSystem::Hook() {
    if (hook_) return;
    hook_ = FrameLoop::Instance().AddHook(FramePhase::Input, [this] { Process(); });
}

void EventSystem::Unhook() {
    if (hook_) FrameLoop::Instance().RemoveHook(hook_);
    hook_ = 0;
}

// Drops pending events and pointer state without telling any handler: no deselect, exit or end of
// drag is sent. The frame loop hook stays in place.
void EventSystem::Reset() {
    queue_.clear();
    pointer_ = PointerEventData{};
    pressed_ = false;
    selected_.Reset();
    lastClickObject_.Reset();
    Input::Reset();
}

// The Inject methods only queue; handlers run at the next Process, in the order of injection.
// Positions are in output pixels with y up, the same space PumpSdl converts to.
void EventSystem::InjectPointerDown(Vector2 p) {
    queue_.push_back({Queued::Down, p, {}, KeyCode::None, false, {}});
}
void EventSystem::InjectPointerMove(Vector2 p) {
    queue_.push_back({Queued::Move, p, {}, KeyCode::None, false, {}});
}
void EventSystem::InjectPointerUp(Vector2 p) {
    queue_.push_back({Queued::Up, p, {}, KeyCode::None, false, {}});
}
void EventSystem::InjectScroll(Vector2 p, Vector2 d) {
    queue_.push_back({Queued::ScrollEv, p, d, KeyCode::None, false, {}});
}
void EventSystem::InjectKey(KeyCode key, bool down) {
    queue_.push_back({Queued::KeyEv, {}, {}, key, down, {}});
}
void EventSystem::InjectText(std::string utf8) {
    queue_.push_back({Queued::TextEv, {}, {}, KeyCode::None, false, std::move(utf8)});
}

void EventSystem::Process() {
    Input::BeginFrame();
    std::deque<Queued> batch;
    // Taking the whole queue first means events injected by a handler wait for the next frame. It
    // also keeps the loop's deque from changing under it, and stops a handler that injects on each
    // call from looping for ever.
    batch.swap(queue_);
    for (auto& e : batch) {
        switch (e.kind) {
            case Queued::Down:
                PointerDown(e.position);
                break;
            case Queued::Move:
                PointerMove(e.position);
                break;
            case Queued::Up:
                PointerUp(e.position);
                break;
            case Queued::ScrollEv:
                Scroll(e.position, e.delta);
                break;
            case Queued::KeyEv:
                Key(e.key, e.down);
                break;
            case Queued::TextEv:
                Text(e.text);
                break;
        }
    }
    if (sdlEvents_) PumpSdl();
    // Runs after all input of the frame, so the selected object sees the keys and text that have
    // just arrived.
    if (SceneObject* sel = selected_.Get()) {
        BaseEventData data;
        data.selectedObject = sel;
        events::Execute<IUpdateSelectedHandler>(sel,
                                                [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    }
}

// Lists the graphics under the position, last in the draw list first, so the front entry is the
// topmost one. Each result's index is its place in that order, starting at 0. Without an active
// scene the list is empty.
std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 position) const {
    std::vector<RaycastResult> out;
    Scene* scene = Scene::Active();
    if (!scene) return out;
    std::vector<DrawItem> items = CollectDrawItems(*scene);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget() || !it->blocksRaycasts) continue;
        // The clip area is tested before the graphic itself, so a part that has been clipped away
        // cannot be hit.
        if (it->clipped && !it->clip.Contains(position)) continue;
        if (!g->IsRaycastLocationValid(position)) continue;
        out.push_back({&g->gameObject(), g, static_cast<int>(out.size())});
    }
    return out;
}

SceneObject* EventSystem::RaycastTop(Vector2 position) const {
    auto all = RaycastAll(position);
    return all.empty() ? nullptr : all.front().gameObject;
}

// Null clears the selection, and selecting the current object again sends nothing. The new value
// is stored before the handlers run, and both of them receive the new object in their data.
void EventSystem::SetSelectedGameObject(SceneObject* object) {
    if (selected_.Get() == object) return;
    SceneObject* old = selected_.Get();
    selected_ = object ? Handle<SceneObject>(object) : Handle<SceneObject>();
    BaseEventData data;
    data.selectedObject = object;
    if (old) events::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
    // The deselect handler may have selected something else; in that case the original target must
    // not be told it is selected.
    if (object && selected_.Get() == object)
        events::Execute<ISelectHandler>(object, [&](ISelectHandler& h) { h.OnSelect(data); });
}

// Sends exit and enter to the objects that differ between the old and the new parent chain. Moving
// from button A to button B in the same panel makes the panel the common ancestor: A gets an exit,
// B an enter and the panel nothing.
void EventSystem::UpdateHover(SceneObject* hit) {
    SceneObject* old = pointer_.pointerEnter.Get();
    if (old == hit) return;
    std::unordered_set<SceneObject*> newChain;
    for (SceneObject* o = hit; o; o = o->parent()) newChain.insert(o);
    SceneObject* common = nullptr;
    for (SceneObject* o = old; o; o = o->parent())
        if (newChain.count(o)) {
            common = o;
            break;
        }
    pointer_.pointerEnter = hit ? Handle<SceneObject>(hit) : Handle<SceneObject>();
    // Both lists are collected before the first handler runs, because a handler may destroy or
    // move objects and break the walk along the parents. Each list runs from the innermost object
    // outwards.
    std::vector<Handle<SceneObject>> exits, enters;
    for (SceneObject* o = old; o && o != common; o = o->parent()) exits.emplace_back(o);
    for (SceneObject* o = hit; o && o != common; o = o->parent()) enters.emplace_back(o);
    for (auto& h : exits)
        events::Execute<IPointerExitHandler>(h.Get(),
                                             [&](IPointerExitHandler& x) { x.OnPointerExit(pointer_); });
    for (auto& h : enters)
        events::Execute<IPointerEnterHandler>(h.Get(),
                                              [&](IPointerEnterHandler& x) { x.OnPointerEnter(pointer_); });
}

// Starts a press: hover is updated first, then the selection, then the press handler is called,
// and last a possible drag is prepared. The targets stored here decide what PointerMove and
// PointerUp do later.
void EventSystem::PointerDown(Vector2 position) {
    if (pressed_) PointerUp(pointer_.position);  // one touch: a second press ends the first
    Input::SetPointer(position);
    Input::SetPointerButton(true);
    pressed_ = true;
    PointerEventData& p = pointer_;
    p.used = false;
    // Must come before position is overwritten, as it needs the previous one.
    p.delta = position - p.position;
    p.position = position;
    p.pressPosition = position;
    p.eligibleForClick = true;
    p.useDragThreshold = true;
    p.dragging = false;
    SceneObject* hit = RaycastTop(position);
    p.pointerCurrentRaycast = hit ? Handle<SceneObject>(hit) : Handle<SceneObject>();
    p.pointerPressRaycast = p.pointerCurrentRaycast;
    UpdateHover(hit);

    // Pressing where nothing takes selection gives null here, which clears the current selection.
    SceneObject* selectTarget = events::GetEventHandler<ISelectHandler>(hit);
    if (selectTarget != selected_.Get()) SetSelectedGameObject(selectTarget);

    SceneObject* pressed = events::ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    // An object that handles clicks but not presses still becomes the pressed object; without this
    // PointerUp would have nothing to compare and send no click.
    if (!pressed) pressed = events::GetEventHandler<IPointerClickHandler>(hit);
    double now = Time::unscaledTime();
    // Counts quick presses on the same object. With a doubleClickTime of 0.3, presses at 1.0 s and
    // 1.2 s give a count of 2; one at 1.6 s comes 0.4 s after the last and starts again at 1.
    if (pressed && lastClickObject_.Get() == pressed && now - p.clickTime < doubleClickTime)
        ++p.clickCount;
    else
        p.clickCount = 1;
    p.clickTime = now;
    lastClickObject_ = pressed ? Handle<SceneObject>(pressed) : Handle<SceneObject>();
    p.pointerPress = lastClickObject_;
    p.rawPointerPress = p.pointerCurrentRaycast;

    // This only remembers who would take a drag. OnBeginDrag waits until PointerMove has seen
    // enough movement.
    SceneObject* drag = events::GetEventHandler<IDragHandler>(hit);
    p.pointerDrag = drag ? Handle<SceneObject>(drag) : Handle<SceneObject>();
    if (drag)
        events::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

// Also serves plain hovering: without a press, or with no drag target, it stops after updating the
// hover state.
void EventSystem::PointerMove(Vector2 position) {
    PointerEventData& p = pointer_;
    p.used = false;
    p.delta = position - p.position;
    p.position = position;
    Input::SetPointer(position);
    SceneObject* hit = RaycastTop(position);
    p.pointerCurrentRaycast = hit ? Handle<SceneObject>(hit) : Handle<SceneObject>();
    UpdateHover(hit);
    if (!pressed_ || !p.pointerDrag) return;
    // Distance is measured from the press, not from the last move, so slow movement adds up. With
    // a threshold of 10, a press at (100, 100) and a move to (106, 108) is exactly 10 away and
    // starts the drag.
    if (!p.dragging &&
        (!p.useDragThreshold || Vector2::Distance(p.pressPosition, position) >= pixelDragThreshold)) {
        // The handler still sees dragging as false. The same move then goes on to send the first
        // OnDrag.
        events::Execute<IBeginDragHandler>(p.pointerDrag.Get(),
                                           [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
    }
    if (!p.dragging) return;
    // A drag is never also a tap, even when the same object takes both.
    p.eligibleForClick = false;
    // When a button inside a draggable list is pressed and then dragged, the list takes over. The
    // button gets its OnPointerUp now, and clearing pointerPress keeps PointerUp from sending a
    // second one or a click.
    if (p.pointerPress && p.pointerPress.Get() != p.pointerDrag.Get()) {
        events::Execute<IPointerUpHandler>(p.pointerPress.Get(),
                                           [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        p.pointerPress.Reset();
        p.rawPointerPress.Reset();
    }
    // Checked again because the handlers above may have removed the drag target.
    if (p.pointerDrag)
        events::Execute<IDragHandler>(p.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(p); });
}

// Ends a press in a fixed order: OnPointerUp, then either a click or a drop, then OnEndDrag. A
// release without a press counts as a move.
void EventSystem::PointerUp(Vector2 position) {
    if (!pressed_) {
        PointerMove(position);
        return;
    }
    PointerEventData& p = pointer_;
    // A release at a new position is first played as a move, while pressed_ is still true. The
    // drag thus gets its last step, and a jump beyond the threshold becomes a drag instead of a
    // click.
    if (!(position == p.position)) PointerMove(position);
    p.used = false;
    Input::SetPointer(position);
    Input::SetPointerButton(false);
    pressed_ = false;
    SceneObject* hit = RaycastTop(position);
    p.pointerCurrentRaycast = hit ? Handle<SceneObject>(hit) : Handle<SceneObject>();

    if (SceneObject* press = p.pointerPress.Get())
        events::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    // A click needs the release to be over the same handler that took the press. Sliding off a
    // button before letting go gives OnPointerUp but no click.
    SceneObject* clickHandler = events::GetEventHandler<IPointerClickHandler>(hit);
    if (p.pointerPress && p.pointerPress.Get() == clickHandler && p.eligibleForClick) {
        events::Execute<IPointerClickHandler>(clickHandler,
                                              [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    } else if (p.pointerDrag && p.dragging) {
        events::ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(p); });
    }
    p.eligibleForClick = false;
    p.pointerPress.Reset();
    p.rawPointerPress.Reset();
    // Sent after OnDrop, and pointerDrag is cleared only afterwards, so both handlers can still
    // see what was dragged.
    if (p.pointerDrag && p.dragging)
        events::Execute<IEndDragHandler>(p.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.pointerDrag.Reset();
    p.dragging = false;
}

// Works on a copy, so scrolling during a press or drag leaves the shared position and drag state
// alone.
void EventSystem::Scroll(Vector2 position, Vector2 delta) {
    PointerEventData data = pointer_;
    data.position = position;
    data.scrollDelta = delta;
    SceneObject* hit = RaycastTop(position);
    events::ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(data); });
}

void EventSystem::Key(KeyCode key, bool down) {
    Input::SetKey(key, down);
}

void EventSystem::Text(std::string_view utf8) {
    Input::AddText(utf8);
}

namespace {
// Returns None for keys without a mapping; PumpSdl ignores those.
KeyCode FromSdl(SDL_Keycode k) {
    // The direct cast relies on KeyCode giving letters and digits the same values as SDL, which
    // uses their ASCII codes.
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return static_cast<KeyCode>(k);
    switch (k) {
        case SDLK_ESCAPE:
        // The Android back button arrives as this key and acts like Escape.
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        default:
            break;
    }
    // Relies on F1 to F12 being consecutive in both enumerations: F3 is F1 + 2 on either side.
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::None;
}
}  // namespace

// Does nothing until SDL's video part is initialised, so the frame loop can also run without a
// window. Otherwise it drains all waiting SDL events, and handlers run directly from here instead
// of through queue_.
void EventSystem::PumpSdl() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    Renderer* r = RenderSystem::Instance().renderer();
    auto* window = r ? static_cast<SDL_Window*>(r->NativeWindow()) : nullptr;
    // Mouse coordinates are window points (y down); the scene works in output pixels, y up.
    auto toScreen = [&](int x, int y) {
        int ww = 1, wh = 1;
        if (window) SDL_GetWindowSize(window, &ww, &wh);
        float sx = r ? static_cast<float>(r->width()) / std::max(1, ww) : 1.0f;
        float sy = r ? static_cast<float>(r->height()) / std::max(1, wh) : 1.0f;
        float h = r ? static_cast<float>(r->height()) : static_cast<float>(wh);
        return Vector2(x * sx, h - y * sy);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // A set onQuit replaces the default, so the program can decide for itself whether
                // to stop.
                if (onQuit)
                    onQuit();
                else
                    FrameLoop::Instance().RequestQuit(0);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && onResize)
                    onResize(e.window.data1, e.window.data2);
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED && r) r->ShowWholeFrame();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) PointerDown(toScreen(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) PointerUp(toScreen(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                PointerMove(toScreen(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                // The wheel event's x and y are scroll amounts, so the pointer position is asked
                // for separately.
                SDL_GetMouseState(&mx, &my);
                Scroll(toScreen(mx, my),
                       Vector2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)));
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                KeyCode k = FromSdl(e.key.keysym.sym);
                if (k == KeyCode::None) break;
                // SDL repeats the key-down event while a key is held. Repeats go to their own
                // call, so that Key is told of a press only once.
                if (e.type == SDL_KEYDOWN && e.key.repeat)
                    Input::RepeatKey(k);
                else
                    Key(k, e.type == SDL_KEYDOWN);
                break;
            }
            // Typed characters come from SDL as UTF-8 text, apart from the key events, so keyboard
            // layout and input methods are already applied.
            case SDL_TEXTINPUT:
                Text(e.text.text);
                break;
            default:
                break;
        }
    }
}

}  // namespace engine
