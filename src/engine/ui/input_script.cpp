/*
 * Runs a text script of user actions and checks against the live client. Parse() checks the lines
 * and turns them into commands, so a malformed script fails before it starts. Hook() then has
 * Tick() called in the input phase of the frame loop; Tick() works through the commands, and
 * Step() carries one out or reports that it needs another frame. Input goes through the event
 * system as injected events, and checks repeat until they hold or time out. The first failure
 * stops the script, and its end asks the frame loop to quit with the exit code.
 */
#include "engine/ui/input_script.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/input/event_system.h"
#include "engine/render/rich_text.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// The cast to unsigned char is needed: isspace() is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Reads one token (double quotes group, with \" and \\ escapes) from the front of `s`.
bool TakeToken(std::string_view& s, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) {
        s = {};
        return false;
    }
    if (s[i] == '"') {
        ++i;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < s.size()) {
                char n = s[i + 1];
                // An escaped n becomes a line break; another escaped character stands for itself.
                out.push_back(n == 'n' ? '\n' : n);
                i += 2;
                continue;
            }
            out.push_back(s[i++]);
        }
        if (i < s.size()) ++i;  // closing quote
    } else {
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) out.push_back(s[i++]);
    }
    s.remove_prefix(i);
    // True even for an empty pair of quotes, so an empty token differs from no token.
    return true;
}

// The rest of a line as one value: a fully quoted rest loses its quotes.
std::string RestValue(std::string_view s) {
    std::string t = Trim(s);
    if (t.size() >= 2 && t.front() == '"') {
        std::string_view v = t;
        std::string tok;
        TakeToken(v, tok);
        // Unquotes only when nothing follows the closing quote: "Save all" loses its quotes, while
        // "Save" all stays as written.
        if (Trim(v).empty()) return tok;
    }
    return t;
}

std::vector<std::string> Tokens(std::string_view s) {
    std::vector<std::string> out;
    std::string t;
    while (TakeToken(s, t)) out.push_back(t);
    return out;
}

bool IsNumber(const std::string& s, double* value = nullptr) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The whole string must be used up, so 5s is refused, as are inf and nan.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

bool SafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The name is joined to a folder, and a separator could lead out of it.
    return name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

InputScript::InputScript() = default;

InputScript::~InputScript() {
    // The hook's lambda holds this, so it must be gone before the object is.
    Unhook();
    if (logSink_) Log::RemoveSink(logSink_);
}

std::unique_ptr<InputScript> InputScript::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot read the input script";
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), path, error);
}

std::unique_ptr<InputScript> InputScript::Parse(const std::string& text, const std::string& name,
                                                std::string* error) {
    std::unique_ptr<InputScript> script(new InputScript());
    script->name_ = name;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    // Captures lineNo by reference, so the message carries the line being read; returning nullptr
    // lets each check fail in one statement.
    auto fail = [&](const std::string& msg) {
        if (error) *error = name + ":" + std::to_string(lineNo) + ": " + msg;
        return nullptr;
    };
    while (std::getline(lines, raw)) {
        ++lineNo;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::string_view rest = line;
        Command c;
        c.line = lineNo;
        TakeToken(rest, c.name);
        // Works on a copy of the view, so rest stays whole for the commands that take the raw
        // remainder.
        std::vector<std::string> toks = Tokens(rest);
        const std::string& n = c.name;
        if (n == "wait") {
            double v;
            if (toks.size() != 1 || !IsNumber(toks[0], &v) || v < 0) return fail("wait needs SECONDS");
            c.args = toks;
        } else if (n == "wait-screen") {
            if (toks.empty() || toks.size() > 2 || (toks.size() == 2 && !IsNumber(toks[1])))
                return fail("wait-screen needs VIEWTYPE [TIMEOUT]");
            c.args = toks;
        } else if (n == "tap") {
            std::string p = RestValue(rest);
            if (p.empty()) return fail("tap needs PATH");
            c.args = {p};
        } else if (n == "type" || n == "expect-text") {
            std::string_view r = rest;
            std::string path;
            if (!TakeToken(r, path)) return fail(n + " needs PATH TEXT");
            // Only the path is a token here, so a path with spaces needs quotes while the text
            // does not. Empty text is allowed, for example to check that a label is empty.
            c.args = {path, RestValue(r)};
        } else if (n == "drag") {
            // Counts up to three numbers from the end, so the path may hold spaces unquoted. drag
            // List Item 0 -300 20 gives the path List Item, DX 0, DY -300 and 20 steps. At least
            // two numbers and one path word must be there.
            size_t nums = 0;
            while (nums < toks.size() && nums < 3 && IsNumber(toks[toks.size() - 1 - nums])) ++nums;
            if (nums < 2 || toks.size() <= nums) return fail("drag needs PATH DX DY [STEPS]");
            std::vector<std::string> pathToks(toks.begin(), toks.end() - static_cast<long>(nums));
            std::string path;
            for (size_t i = 0; i < pathToks.size(); ++i) path += (i ? " " : "") + pathToks[i];
            c.args = {path};
            c.args.insert(c.args.end(), toks.end() - static_cast<long>(nums), toks.end());
            if (c.args.size() == 4) {
                double steps = 0;
                IsNumber(c.args[3], &steps);
                if (steps < 1 || steps != std::floor(steps))
                    return fail("drag STEPS must be a whole number of 1 or more");
            }
        } else if (n == "key") {
            if (toks.size() != 1 || KeyCodeFromName(toks[0]) == KeyCode::None)
                return fail("key needs a known key NAME");
            c.args = toks;
        } else if (n == "background" || n == "foreground" || n == "quit") {
            if (!toks.empty()) return fail(n + " takes no arguments");
        } else if (n == "expect-log") {
            std::string t = RestValue(rest);
            if (t.empty()) return fail("expect-log needs TEXT");
            c.args = {t};
        } else if (n == "screenshot") {
            if (toks.size() != 1 || !SafeFileName(toks[0])) return fail("screenshot needs a plain file NAME");
            c.args = toks;
        } else if (n == "signal") {
            double v = 0;
            if (toks.empty() || toks.size() > 2 || !SafeFileName(toks[0]) ||
                (toks.size() == 2 && (!IsNumber(toks[1], &v) || v <= 0)))
                return fail("signal needs a plain NAME [TIMEOUT]");
            c.args = toks;
        } else {
            return fail("unknown command " + Quote(n));
        }
        script->commands_.push_back(std::move(c));
    }
    script->logLines_ = std::make_shared<std::vector<std::string>>();
    auto lines2 = script->logLines_;
    // Added only after the script has parsed, so a failed parse leaves no sink behind. The sink
    // shares the list and not the script, and expect-log sees messages from this point on.
    script->logSink_ = Log::AddSink([lines2](const LogEntry& e) { lines2->push_back(e.message); });
    return script;
}

int InputScript::ExitCode() const {
    switch (status_) {
        case Status::Passed:
            return 0;
        case Status::Failed:
            return 1;
        default:
            return -1;
    }
}

// Returns true so that Step() can end with it. Tick() looks at the status before it moves on, so
// pc_ stays on the failed command.
bool InputScript::Fail(const std::string& message) {
    const Command& c = commands_[pc_];
    failure_ = name_ + ":" + std::to_string(c.line) + ": " + c.name + ": " + message;
    status_ = Status::Failed;
    Log::Error("Input script failed: " + failure_);
    return true;
}

SceneObject* InputScript::FindObject(const std::string& path) const {
    Scene* s = Scene::Active();
    // Counts as not found, so a command that looks for an object keeps waiting until its timeout.
    if (!s) return nullptr;
    return s->Find(path, true);
}

// Runs commands until one needs more time or ends the frame. Checks that hold at once cost no
// frame: a wait that is over, an expect-text and a tap can share one tick, and the next command
// starts on the following one.
InputScript::Status InputScript::Tick() {
    while (status_ == Status::Running) {
        if (pc_ >= commands_.size()) {
            status_ = Status::Passed;
            break;
        }
        const Command& c = commands_[pc_];
        // Once per command, so elapsed time adds up over the frames that retry it.
        if (!started_) {
            started_ = true;
            startTime_ = Time::unscaledTime();
            dragStep_ = 0;
        }
        bool done = Step(c);
        // Comes before the move to the next command, because Fail() and quit also return true.
        if (status_ != Status::Running) break;
        if (!done) break;  // continues next frame
        ++pc_;
        started_ = false;
        // Input commands end the frame, so their events are delivered before the next command.
        if (c.name == "tap" || c.name == "type" || c.name == "key" || c.name == "drag" ||
            c.name == "screenshot" || c.name == "background" || c.name == "foreground")
            break;
    }
    return status_;
}

bool InputScript::Step(const Command& c) {
    const double elapsed = Time::unscaledTime() - startTime_;
    const std::string& n = c.name;
    EventSystem& es = EventSystem::Instance();

    if (n == "wait") return elapsed >= std::strtod(c.args[0].c_str(), nullptr);

    if (n == "wait-screen") {
        double limit = c.args.size() > 1 ? std::strtod(c.args[1].c_str(), nullptr) : timeout_;
        if (!callbacks_.isScreenShown) return Fail("the app gave no screen check");
        // Asked before the time is checked, so a screen that shows in the last frame still passes.
        if (callbacks_.isScreenShown(c.args[0])) return true;
        if (elapsed < limit) return false;
        std::string shown = callbacks_.currentScreen ? callbacks_.currentScreen() : std::string("unknown");
        std::string limitText = c.args.size() > 1 ? c.args[1] : std::to_string(timeout_);
        return Fail("expected screen " + Quote(c.args[0]) + " within " + limitText + " s, found " +
                    Quote(shown));
    }

    if (n == "tap" || n == "type" || n == "drag") {
        SceneObject* o = FindObject(c.args[0]);
        // The object may not exist yet or may be hidden, so the command retries until the timeout.
        if (!o || !o->activeInHierarchy()) {
            if (elapsed < timeout_) return false;
            return Fail("expected an active object at " + Quote(c.args[0]) + ", found " +
                        (o ? std::string("it inactive") : std::string("none")));
        }
        Vector2 centre = o->transform().LocalToWorld(o->transform().rect().center());
        if (n == "tap") {
            es.InjectPointerDown(centre);
            es.InjectPointerUp(centre);
            return true;
        }
        if (n == "type") {
            InputField* field = o->GetComponent<InputField>();
            if (!field) field = o->GetComponentInChildren<InputField>();
            if (!field) return Fail("expected an input field at " + Quote(c.args[0]) + ", found none");
            es.SetSelectedGameObject(&field->gameObject());
            // The field ignores typed text without focus, and selecting it may not give focus, for
            // example when it was selected already.
            if (!field->isFocused()) field->ActivateInputField();
            es.InjectText(c.args[1]);
            return true;
        }
        // drag: DX DY in canvas units (y up), spread over STEPS frames.
        Scene* scene = Scene::Active();
        // Converts canvas units to those of the pointer: at a scale of 2, DX 100 moves it by 200.
        float scale = scene ? scene->canvasScaleFactor() : 1.0f;
        float dx = static_cast<float>(std::strtod(c.args[1].c_str(), nullptr)) * scale;
        float dy = static_cast<float>(std::strtod(c.args[2].c_str(), nullptr)) * scale;
        int steps = c.args.size() > 3 ? std::atoi(c.args[3].c_str()) : 10;
        if (dragStep_ == 0) {
            // The start is kept because the object may move with the pointer, which would shift
            // its centre.
            dragX_ = centre.x;
            dragY_ = centre.y;
            es.InjectPointerDown({dragX_, dragY_});
            dragStep_ = 1;
            return false;
        }
        if (dragStep_ <= steps) {
            // With the default 10 steps the drag takes twelve ticks: the press, ten moves at t 0.1
            // to 1, then the release. One event per tick lets the receiver see each move.
            float t = static_cast<float>(dragStep_) / steps;
            es.InjectPointerMove({dragX_ + dx * t, dragY_ + dy * t});
            ++dragStep_;
            return false;
        }
        es.InjectPointerUp({dragX_ + dx, dragY_ + dy});
        return true;
    }

    if (n == "key") {
        es.InjectKeyPress(KeyCodeFromName(c.args[0]));
        return true;
    }

    if (n == "background" || n == "foreground") {
        auto& cb = n == "background" ? callbacks_.background : callbacks_.foreground;
        if (!cb) return Fail("the app gave no " + n + " handler");
        cb();
        return true;
    }

    if (n == "expect-text") {
        SceneObject* o = FindObject(c.args[0]);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        if (o && !t) t = o->GetComponentInChildren<Text>(true);
        // Says why no text can be compared; empty means the text is there and active.
        std::string found = !o                        ? "no object"
                            : !t                      ? "no text there"
                            : !o->activeInHierarchy() ? "it inactive"
                                                      : "";
        if (t && found.empty()) {
            // Compares the raw text and the text without its markup, so a script need not spell
            // out tags.
            if (t->text() == c.args[1] || StripRichText(t->text()) == c.args[1]) return true;
            found = Quote(t->text());
        }
        if (elapsed < timeout_) return false;
        return Fail("expected " + Quote(c.args[1]) + " at " + Quote(c.args[0]) + ", found " + found);
    }

    if (n == "expect-log") {
        // Searches the whole list since loading, so a message logged before this command counts
        // and one message can satisfy several checks.
        for (const auto& line : *logLines_)
            if (line.find(c.args[0]) != std::string::npos) return true;
        if (elapsed < timeout_) return false;
        std::string last = logLines_->empty() ? "no log lines" : "last line " + Quote(logLines_->back());
        return Fail("expected a log line containing " + Quote(c.args[0]) + ", found " + last);
    }

    if (n == "screenshot") {
        std::string file = c.args[0];
        // menu becomes menu.png, while menu.jpg keeps its name.
        if (std::filesystem::path(file).extension().empty()) file += ".png";
        std::error_code ec;
        std::filesystem::create_directories(screenshotDir_, ec);
        std::string path = (std::filesystem::path(screenshotDir_) / file).string();
        bool ok = callbacks_.saveScreenshot ? callbacks_.saveScreenshot(path)
                                            : RenderSystem::Instance().SaveScreenshot(path);
        if (!ok) return Fail("could not save " + Quote(path));
        Log::Info("Screenshot " + path);
        return true;
    }

    if (n == "signal") return Signal(c);

    if (n == "quit") {
        // Ends the script as passed; commands after it do not run.
        status_ = Status::Passed;
        return true;
    }
    return Fail("unknown command");
}

// Hands control to the program that runs the client: NAME.signal appears in the signal folder
// and the whole client holds, on real time, until that program removes it. Engine time stands
// still meanwhile, so what the other side does (stopping a server, say) happens at the same
// point of the script however fast the client runs.
bool InputScript::Signal(const Command& c) {
    namespace fs = std::filesystem;
    const double limit = c.args.size() > 1 ? std::strtod(c.args[1].c_str(), nullptr) : 60.0;
    const fs::path dir = signalDir_.empty() ? fs::path(screenshotDir_) : fs::path(signalDir_);
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / (c.args[0] + ".signal");
    {
        // The block closes the file before the wait, as some platforms refuse to delete an open
        // file. The flush brings write errors out now, while they can still be reported.
        std::ofstream out(file, std::ios::trunc);
        out << name_ << ":" << c.line << "\n";
        if (!out.flush()) return Fail("could not write " + Quote(file.string()));
    }
    Log::Info("Signal " + c.args[0]);
    using Clock = std::chrono::steady_clock;
    // Steady real time, because engine time does not advance while this call blocks the frame.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(limit));
    while (fs::exists(file, ec)) {
        if (Clock::now() >= deadline) {
            fs::remove(file, ec);
            const std::string limitText = c.args.size() > 1 ? c.args[1] : std::string("60");
            return Fail("nobody answered " + Quote(c.args[0]) + " within " + limitText + " s of real time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void InputScript::Hook() {
    // A second call must not add a second hook, which would tick the script twice a frame.
    if (hook_) return;
    hook_ = FrameLoop::Instance().AddHook(
        FramePhase::Input,
        [this] {
            // The hook stays in place after the end, and this keeps it from asking to quit again.
            if (status_ != Status::Running) return;
            if (Tick() != Status::Running) FrameLoop::Instance().RequestQuit(ExitCode());
        },
        -10);
}

void InputScript::Unhook() {
    if (hook_) FrameLoop::Instance().RemoveHook(hook_);
    // Zero means no hook, so a repeated call does nothing and Hook() can add one again.
    hook_ = 0;
}

}  // namespace engine
