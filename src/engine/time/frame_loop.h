#pragma once
// One frame of the engine, in fixed phases. Subsystems hook into the phase they belong to;
// the app's main loop (window: real time, headless: virtual fixed steps) calls RunFrame.
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class VirtualWallClock;

enum class FramePhase {
    Input,        // platform events, pointer and keys
    EarlyUpdate,  // network pumps
    Update,       // components' Update
    Async,        // task continuations: next frame, delays, wait-until; timed routines
    Tween,        // tweens and sequences
    LateUpdate,   // components' LateUpdate, layout
    Render,       // drawing
    EndOfFrame,   // deferred destroys
};

class FrameLoop {
public:
    static FrameLoop& Instance();

    using Hook = std::function<void()>;
    // Hooks of one phase run by ascending order, then by registration. Returns an id for RemoveHook.
    int AddHook(FramePhase phase, Hook hook, int order = 0);
    void RemoveHook(int id);

    // Advances engine time (and the virtual wall clock, if one is set) and runs every phase.
    void RunFrame(float unscaledDelta);

    // In virtual-time runs the wall clock moves with engine time.
    void SetVirtualWallClock(std::shared_ptr<VirtualWallClock> clock) { virtualClock_ = std::move(clock); }

    void RequestQuit(int exitCode = 0) { quit_ = true; exitCode_ = exitCode; }
    bool QuitRequested() const { return quit_; }
    int ExitCode() const { return exitCode_; }
    void ClearQuit() { quit_ = false; exitCode_ = 0; }

private:
    struct Entry {
        int id;
        FramePhase phase;
        int order;
        Hook hook;
    };
    std::vector<Entry> hooks_;
    int nextId_ = 1;
    std::shared_ptr<VirtualWallClock> virtualClock_;
    bool quit_ = false;
    int exitCode_ = 0;
};

}  // namespace engine
