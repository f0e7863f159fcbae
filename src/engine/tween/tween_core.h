#pragma once
// The state behind a Tween handle. Shortcut tweens and widget tweens derive from TweenCore;
// ordinary callers only need tween.h.
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "engine/async/task.h"
#include "engine/scene/handle.h"
#include "engine/tween/tween.h"

namespace engine {
namespace detail {

class TweenCore : public std::enable_shared_from_this<TweenCore> {
public:
    virtual ~TweenCore() = default;

    // One run, without delay or loops.
    virtual float RunDuration() const = 0;
    // Called once, when the tween first leaves its delay: read start values here.
    virtual void Startup() {}
    // Shows the state at progress p (0..1 within the run) with the eased progress e.
    virtual void Render(float p, float e, bool fire) = 0;
    // A new loop begins (the previous one has been rendered to its end).
    virtual void OnLoopStart(bool /*restart*/) {}
    virtual void OnKilled() {}

    float FullDuration() const;
    bool LinkDead() const { return hasLink && !link; }
    float Ease(float p) const;

    // Plays to local time `time` (delay included; clamped to the full duration).
    void Goto(float time, bool fire);
    // Jumps to the end (of the current run for endless loops).
    void GotoEnd(bool fire);
    // Marks it killed, runs OnKill and releases awaiters. Idempotent.
    void EndKill();

    // Settings.
    TweenEase ease = TweenEase::OutQuad;
    std::function<float(float)> customEase;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool hasLink = false;
    Handle<SceneObject> link;
    bool ignoreTimeScale = false;
    const void* id = nullptr;
    std::function<void()> onUpdate, onComplete, onKill;

    // State.
    bool killed = false;
    bool paused = false;
    bool complete = false;
    bool started = false;
    bool inSequence = false;
    float elapsed = 0;
    int currentLoop = -1;  // loop last rendered
    float lastFrac = 0;    // and how far into it
    int completedLoops = 0;
    std::optional<TaskCompletionSource<>> done;

private:
    void RenderLoop(int loop, float frac, bool fire);
};

// Registers a new top-level tween with the manager (it plays from the next Tween phase on).
void RegisterTween(const std::shared_ptr<TweenCore>& core);
// The generator shakes draw from.
std::mt19937& TweenRandom();

}  // namespace detail

struct TweenAccess {
    static Tween Wrap(std::shared_ptr<detail::TweenCore> core) { return Tween(std::move(core)); }
    static detail::TweenCore* Core(const Tween& t) { return t.core_.get(); }
};

}  // namespace engine
