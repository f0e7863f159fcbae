#pragma once
// Tweens and sequences, advanced once per frame in the frame loop's Tween phase.
//
// A Tween is a cheap handle to shared tween state; copies refer to the same tween and an empty
// handle ignores every call. A tween starts playing when created, after its delay, and is
// killed when it completes (a killed tween never runs again). A tween linked to a scene
// object is killed, without callbacks, as soon as that object has been destroyed.
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/async/task.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"

namespace engine {

class SceneObject;

enum class TweenEase {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

float EvaluateTweenEase(TweenEase ease, float t);

enum class LoopType {
    Restart,  // every loop runs from the start value
    Yoyo,     // every other loop runs backwards
};

namespace detail {
class TweenCore;
class SequenceCore;
}  // namespace detail

class Tween {
public:
    Tween() = default;

    // The default curve is OutQuad (sequences: Linear). A custom curve maps 0..1 progress.
    Tween& SetEase(TweenEase ease);
    Tween& SetEase(std::function<float(float)> curve);
    // Seconds before the first loop.
    Tween& SetDelay(float seconds);
    // loops < 0: forever. Counts the first run (1 = play once).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Killed (without callbacks) once the object is destroyed.
    Tween& SetLink(SceneObject* object);
    // Advance by unscaled time (ignoring Time::timeScale).
    Tween& SetUpdate(bool ignoreTimeScale);
    // An id to kill tweens by (Tweens::Kill(id)); shortcuts use their target.
    Tween& SetId(const void* id);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    // When the tween ends for any reason (after OnComplete when it completed).
    Tween& OnKill(std::function<void()> callback);

    // Jumps to the end state (the end of the last loop; for endless loops, the end of the
    // current run) and kills the tween. OnComplete runs only when asked (and so do the
    // callbacks a sequence passes over).
    void Complete(bool withCallbacks = false);
    // Ends the tween where it is; with complete = true it first jumps to the end with callbacks.
    void Kill(bool complete = false);
    void Pause();
    void Play();

    bool IsValid() const { return core_ != nullptr; }
    // Not killed yet (also while waiting for its delay or paused).
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    bool IsComplete() const;
    // One run (seconds), or with every loop and the delay (endless: one run plus the delay).
    float Duration(bool includeLoops = true) const;
    // Seconds played since the start, the delay included.
    float Elapsed() const;
    int CompletedLoops() const;

    // Completes when the tween ends (completed or killed).
    Task<> AsTask() const;
    Task<>::Awaiter operator co_await() const { return AsTask().operator co_await(); }

    bool operator==(const Tween& o) const { return core_ == o.core_; }

protected:
    friend class Sequence;
    friend struct TweenAccess;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::TweenCore> core_;
};

// A timeline of tweens and callbacks. Tweens added to a sequence are driven by it (they no
// longer run on their own); add them before the sequence starts playing.
class Sequence : public Tween {
public:
    Sequence() = default;
    static Sequence Create();

    // After everything added so far.
    Sequence& Append(Tween tween);
    // At the start of the tween or interval appended or joined last (the start, if none).
    Sequence& Join(Tween tween);
    // At an absolute time of the sequence (may grow it).
    Sequence& Insert(float atSeconds, Tween tween);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);

private:
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
    detail::SequenceCore* seq() const;
};

// The running tweens.
class Tweens {
public:
    // Advances every running tween; the frame loop calls it in the Tween phase.
    static void Update(float deltaTime, float unscaledDeltaTime);
    // Kills every tween with this id (shortcuts: their target). Returns how many.
    static int Kill(const void* id, bool complete = false);
    static int KillAll(bool complete = false);
    static int Complete(const void* id, bool withCallbacks = true);
    static bool IsTweening(const void* id);
    static size_t ActiveCount();
    // Shakes draw from one generator; tests fix its seed.
    static void SetRandomSeed(unsigned seed);
};

// A generic value tween: `getter` gives the start value when the tween starts (after its
// delay), `setter` receives each step. Defined for float, Vector2, Vector3 and Color.
template <class T>
Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter,
         T endValue, float duration);

// A plain value from `from` to `to`, reported to onUpdate (no target).
Tween TweenValue(float from, float to, float duration, std::function<void(float)> onUpdate);

}  // namespace engine
