/*
 * Keeps one process-wide record of keys, pointer and typed text, and answers polls from it. The
 * setters store the lasting state (held keys, button, pointer position) as well as the edges of
 * the current frame (pressed, released, text). BeginFrame drops only the edges, so it has to run
 * before a frame's input is fed in, or that input is lost to pollers. There is no locking, so
 * feeding and polling belong on one thread.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace engine {

namespace {
struct InputState {
    std::set<int> held, down, up;
    std::string text;
    Vector2 pointer;
    bool button = false, buttonDown = false, buttonUp = false;
};
InputState& S() {
    static InputState s;
    return s;
}

struct Named {
    const char* name;
    KeyCode key;
};
constexpr Named kNames[] = {
    {"escape", KeyCode::Escape},   {"esc", KeyCode::Escape},       {"back", KeyCode::Escape},
    {"return", KeyCode::Return},   {"enter", KeyCode::Return},     {"backspace", KeyCode::Backspace},
    {"tab", KeyCode::Tab},         {"space", KeyCode::Space},      {"delete", KeyCode::Delete},
    {"left", KeyCode::LeftArrow},  {"right", KeyCode::RightArrow}, {"up", KeyCode::UpArrow},
    {"down", KeyCode::DownArrow},  {"home", KeyCode::Home},        {"end", KeyCode::End},
    {"shift", KeyCode::LeftShift}, {"ctrl", KeyCode::LeftControl},
};
}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
    std::string l(name);
    for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l.size() == 1 && ((l[0] >= 'a' && l[0] <= 'z') || (l[0] >= '0' && l[0] <= '9')))
        return static_cast<KeyCode>(l[0]);
    if (l.size() >= 2 && l[0] == 'f' && std::all_of(l.begin() + 1, l.end(), ::isdigit)) {
        int n = std::stoi(l.substr(1));
        // "f5" gives F1 + 4. "f13" fails the range test, is not in the table either and ends as
        // None.
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
    }
    for (const auto& n : kNames)
        if (l == n.name) return n.key;
    return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode key) {
    static std::string letters[128];
    int k = static_cast<int>(key);
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) {
        if (letters[k].empty()) letters[k] = std::string(1, static_cast<char>(k));
        return letters[k];
    }
    // The first entry for a key wins, so Escape is named "escape"; "esc" and "back" only serve the
    // lookup by name.
    for (const auto& n : kNames)
        if (n.key == key) return n.name;
    return "none";
}

bool Input::GetKey(KeyCode key) {
    return S().held.count(static_cast<int>(key)) > 0;
}
bool Input::GetKeyDown(KeyCode key) {
    return S().down.count(static_cast<int>(key)) > 0;
}
bool Input::GetKeyUp(KeyCode key) {
    return S().up.count(static_cast<int>(key)) > 0;
}
bool Input::anyKeyDown() {
    return !S().down.empty() || S().buttonDown;
}
const std::string& Input::inputString() {
    return S().text;
}
Vector2 Input::mousePosition() {
    return S().pointer;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && S().button;
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && S().buttonDown;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && S().buttonUp;
}
int Input::touchCount() {
    return S().button ? 1 : 0;
}

void Input::BeginFrame() {
    S().down.clear();
    S().up.clear();
    S().text.clear();
    S().buttonDown = S().buttonUp = false;
}

void Input::SetKey(KeyCode key, bool down) {
    int k = static_cast<int>(key);
    if (down) {
        // An edge is recorded only when the held set changes: a second down of a held key is no
        // new press, and releasing a key that is not held is no release. A press and release
        // within one frame leave the key in both edge sets but not held.
        if (S().held.insert(k).second) S().down.insert(k);
    } else if (S().held.erase(k)) {
        S().up.insert(k);
    }
}

// Skips SetKey's check for a change, so a key already held gets a new press edge.
void Input::RepeatKey(KeyCode key) {
    S().held.insert(static_cast<int>(key));
    S().down.insert(static_cast<int>(key));
}

void Input::AddText(std::string_view utf8) {
    S().text.append(utf8);
}
void Input::SetPointer(Vector2 position) {
    S().pointer = position;
}
void Input::SetPointerButton(bool down) {
    // Both tests need the old button state, so it is overwritten last.
    if (down && !S().button) S().buttonDown = true;
    if (!down && S().button) S().buttonUp = true;
    S().button = down;
}
void Input::Reset() {
    S() = InputState{};
}

}  // namespace engine
