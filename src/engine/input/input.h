#pragma once
// Keyboard and pointer state of the current frame, for code that polls ("was Esc pressed
// this frame?"). The event system fills it from SDL events and from injected events.
#include <string>
#include <string_view>

#include "engine/scene/math.h"

namespace engine {

// Letters and digits use their lower-case ASCII codes.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = '0',
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 'a',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    LeftArrow = 256,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    F1 = 300,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    LeftShift = 400,
    RightShift,
    LeftControl,
    RightControl,
};

// "escape" (also "esc", "back"), "return" ("enter"), "backspace", "tab", "space", "delete",
// "left", "right", "up", "down", "home", "end", "a".."z", "0".."9", "f1".."f12"; letter
// case ignored. KeyCode::None for anything else.
KeyCode KeyCodeFromName(std::string_view name);
std::string_view KeyCodeName(KeyCode key);

class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);  // pressed during this frame
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();
    // Text typed during this frame (UTF-8), without control keys.
    static const std::string& inputString();

    // The pointer (mouse or the one touch) in screen pixels, y up.
    static Vector2 mousePosition();
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static int touchCount();

    // Fed by the event system.
    static void BeginFrame();
    static void SetKey(KeyCode key, bool down);
    // A held key repeating (the keyboard's auto-repeat): counts as pressed again this frame.
    static void RepeatKey(KeyCode key);
    static void AddText(std::string_view utf8);
    static void SetPointer(Vector2 position);
    static void SetPointerButton(bool down);
    static void Reset();
};

}  // namespace engine
