#pragma once
// Input scripts: one command a line, run on engine time, driving the UI like a player would
// (see the README section "Input scripts"). Load, set the callbacks the app provides, then
// Tick() once a frame (or Hook() it into the frame loop) until it is no longer Running.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class InputScript {
public:
    enum class Status { Running, Passed, Failed };

    struct Command {
        std::string name;               // "wait", "tap", ...
        std::vector<std::string> args;  // parsed arguments
        int line = 0;
    };

    struct Callbacks {
        // wait-screen: whether the named view is the one shown.
        std::function<bool(const std::string& viewType)> isScreenShown;
        // For failure messages: the view shown now.
        std::function<std::string()> currentScreen;
        std::function<void()> background;
        std::function<void()> foreground;
        // Saves a screenshot; by default the render system's.
        std::function<bool(const std::string& path)> saveScreenshot;
    };

    ~InputScript();
    // Null with a message ("FILE:LINE: ...") when the file is missing or a line is not a command.
    static std::unique_ptr<InputScript> Load(const std::string& path, std::string* error);
    static std::unique_ptr<InputScript> Parse(const std::string& text, const std::string& name,
                                              std::string* error);

    void SetCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    void SetScreenshotDir(std::string dir) { screenshotDir_ = std::move(dir); }
    // Where "signal" leaves its files; the screenshot folder unless set.
    void SetSignalDir(std::string dir) { signalDir_ = std::move(dir); }
    // How long tap/type/drag wait for their object and expect-* for their match (seconds).
    void SetDefaultTimeout(double seconds) { timeout_ = seconds; }

    // Runs commands until one has to wait for later frames.
    Status Tick();
    Status status() const { return status_; }
    // 0 passed, 1 failed, -1 still running.
    int ExitCode() const;
    // What was expected and what was found, for a failed script.
    const std::string& failure() const { return failure_; }
    const std::vector<Command>& commands() const { return commands_; }

    // Ticks in the frame loop's input phase (before pointer events are delivered) and asks
    // the loop to quit with ExitCode() when the script ends.
    void Hook();
    void Unhook();

private:
    InputScript();
    bool Fail(const std::string& message);
    SceneObject* FindObject(const std::string& path) const;
    // One step of the current command; true when it is done.
    bool Step(const Command& c);
    bool Signal(const Command& c);

    std::string name_;
    std::vector<Command> commands_;
    size_t pc_ = 0;
    Status status_ = Status::Running;
    std::string failure_;
    Callbacks callbacks_;
    std::string screenshotDir_ = ".";
    std::string signalDir_;
    double timeout_ = 10;
    // State of the running command.
    bool started_ = false;
    double startTime_ = 0;
    int dragStep_ = 0;
    float dragX_ = 0, dragY_ = 0;
    int logSink_ = 0;
    std::shared_ptr<std::vector<std::string>> logLines_;
    int hook_ = 0;
};

}  // namespace engine
