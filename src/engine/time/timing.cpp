/*
 * Runs coroutines and repeating callbacks from one list, stepped by a single frame loop hook.
 * Starting either one appends an entry with a due time in scaled engine time. Each tick steps the
 * due entries once and sets their next due time. Killing only marks an entry dead; the end of the
 * tick destroys its coroutine and erases it.
 */
#include "engine/time/timing.h"

#include <algorithm>
#include <string>

#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

Timing& Timing::Instance() {
    static Timing timing;
    return timing;
}

// Order -50 runs the tick before Async hooks of the default order 0.
Timing::Timing() { FrameLoop::Instance().AddHook(FramePhase::Async, [this] { Tick(); }, -50); }

RoutineHandle Timing::RunRoutine(Routine routine, Segment segment, const void* owner) {
    Entry e;
    e.id = nextId_++;
    e.owner = owner;
    e.segment = segment;
    e.routine = routine.h_;
    // The entry owns the coroutine from here; a handle left in the parameter would be destroyed on
    // return.
    routine.h_ = nullptr;
    e.resumeAt = Time::time();
    entries_.push_back(std::move(e));
    return {entries_.back().id};
}

RoutineHandle Timing::CallRepeating(std::function<void()> fn, float delay, float interval, const void* owner) {
    Entry e;
    e.id = nextId_++;
    e.owner = owner;
    e.segment = Segment::Update;
    e.repeating = std::move(fn);
    e.interval = interval;
    e.resumeAt = Time::time() + delay;
    entries_.push_back(std::move(e));
    return {entries_.back().id};
}

// Marking instead of destroying lets a routine kill itself while it is running.
void Timing::KillRoutine(RoutineHandle handle) {
    for (auto& e : entries_)
        if (e.id == handle.id) e.dead = true;
}

void Timing::KillRoutines(const void* owner) {
    for (auto& e : entries_)
        if (e.owner == owner) e.dead = true;
}

bool Timing::IsRunning(RoutineHandle handle) const {
    for (auto& e : entries_)
        if (e.id == handle.id) return !e.dead;
    return false;
}

void Timing::Tick() {
    double now = Time::time();
    bool slow = now - lastSlow_ + 1e-9 >= slowInterval_;
    if (slow) lastSlow_ = now;
    // Entries added during the tick start next tick; indices stay valid because nothing is
    // erased until the end (a step may append and so move the vector: never hold a reference).
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].dead) continue;
        if (entries_[i].segment == Segment::SlowUpdate && !slow) continue;
        if (now + 1e-9 < entries_[i].resumeAt) continue;
        if (entries_[i].repeating) {
            // Counted from now, not from the missed due time: with interval 1, a call due at 5.0
            // but run at 5.25 is next due at 6.25. Missed calls are not made up.
            entries_[i].resumeAt = now + std::max(entries_[i].interval, 0.0f);
            auto fn = entries_[i].repeating;
            fn();
            continue;
        }
        auto h = entries_[i].routine;
        h.resume();
        // The promise lives in the coroutine's own frame, so this reference holds even if the step
        // made the vector move.
        auto& p = h.promise();
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& ex) {
                Log::Error(std::string("Unhandled error in routine: ") + ex.what());
            } catch (...) {
                Log::Error("Unhandled error in routine");
            }
            entries_[i].dead = true;
        } else if (h.done()) {
            entries_[i].dead = true;
        } else {
            entries_[i].resumeAt = now + std::max(p.wait, 0.0f);
        }
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->dead) {
            if (it->routine) it->routine.destroy();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void Timing::Reset() {
    for (auto& e : entries_)
        if (e.routine) e.routine.destroy();
    entries_.clear();
    // When engine time is reset too, reset it first: a lastSlow_ ahead of the clock would hold
    // SlowUpdate entries back.
    lastSlow_ = Time::time();
}

}  // namespace engine
