#pragma once
// engine::Task<T>: a coroutine that starts running at once (its synchronous part runs before
// the caller continues) and is resumed on the main thread by the scheduler. Waiting is done
// with co_await on another task, NextFrame(), Delay(), WaitUntil(), WhenAll() or a
// TaskCompletionSource. A task nobody awaits keeps running; an error that nobody observes is
// logged as an unhandled error.
// A coroutine lambda's captures live in its closure: keep the closure alive as long as the
// task runs (never `[&]() -> Task<> {...}()` on a temporary).
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Raised at the await point of a cancelled wait.
class OperationCanceled : public std::runtime_error {
public:
    OperationCanceled() : std::runtime_error("The operation was canceled.") {}
};

// ---------------------------------------------------------------------------------------------
// Cancellation

namespace detail {
struct CancellationState {
    bool cancelled = false;
    int nextId = 1;
    std::vector<std::pair<int, std::function<void()>>> callbacks;
};
}  // namespace detail

class CancellationToken {
public:
    CancellationToken() = default;  // never cancelled
    static CancellationToken None() { return {}; }
    bool IsCancellationRequested() const { return state_ && state_->cancelled; }
    bool CanBeCanceled() const { return state_ != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceled();
    }
    // Runs the callback when cancelled (at once if already cancelled). Returns an id for Unregister.
    int Register(std::function<void()> callback) const;
    void Unregister(int id) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::CancellationState> state_;
};

class CancellationSource {
public:
    CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}
    CancellationToken Token() const { return CancellationToken(state_); }
    void Cancel();
    bool IsCancellationRequested() const { return state_->cancelled; }

private:
    std::shared_ptr<detail::CancellationState> state_;
};

// ---------------------------------------------------------------------------------------------
// Shared task state: the result, and who waits for it.

namespace detail {

void ReportUnhandled(std::exception_ptr error);

class TaskStateBase {
public:
    virtual ~TaskStateBase();
    bool IsDone() const { return done_; }
    bool HasError() const { return error_ != nullptr; }
    void SetError(std::exception_ptr e) {
        error_ = std::move(e);
        Finish();
    }
    void AddContinuation(std::coroutine_handle<> h) { continuations_.push_back(h); }
    void AddCallback(std::function<void()> cb) {
        if (done_) cb();
        else callbacks_.push_back(std::move(cb));
    }
    void MarkForgotten();
    void RethrowIfError() {
        if (error_) {
            observed_ = true;
            std::rethrow_exception(error_);
        }
    }
    std::exception_ptr Error() const { return error_; }
    // Called when the state will never complete (its coroutine frame was destroyed while
    // suspended): the waiting coroutines are destroyed too, so nothing leaks or dangles.
    void Abandon();
    // Takes the waiter to resume by symmetric transfer; the others (and callbacks) run now.
    std::coroutine_handle<> TakeContinuationsAndRunOthers();

    // A coroutine's own state hands its waiters over at final suspend instead of resuming them
    // from inside the still-running frame.
    void DeferContinuations() { deferred_ = true; }

protected:
    void Finish();
    bool deferred_ = false;
    bool done_ = false;
    bool observed_ = false;
    bool forgotten_ = false;
    std::exception_ptr error_;
    std::vector<std::coroutine_handle<>> continuations_;
    std::vector<std::function<void()>> callbacks_;
};

template <class T>
class TaskState : public TaskStateBase {
public:
    void SetValue(T v) {
        value_.emplace(std::move(v));
        Finish();
    }
    T& Value() {
        RethrowIfError();
        if (!value_) throw std::logic_error("task has no result yet");
        return *value_;
    }

private:
    std::optional<T> value_;
};

template <>
class TaskState<void> : public TaskStateBase {
public:
    void SetValue() { Finish(); }
    void Value() {
        RethrowIfError();
        if (!done_) throw std::logic_error("task has no result yet");
    }
};

// Frees the frame at its end and hands control to the (first) waiting coroutine.
struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        auto state = h.promise().state;  // keep alive past destroy()
        h.promise().finished = true;
        h.destroy();
        auto next = state->TakeContinuationsAndRunOthers();
        return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
};

template <class T>
struct PromiseBase {
    std::shared_ptr<TaskState<T>> state = MakeState();
    bool finished = false;
    static std::shared_ptr<TaskState<T>> MakeState() {
        auto s = std::make_shared<TaskState<T>>();
        s->DeferContinuations();
        return s;
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->SetError(std::current_exception()); }
    ~PromiseBase() {
        if (!finished && !state->IsDone()) state->Abandon();
    }
};

}  // namespace detail

template <class T = void>
class Task;

template <class T>
class TaskCompletionSource;

template <class T>
class Task {
public:
    struct promise_type : detail::PromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        template <class U>
        void return_value(U&& v) {
            this->state->SetValue(T(std::forward<U>(v)));
        }
    };

    Task() = default;
    static Task FromResult(T value) {
        auto s = std::make_shared<detail::TaskState<T>>();
        s->SetValue(std::move(value));
        return Task(std::move(s));
    }
    static Task FromError(std::exception_ptr e) {
        auto s = std::make_shared<detail::TaskState<T>>();
        s->SetError(std::move(e));
        return Task(std::move(s));
    }

    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->IsDone(); }
    bool IsFaulted() const { return state_ && state_->HasError(); }
    // The result of a completed task (rethrows its error).
    T& Result() const { return state_->Value(); }
    // Lets the task run on unobserved; an error it ends with is logged as unhandled.
    void Forget() {
        if (state_) state_->MarkForgotten();
        state_.reset();
    }
    // Runs cb when the task ends (at once if it has).
    void OnCompleted(std::function<void()> cb) const { state_->AddCallback(std::move(cb)); }

    struct Awaiter {
        std::shared_ptr<detail::TaskState<T>> state;
        bool await_ready() const noexcept { return state->IsDone(); }
        void await_suspend(std::coroutine_handle<> h) { state->AddContinuation(h); }
        T await_resume() { return state->Value(); }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    friend class TaskCompletionSource<T>;
    explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <>
class Task<void> {
public:
    struct promise_type : detail::PromiseBase<void> {
        Task get_return_object() { return Task(this->state); }
        void return_void() { this->state->SetValue(); }
    };

    Task() = default;
    static Task CompletedTask() {
        auto s = std::make_shared<detail::TaskState<void>>();
        s->SetValue();
        return Task(std::move(s));
    }
    static Task FromError(std::exception_ptr e) {
        auto s = std::make_shared<detail::TaskState<void>>();
        s->SetError(std::move(e));
        return Task(std::move(s));
    }

    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->IsDone(); }
    bool IsFaulted() const { return state_ && state_->HasError(); }
    void Result() const { state_->Value(); }
    void Forget() {
        if (state_) state_->MarkForgotten();
        state_.reset();
    }
    void OnCompleted(std::function<void()> cb) const { state_->AddCallback(std::move(cb)); }

    struct Awaiter {
        std::shared_ptr<detail::TaskState<void>> state;
        bool await_ready() const noexcept { return state->IsDone(); }
        void await_suspend(std::coroutine_handle<> h) { state->AddContinuation(h); }
        void await_resume() { state->Value(); }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    friend class TaskCompletionSource<void>;
    explicit Task(std::shared_ptr<detail::TaskState<void>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TaskState<void>> state_;
};

// Turns a callback into something awaitable: complete it once with SetResult or SetException.
// If the source is dropped without completing, the waiters are released (destroyed), never leaked;
// so the waiting coroutine must not hold the source itself, only its task.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : holder_(std::make_shared<Holder>()) {}
    Task<T> GetTask() const { return Task<T>(holder_->state); }
    template <class U = T>
        requires(!std::is_void_v<T>)
    bool TrySetResult(U&& v) {
        if (holder_->state->IsDone()) return false;
        holder_->state->SetValue(T(std::forward<U>(v)));
        return true;
    }
    bool TrySetResult()
        requires std::is_void_v<T>
    {
        if (holder_->state->IsDone()) return false;
        holder_->state->SetValue();
        return true;
    }
    bool TrySetException(std::exception_ptr e) {
        if (holder_->state->IsDone()) return false;
        holder_->state->SetError(std::move(e));
        return true;
    }
    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(OperationCanceled())); }
    bool IsCompleted() const { return holder_->state->IsDone(); }

private:
    struct Holder {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        ~Holder() {
            if (!state->IsDone()) state->Abandon();
        }
    };
    std::shared_ptr<Holder> holder_;  // copies share one source
};

// ---------------------------------------------------------------------------------------------
// Waiting on the main thread. The scheduler resumes waiters in the frame loop's Async phase.

class Scheduler {
public:
    static Scheduler& Instance();

    // Runs due continuations: called once per frame (the frame loop hooks it in by itself).
    void Tick();
    // Runs the action on the main thread at the next Tick.
    void Post(std::function<void()> action);
    // Destroys every suspended waiter (end of a test or of the program) so none leaks.
    void Reset();
    size_t PendingCount() const;

    // Used by the awaitables below.
    struct Waiter {
        std::coroutine_handle<> handle;
        std::function<bool()> ready;  // null: next tick
        double dueTime = -1;          // engine (scaled) or unscaled time; <0: none
        bool unscaled = false;
        CancellationToken token;
        bool* cancelledFlag = nullptr;  // set before resuming when the token fired
        long frameQueued = 0;
    };
    void Enqueue(Waiter w);

private:
    Scheduler();
    std::vector<Waiter> waiters_;
    std::vector<std::function<void()>> posted_;
};

namespace detail {
struct SchedulerAwaiter {
    Scheduler::Waiter w;
    bool cancelled = false;
    bool await_ready() const {
        if (w.token.IsCancellationRequested()) return true;
        return w.ready && w.dueTime < 0 && w.ready();  // a condition that already holds needs no wait
    }
    void await_suspend(std::coroutine_handle<> h) {
        w.handle = h;
        w.cancelledFlag = &cancelled;
        Scheduler::Instance().Enqueue(std::move(w));
    }
    void await_resume() {
        if (cancelled || w.token.IsCancellationRequested()) throw OperationCanceled();
    }
};
}  // namespace detail

// Resumes at the next frame.
detail::SchedulerAwaiter NextFrame(CancellationToken token = {});
// Resumes once `seconds` of engine time (scaled; unscaled if asked) have passed.
detail::SchedulerAwaiter Delay(double seconds, CancellationToken token = {}, bool unscaled = false);
// Resumes on the first frame where the predicate holds (checked at once, then once per frame).
detail::SchedulerAwaiter WaitUntil(std::function<bool()> predicate, CancellationToken token = {});

// Waits for every task; rethrows the first error once all have ended.
Task<> WhenAll(std::vector<Task<>> tasks);
template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::vector<T> results;
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            results.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return results;
}
namespace detail {
template <class T>
Task<> ToVoid(Task<T> t) {
    co_await t;
}
inline Task<> ToVoid(Task<> t) { return t; }
}  // namespace detail
template <class... Ts>
Task<> WhenAll(Task<Ts>... tasks) {
    std::vector<Task<>> all;
    (all.push_back(detail::ToVoid(std::move(tasks))), ...);
    return WhenAll(std::move(all));
}

// Converts a callback-style operation: `start` gets a function to call when done.
Task<> FromCallback(std::function<void(std::function<void()>)> start);

}  // namespace engine
