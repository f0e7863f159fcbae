/*
 * Delivers cancellation, hands control from finished tasks to the coroutines waiting on them, and
 * resumes timed or conditional waits from the frame loop. NextFrame, Delay and WaitUntil only
 * describe a wait; suspending on it queues a Waiter, which Tick checks once per frame until it is
 * due. Nothing here takes a lock, so it all belongs on one thread. Lists are moved out before
 * their entries run, because those entries may add new ones.
 */
#include "engine/async/task.h"

#include <algorithm>

#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace engine {

// Returns 0 when nothing was stored: the token can never be cancelled, or it already was and the
// callback has just run. Stored ids start at 1, so passing 0 to Unregister removes nothing.
int CancellationToken::Register(std::function<void()> callback) const {
    if (!state_) return 0;
    if (state_->cancelled) {
        callback();
        return 0;
    }
    int id = state_->nextId++;
    state_->callbacks.emplace_back(id, std::move(callback));
    return id;
}

void CancellationToken::Unregister(int id) const {
    if (!state_) return;
    auto& cbs = state_->callbacks;
    cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [id](auto& p) { return p.first == id; }), cbs.end());
}

void CancellationSource::Cancel() {
    if (state_->cancelled) return;
    state_->cancelled = true;
    // A callback may destroy this source, so a local reference keeps the state alive. The
    // callbacks have left the shared list by then, so unregistering one from inside another no
    // longer stops it.
    auto keep = state_;
    auto callbacks = std::move(keep->callbacks);
    keep->callbacks.clear();
    for (auto& [id, cb] : callbacks) cb();
}

namespace detail {

void ReportUnhandled(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&) {
        // A cancelled wait is how an object's tasks end with it: not an error.
    } catch (const std::exception& e) {
        Log::Error(std::string("Unhandled error: ") + e.what());
    } catch (...) {
        Log::Error("Unhandled error: unknown exception");
    }
}

// Last chance to report an error that was neither rethrown to a waiter nor logged before.
TaskStateBase::~TaskStateBase() {
    if (error_ && !observed_) ReportUnhandled(error_);
}

void TaskStateBase::MarkForgotten() {
    forgotten_ = true;
    if (done_ && error_ && !observed_) {
        observed_ = true;
        ReportUnhandled(error_);
    }
}

void TaskStateBase::Finish() {
    if (done_) return;
    done_ = true;
    if (error_ && forgotten_ && !observed_) {
        observed_ = true;
        ReportUnhandled(error_);
    }
    // A coroutine's own state stops here because its frame is still running; FinalAwaiter takes
    // the waiters once that frame is destroyed.
    if (deferred_) return;
    auto next = TakeContinuationsAndRunOthers();
    if (next) next.resume();
}

std::coroutine_handle<> TaskStateBase::TakeContinuationsAndRunOthers() {
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    auto conts = std::move(continuations_);
    continuations_.clear();
    for (auto& cb : callbacks) cb();
    if (conts.empty()) return nullptr;
    // With waiters A, B and C, A and B are resumed here and C is returned, so the caller can
    // switch to it without nesting another call.
    for (size_t i = 0; i + 1 < conts.size(); ++i) conts[i].resume();
    return conts.back();
}

void TaskStateBase::Abandon() {
    if (done_) return;
    done_ = true;  // it will never complete; nobody may wait on it again
    error_ = std::make_exception_ptr(OperationCanceled());
    // Marked as observed so that the destructor does not log an abandoned task as an error.
    observed_ = true;
    auto conts = std::move(continuations_);
    continuations_.clear();
    callbacks_.clear();
    for (auto h : conts) h.destroy();
}

}  // namespace detail

Scheduler& Scheduler::Instance() {
    static Scheduler scheduler;
    return scheduler;
}

Scheduler::Scheduler() {
    FrameLoop::Instance().AddHook(FramePhase::Async, [this] { Tick(); }, -100);
}

void Scheduler::Enqueue(Waiter w) {
    // Tick needs a later frame than this one: a wait queued in frame 10 resumes in frame 11 at the
    // earliest, unless it is cancelled.
    w.frameQueued = static_cast<long>(Time::frameCount());
    waiters_.push_back(std::move(w));
}

void Scheduler::Post(std::function<void()> action) { posted_.push_back(std::move(action)); }

size_t Scheduler::PendingCount() const { return waiters_.size() + posted_.size(); }

void Scheduler::Tick() {
    auto posted = std::move(posted_);
    posted_.clear();
    for (auto& action : posted) action();

    auto current = std::move(waiters_);
    waiters_.clear();
    std::vector<Waiter> remaining;
    const long frame = static_cast<long>(Time::frameCount());
    for (size_t i = 0; i < current.size(); ++i) {
        Waiter& w = current[i];
        bool resume = false;
        if (w.token.IsCancellationRequested()) {
            // The awaiter's token was moved into the queue, so this flag is how await_resume
            // learns of the cancellation. It lives in the suspended frame and must be written
            // before the resume.
            if (w.cancelledFlag) *w.cancelledFlag = true;
            resume = true;
        } else if (frame > w.frameQueued) {
            if (w.dueTime >= 0) {
                double now = w.unscaled ? Time::unscaledTime() : Time::time();
                // The margin absorbs rounding: ten steps of 0.1 add up to slightly less than 1.0.
                resume = now + 1e-9 >= w.dueTime;
            } else if (w.ready) {
                resume = w.ready();
            } else {
                resume = true;
            }
        }
        if (resume) {
            auto h = w.handle;
            h.resume();
        } else {
            remaining.push_back(std::move(w));
        }
    }
    // Waiters added while resuming wait for a later frame.
    remaining.insert(remaining.end(), std::make_move_iterator(waiters_.begin()),
                     std::make_move_iterator(waiters_.end()));
    waiters_ = std::move(remaining);
}

void Scheduler::Reset() {
    posted_.clear();
    // Destroying a waiter can release others (its waiters are destroyed with it); loop until empty.
    while (!waiters_.empty()) {
        auto current = std::move(waiters_);
        waiters_.clear();
        for (auto& w : current) w.handle.destroy();
    }
}

detail::SchedulerAwaiter NextFrame(CancellationToken token) {
    Scheduler::Waiter w;
    w.token = std::move(token);
    return detail::SchedulerAwaiter{std::move(w)};
}

detail::SchedulerAwaiter Delay(double seconds, CancellationToken token, bool unscaled) {
    Scheduler::Waiter w;
    w.token = std::move(token);
    w.unscaled = unscaled;
    // Negative times count as zero, which still waits for the next frame. Tick must compare
    // against the same clock, hence the stored unscaled flag.
    w.dueTime = (unscaled ? Time::unscaledTime() : Time::time()) + std::max(0.0, seconds);
    return detail::SchedulerAwaiter{std::move(w)};
}

detail::SchedulerAwaiter WaitUntil(std::function<bool()> predicate, CancellationToken token) {
    Scheduler::Waiter w;
    w.token = std::move(token);
    w.ready = std::move(predicate);
    return detail::SchedulerAwaiter{std::move(w)};
}

// The tasks are already running, so awaiting them in turn takes as long as the slowest: 1 s and 3
// s end after 3 s. The error kept is the first in list order, not in time.
Task<> WhenAll(std::vector<Task<>> tasks) {
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

Task<> FromCallback(std::function<void(std::function<void()>)> start) {
    TaskCompletionSource<> tcs;
    Task<> task = tcs.GetTask();
    // The callback owns a copy of the source. If start drops it without calling it, the source
    // goes too and the task is abandoned; a second call does nothing.
    start([tcs]() mutable { tcs.TrySetResult(); });
    return task;
}

}  // namespace engine
