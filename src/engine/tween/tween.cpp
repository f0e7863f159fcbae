/*
 * Plays value tweens and timelines, one step per frame. The manager adds the frame's time to a
 * core's elapsed time, Goto turns that into a loop index and a fraction, RenderLoop applies
 * direction and easing, and the virtual Render writes a value or moves a sequence's children.
 * Handles share the core, so setters just change fields that the next step reads. A tween that
 * joins a sequence is stepped by it and leaves the manager's lists. User callbacks may kill or
 * create tweens in the middle of a step, so the killed flag is checked again after rendering and
 * new tweens wait in a separate list.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween_core.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Curves

namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas that meet at height 1. Since n equals d squared, the first reaches exactly 1 at t
// = 1/d, about 0.364. The later ones dip to 0.75, 0.9375 and 0.984375 before rising to 1 again.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
}  // namespace

// Maps progress to eased progress without clamping t. Results may leave 0..1: InBack at 0.5 gives
// about -0.088 and OutBack about 1.088.
float EvaluateTweenEase(TweenEase ease, float t) {
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1, c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
    switch (ease) {
        case TweenEase::Linear: return t;
        case TweenEase::InSine: return 1 - std::cos(t * kPi / 2);
        case TweenEase::OutSine: return std::sin(t * kPi / 2);
        case TweenEase::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case TweenEase::InQuad: return t * t;
        case TweenEase::OutQuad: return 1 - (1 - t) * (1 - t);
        case TweenEase::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case TweenEase::InCubic: return t * t * t;
        case TweenEase::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case TweenEase::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case TweenEase::InQuart: return std::pow(t, 4.0f);
        case TweenEase::OutQuart: return 1 - std::pow(1 - t, 4.0f);
        case TweenEase::InOutQuart: return t < 0.5f ? 8 * std::pow(t, 4.0f) : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case TweenEase::InQuint: return std::pow(t, 5.0f);
        case TweenEase::OutQuint: return 1 - std::pow(1 - t, 5.0f);
        case TweenEase::InOutQuint: return t < 0.5f ? 16 * std::pow(t, 5.0f) : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        // The raw power is 2^-10 at t = 0, about 0.001, so the ends are pinned to make a tween
        // start and stop on its exact values. The elastic curves pin theirs as well.
        case TweenEase::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case TweenEase::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case TweenEase::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        // The max keeps the root's argument from going negative when t lies outside 0..1, which
        // would yield NaN.
        case TweenEase::InCirc: return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
        case TweenEase::OutCirc: return std::sqrt(std::max(0.0f, 1 - (t - 1) * (t - 1)));
        case TweenEase::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(std::max(0.0f, 1 - 4 * t * t))) / 2
                            : (std::sqrt(std::max(0.0f, 1 - std::pow(-2 * t + 2, 2.0f))) + 1) / 2;
        case TweenEase::InBack: return c3 * t * t * t - c1 * t * t;
        case TweenEase::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case TweenEase::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case TweenEase::InElastic:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        case TweenEase::OutElastic:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        case TweenEase::InOutElastic:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                            : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
        // The other bounces are built from OutBounce by mirroring and halving. InOutBounce at 0.25
        // is (1 - OutBounce(0.5)) / 2, about 0.117.
        case TweenEase::InBounce: return 1 - OutBounce(1 - t);
        case TweenEase::OutBounce: return OutBounce(t);
        case TweenEase::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // A value outside the enumerators falls back to linear.
    return t;
}

// ---------------------------------------------------------------------------------------------
// The manager

namespace {

// Owns the running tweens through shared pointers, so a tween keeps playing even when its creator
// drops the handle.
class Manager {
public:
    static Manager& Instance() {
        static Manager m;
        return m;
    }

    void Add(std::shared_ptr<detail::TweenCore> core) {
        // Growing active_ during Update would make the loop reach the new tween in the same frame.
        // Held back here, it takes its first step in the next update.
        if (updating_) pending_.push_back(std::move(core));
        else active_.push_back(std::move(core));
    }

    void Update(float delta, float unscaled) {
        updating_ = true;
        for (size_t i = 0; i < active_.size(); ++i) {
            auto core = active_[i];  // keep alive through its callbacks
            if (core->killed || core->inSequence) continue;
            // Tested before the pause check, so a paused tween still ends with its object, and
            // before Goto, so no setter runs for an object that is gone. EndKill still calls
            // onKill.
            if (core->LinkDead()) {
                core->EndKill();
                continue;
            }
            if (core->paused) continue;
            core->elapsed += core->ignoreTimeScale ? unscaled : delta;
            core->Goto(core->elapsed, true);
            // Goto has already run onComplete by now, which puts onKill after it.
            if (core->complete) core->EndKill();
        }
        updating_ = false;
        // Entries are erased only after the loop, because erasing earlier would shift the indices
        // it walks. Pending tweens that were killed meanwhile are still appended, then skipped and
        // dropped by a later pass.
        Compact();
        active_.insert(active_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }

    // Calls f on each tween that is neither killed nor in a sequence and returns how many times f
    // said true. The flags are read just before each call, so a tween ended by an earlier callback
    // is neither visited nor counted.
    template <class F>
    int ForEachLive(F&& f) {
        int n = 0;
        // Copy: callbacks may add or end tweens.
        auto all = active_;
        all.insert(all.end(), pending_.begin(), pending_.end());
        for (auto& core : all) {
            if (core->killed || core->inSequence) continue;
            if (f(*core)) ++n;
        }
        // When a tween callback got us here, Update is still indexing active_ and does the
        // compaction itself afterwards.
        if (!updating_) Compact();
        return n;
    }

    size_t Count() {
        size_t n = 0;
        for (auto& c : active_) n += !c->killed && !c->inSequence;
        for (auto& c : pending_) n += !c->killed && !c->inSequence;
        return n;
    }

    // The fixed seed makes the draws repeat from run to run until SetRandomSeed changes it.
    std::mt19937 random{12345};

private:
    // Runs on the first use of Instance, so the frame loop hook is added once, when the first
    // tween is made or the first query asked.
    Manager() {
        FrameLoop::Instance().AddHook(FramePhase::Tween,
                                      [this] { Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
    }
    void Compact() {
        active_.erase(std::remove_if(active_.begin(), active_.end(),
                                     [](const auto& c) { return c->killed || c->inSequence; }),
                      active_.end());
    }

    std::vector<std::shared_ptr<detail::TweenCore>> active_;
    std::vector<std::shared_ptr<detail::TweenCore>> pending_;
    bool updating_ = false;
};

}  // namespace

namespace detail {

void RegisterTween(const std::shared_ptr<TweenCore>& core) { Manager::Instance().Add(core); }
std::mt19937& TweenRandom() { return Manager::Instance().random; }

// Delay plus all runs; an endless tween counts one run. With delay 0.5 and run 2, three loops give
// 6.5 and endless gives 2.5.
float TweenCore::FullDuration() const {
    const float run = RunDuration();
    return delay + (loops < 0 ? run : run * static_cast<float>(loops));
}

// A custom curve wins over the enum ease while it is set.
float TweenCore::Ease(float p) const { return customEase ? customEase(p) : EvaluateTweenEase(ease, p); }

// Shows fraction frac of run `loop`. Startup waits for the first call, so start values are read
// after the delay and not at creation.
void TweenCore::RenderLoop(int loop, float frac, bool fire) {
    if (!started) {
        started = true;
        Startup();
        if (killed) return;
    }
    int previous = currentLoop;
    if (previous < 0 && loop > 0) {
        previous = loop - 1;  // a first step past a whole run still shows that run's end
        lastFrac = 0;
    }
    // Going from run 0 at 0.8 to run 1 at 0.1 first renders run 0 at its end, then run 1 at 0.1.
    // If a step jumps several runs, those in between are not rendered.
    if (previous >= 0 && loop != previous) {
        // Finish the previous run first, so its end state and callbacks are not skipped.
        if (lastFrac < 1) {
            // Odd Yoyo runs play backwards, so they finish at progress 0.
            const bool wasBackwards = loopType == LoopType::Yoyo && previous % 2 == 1;
            const float endP = wasBackwards ? 0.0f : 1.0f;
            Render(endP, Ease(endP), fire);
            if (killed) return;
        }
        OnLoopStart(loopType == LoopType::Restart);
    }
    currentLoop = loop;
    lastFrac = frac;
    const bool backwards = loopType == LoopType::Yoyo && loop % 2 == 1;
    const float p = backwards ? 1 - frac : frac;
    Render(p, Ease(p), fire);
}

void TweenCore::Goto(float time, bool fire) {
    if (killed || time < delay) return;
    const float run = RunDuration();
    const bool finite = loops >= 0;
    const bool atEnd = finite && time >= FullDuration();
    int loop;
    float frac;
    // A zero-length run has no fraction to divide out, so it shows its end state. A finite tween
    // completes at once, while an endless one keeps rendering and never completes here.
    if (run <= 0) {
        loop = finite ? std::max(0, loops - 1) : 0;
        frac = 1;
    } else if (atEnd) {
        loop = std::max(0, loops - 1);
        frac = 1;
    } else {
        const float t = time - delay;
        loop = static_cast<int>(std::floor(t / run));
        frac = std::clamp((t - static_cast<float>(loop) * run) / run, 0.0f, 1.0f);
        if (frac == 0 && loop > 0) {
            // Exactly on a boundary: the frame shows the end of the run just finished.
            --loop;
            frac = 1;
        }
    }
    RenderLoop(loop, frac, fire);
    if (killed) return;
    completedLoops = atEnd || (run <= 0 && finite) ? std::max(loops, 1) : loop;
    if (fire && onUpdate) onUpdate();
    // The flag is set before onComplete and tested first, so reaching the end again does not fire
    // the callback twice.
    if ((atEnd || (run <= 0 && finite)) && !complete) {
        complete = true;
        if (fire && onComplete) onComplete();
    }
}

// For a finite tween the time passed is at least the full duration, so Goto takes its end branch
// even if the delay has not run out.
void TweenCore::GotoEnd(bool fire) {
    if (killed) return;
    if (loops >= 0) {
        Goto(std::max(FullDuration(), elapsed), fire);
        return;
    }
    // An endless tween stops at the end of its current run: with delay 0.5, run 2 and elapsed 5,
    // that is run 2, and completedLoops becomes 3. The max covers a call during the delay, where
    // the quotient is negative.
    const float run = RunDuration();
    const int loop = run > 0 ? std::max(0, static_cast<int>(std::floor((elapsed - delay) / run))) : 0;
    RenderLoop(loop, 1.0f, fire);
    if (killed) return;
    completedLoops = loop + 1;
    if (fire && onUpdate) onUpdate();
    if (!complete) {
        complete = true;
        if (fire && onComplete) onComplete();
    }
}

// The single way a tween ends. The killed flag goes up first, so a callback that kills the same
// tween again returns at once and onKill runs one time only.
void TweenCore::EndKill() {
    if (killed) return;
    killed = true;
    OnKilled();
    if (onKill) {
        // Moved out first, so the callback stays intact while it runs even if it assigns a new
        // onKill, and its captures are released afterwards.
        auto cb = std::move(onKill);
        cb();
    }
    // Resolved last, after both the children and onKill have been handled.
    if (done) done->TrySetResult();
}

// ---------------------------------------------------------------------------------------------
// Value tweens

template <class T>
T LerpValue(const T& a, const T& b, float t) {
    // Not clamped, so curves that leave 0..1 overshoot the end values.
    return a + (b - a) * t;
}
template <>
Color LerpValue<Color>(const Color& a, const Color& b, float t) {
    return Color::Lerp(a, b, t);
}

template <class T>
class ValueCore : public TweenCore {
public:
    ValueCore(std::function<T()> getter, std::function<void(T)> setter, T end, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end), duration_(std::max(0.0f, duration)) {}
    float RunDuration() const override { return duration_; }
    // Runs once per tween, so every loop reuses the same start value. Without a getter the start
    // is a default T.
    void Startup() override { start_ = getter_ ? getter_() : T{}; }
    void Render(float, float e, bool) override {
        if (setter_) setter_(LerpValue(start_, end_, e));
    }

private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T start_{};
    T end_;
    float duration_;
};

// ---------------------------------------------------------------------------------------------
// Sequences

class SequenceCore : public TweenCore {
public:
    struct Entry {
        float at = 0;
        std::shared_ptr<TweenCore> tween;  // null for callbacks and intervals
        std::function<void()> callback;
        float length = 0;                   // intervals
    };

    SequenceCore() { ease = TweenEase::Linear; }

    // The latest end among the entries, with each child's delay and loops included. It is worked
    // out on each call, so settings changed on a child after it was added still count.
    float RunDuration() const override {
        float d = 0;
        for (auto& e : entries) d = std::max(d, e.at + (e.tween ? e.tween->FullDuration() : e.length));
        return d;
    }

    // Places the children at the eased position on the timeline and compares it with lastPos to
    // learn the direction. Children are moved by Goto alone, so their own pause and time-scale
    // settings have no effect here.
    void Render(float, float e, bool fire) override {
        const float pos = e * RunDuration();
        const bool forward = pos >= lastPos;
        for (size_t i = 0; i < entries.size() && !killed; ++i) {
            Entry& en = entries[i];
            if (en.callback) {
                // The window excludes lastPos and includes pos, so a callback at 1.0 fires on the
                // step from 0.9 to 1.1 and not on the next one.
                if (forward && lastPos < en.at && en.at <= pos && fire) en.callback();
                continue;
            }
            if (!en.tween) continue;
            TweenCore& child = *en.tween;
            if (child.killed) continue;
            if (child.LinkDead()) {
                child.EndKill();
                continue;
            }
            const float full = child.FullDuration();
            float local = pos - en.at;
            if (local < 0) {
                // Moving back before a child's start shows its start state.
                if (child.started && !forward) child.Goto(child.delay, false);
                continue;
            }
            local = std::min(local, full);
            // A finished child is left alone while time moves forward, so its setter and onUpdate
            // are not called again each frame.
            if (child.complete && local >= full && forward) continue;
            // Clearing the flag lets the child complete again when the timeline next passes its
            // end.
            if (!forward && child.complete) child.complete = false;
            child.Goto(local, fire);
        }
        lastPos = pos;
    }

    void OnLoopStart(bool restart) override {
        if (restart) {
            // Rewind in reverse so tweens of the same property end at the first one's start.
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                // If A moved x from 0 to 1 and B from 1 to 5, B is rewound to 1 first and A then
                // puts back 0. Children that never started have no start value to restore.
                if (it->tween && it->tween->started && !it->tween->killed) {
                    it->tween->currentLoop = -1;
                    it->tween->Render(0, it->tween->Ease(0), false);
                }
            }
        }
        for (auto& en : entries) {
            if (en.tween) {
                en.tween->complete = false;
                // With -1 the child's next step counts as a first one and does not finish the run
                // it was in.
                en.tween->currentLoop = -1;
            }
        }
        lastPos = restart ? -1.0f : RunDuration();
    }

    // Children ignore Kill through their own handles, so the sequence ends them directly, and
    // their onKill callbacks run before its own.
    void OnKilled() override {
        for (auto& en : entries)
            if (en.tween) en.tween->EndKill();
    }

    // Returns false (and logs) when the tween cannot join this sequence.
    bool Accept(const std::shared_ptr<TweenCore>& t) {
        if (!t) return false;
        // A started tween has already read its start value, and a started sequence has already
        // laid out its time. A refused tween stays with the manager and goes on by itself. An
        // empty handle is refused without a log line.
        if (t.get() == this || t->inSequence || t->killed || t->started || started) {
            Log::Warning("Sequence: a tween that already plays, has ended or belongs to a sequence can't be added");
            return false;
        }
        // An endless child would never reach an end that the entries after it could follow.
        if (t->loops < 0) {
            Log::Warning("Sequence: an endless tween plays once inside a sequence");
            t->loops = 1;
        }
        // From here on the manager skips the tween and drops it at its next compaction; the
        // entry's pointer keeps it alive.
        t->inSequence = true;
        return true;
    }

    std::vector<Entry> entries;
    // Start time that Join uses.
    float lastStart = 0;
    // Position of the previous step. Starting at -1 puts it before every entry, so a callback at
    // time 0 fires on the first step.
    float lastPos = -1;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Handles

Tween& Tween::SetEase(TweenEase ease) {
    if (core_) {
        core_->ease = ease;
        // Without this an earlier custom curve would still take precedence.
        core_->customEase = nullptr;
    }
    return *this;
}
Tween& Tween::SetEase(std::function<float(float)> curve) {
    if (core_) core_->customEase = std::move(curve);
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (core_) core_->delay = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (core_) {
        // Any negative count becomes -1, and 0 is raised to 1.
        core_->loops = loops < 0 ? -1 : std::max(1, loops);
        core_->loopType = type;
    }
    return *this;
}
Tween& Tween::SetLink(SceneObject* object) {
    if (core_) {
        core_->hasLink = object != nullptr;
        core_->link = object ? object->handle() : Handle<SceneObject>();
    }
    return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    if (core_) core_->ignoreTimeScale = ignoreTimeScale;
    return *this;
}
Tween& Tween::SetId(const void* id) {
    if (core_) core_->id = id;
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (core_) core_->onUpdate = std::move(callback);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (core_) core_->onComplete = std::move(callback);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> callback) {
    if (core_) core_->onKill = std::move(callback);
    return *this;
}

void Tween::Complete(bool withCallbacks) {
    if (!core_ || core_->killed || core_->inSequence) return;
    // A callback may clear the very handle this was called on; the local copy keeps the core alive
    // until EndKill returns.
    auto keep = core_;
    if (keep->LinkDead()) {
        keep->EndKill();
        return;
    }
    keep->GotoEnd(withCallbacks);
    keep->EndKill();
}

void Tween::Kill(bool complete) {
    if (!core_ || core_->killed || core_->inSequence) return;
    auto keep = core_;
    // Jumping to the end would call setters, so it is skipped once the linked object is gone.
    if (complete && !keep->LinkDead()) keep->GotoEnd(true);
    keep->EndKill();
}

void Tween::Pause() {
    if (core_) core_->paused = true;
}
void Tween::Play() {
    if (core_) core_->paused = false;
}
bool Tween::IsActive() const { return core_ && !core_->killed; }
// True during the delay too, but already false inside the tween's own onComplete, since complete
// is set before that call.
bool Tween::IsPlaying() const { return IsActive() && !core_->paused && !core_->complete; }
bool Tween::IsComplete() const { return core_ && core_->complete; }
float Tween::Duration(bool includeLoops) const {
    if (!core_) return 0;
    return includeLoops ? core_->FullDuration() : core_->RunDuration();
}
float Tween::Elapsed() const { return core_ ? core_->elapsed : 0; }
int Tween::CompletedLoops() const { return core_ ? core_->completedLoops : 0; }

// The completion source is created on first request and reused by later ones. EndKill resolves it,
// so a tween that is already killed returns a finished task instead.
Task<> Tween::AsTask() const {
    if (!core_ || core_->killed) return Task<>::CompletedTask();
    if (!core_->done) core_->done.emplace();
    return core_->done->GetTask();
}

// The sequence is registered while still empty, so its tweens have to be added before its first
// step; Accept turns them away after that.
Sequence Sequence::Create() {
    auto core = std::make_shared<detail::SequenceCore>();
    detail::RegisterTween(core);
    return Sequence(core);
}

// The cast relies on Create having built the core as a SequenceCore. It yields null for an empty
// handle, so callers test core_ first.
detail::SequenceCore* Sequence::seq() const { return static_cast<detail::SequenceCore*>(core_.get()); }

// Starts the tween at the current total length. After a 2 s tween, a 1 s one is placed at 2 and
// the total becomes 3.
Sequence& Sequence::Append(Tween tween) {
    if (core_ && seq()->Accept(tween.core_)) {
        const float at = seq()->RunDuration();
        seq()->entries.push_back({at, tween.core_, {}, 0});
        seq()->lastStart = at;
    }
    return *this;
}
// Leaves lastStart alone, so several joins in a row all start together.
Sequence& Sequence::Join(Tween tween) {
    if (core_ && seq()->Accept(tween.core_)) seq()->entries.push_back({seq()->lastStart, tween.core_, {}, 0});
    return *this;
}
// May overlap other entries and does not change where a later Join goes.
Sequence& Sequence::Insert(float atSeconds, Tween tween) {
    if (core_ && seq()->Accept(tween.core_))
        seq()->entries.push_back({std::max(0.0f, atSeconds), tween.core_, {}, 0});
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (core_) {
        const float at = seq()->RunDuration();
        seq()->entries.push_back({at, nullptr, {}, std::max(0.0f, seconds)});
        seq()->lastStart = at;
    }
    return *this;
}
// Shifts every entry and the Join position by the same amount, then fills the gap with an
// interval. With 0.5, starts at 0 and 2 become 0.5 and 2.5.
Sequence& Sequence::PrependInterval(float seconds) {
    if (core_) {
        const float s = std::max(0.0f, seconds);
        for (auto& e : seq()->entries) e.at += s;
        seq()->lastStart += s;
        seq()->entries.insert(seq()->entries.begin(), {0, nullptr, {}, s});
    }
    return *this;
}
// Has no length, so a tween appended next starts at the same time, but the callback comes first in
// entry order. An empty function is dropped because Render recognises callback entries by their
// function being set.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (core_ && callback) seq()->entries.push_back({seq()->RunDuration(), nullptr, std::move(callback), 0});
    return *this;
}
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (core_ && callback) seq()->entries.push_back({std::max(0.0f, atSeconds), nullptr, std::move(callback), 0});
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Manager facade and value tweens

void Tweens::Update(float deltaTime, float unscaledDeltaTime) { Manager::Instance().Update(deltaTime, unscaledDeltaTime); }

// Reaches top-level tweens only; children of a sequence end with the sequence. Going through a
// handle applies the same link check and lifetime guard as a direct Kill.
int Tweens::Kill(const void* id, bool complete) {
    return Manager::Instance().ForEachLive([&](detail::TweenCore& c) {
        if (c.id != id) return false;
        TweenAccess::Wrap(c.shared_from_this()).Kill(complete);
        return true;
    });
}
int Tweens::KillAll(bool complete) {
    return Manager::Instance().ForEachLive([&](detail::TweenCore& c) {
        TweenAccess::Wrap(c.shared_from_this()).Kill(complete);
        return true;
    });
}
int Tweens::Complete(const void* id, bool withCallbacks) {
    return Manager::Instance().ForEachLive([&](detail::TweenCore& c) {
        if (c.id != id) return false;
        TweenAccess::Wrap(c.shared_from_this()).Complete(withCallbacks);
        return true;
    });
}
// Paused tweens do not count here, though ActiveCount includes them.
bool Tweens::IsTweening(const void* id) {
    return Manager::Instance().ForEachLive([&](detail::TweenCore& c) { return c.id == id && !c.paused; }) > 0;
}
size_t Tweens::ActiveCount() { return Manager::Instance().Count(); }
void Tweens::SetRandomSeed(unsigned seed) { Manager::Instance().random.seed(seed); }

template <class T>
Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter,
         T endValue, float duration) {
    auto core = std::make_shared<detail::ValueCore<T>>(std::move(getter), std::move(setter), endValue, duration);
    detail::RegisterTween(core);
    return TweenAccess::Wrap(core);
}
// The template body is visible only in this source, so these four instantiations are what other
// code links against. A further type needs its own line here and the arithmetic LerpValue uses.
template Tween To<float>(std::function<float()>, std::function<void(float)>, float, float);
template Tween To<Vector2>(std::function<Vector2()>, std::function<void(Vector2)>, Vector2, float);
template Tween To<Vector3>(std::function<Vector3()>, std::function<void(Vector3)>, Vector3, float);
template Tween To<Color>(std::function<Color()>, std::function<void(Color)>, Color, float);

// The getter just returns the captured `from`, so the start does not depend on when the tween
// begins.
Tween TweenValue(float from, float to, float duration, std::function<void(float)> onUpdate) {
    return To<float>([from] { return from; }, std::move(onUpdate), to, duration);
}

}  // namespace engine
