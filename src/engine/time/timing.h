#pragma once
// Timed routines (coroutines stepped by the engine in a segment: every frame, or every slow
// update), repeating calls, and the slow-update tick. Routines belong to an owner so a
// component can stop all of its own at once.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace engine {

// A routine: `co_yield 0.f` waits for its segment's next step, `co_yield s` waits s seconds
// of engine time (then runs at the next step).
class Routine {
public:
    struct promise_type {
        float wait = 0;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }  // first step runs at the next tick
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(float seconds) {
            wait = seconds;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

private:
    friend class Timing;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

enum class Segment { Update, SlowUpdate };

struct RoutineHandle {
    uint64_t id = 0;
    bool IsValid() const { return id != 0; }
};

class Timing {
public:
    static Timing& Instance();

    RoutineHandle RunRoutine(Routine routine, Segment segment = Segment::Update, const void* owner = nullptr);
    // Calls fn after `delay` seconds, then every `interval` seconds (engine time).
    RoutineHandle CallRepeating(std::function<void()> fn, float delay, float interval, const void* owner = nullptr);
    void KillRoutine(RoutineHandle handle);
    void KillRoutines(const void* owner);  // every routine and repeating call of the owner
    bool IsRunning(RoutineHandle handle) const;

    float SlowUpdateInterval() const { return slowInterval_; }
    void SetSlowUpdateInterval(float seconds) { slowInterval_ = seconds; }

    // Driven by the frame loop (Async phase).
    void Tick();
    void Reset();
    size_t Count() const { return entries_.size(); }

private:
    Timing();
    struct Entry {
        uint64_t id;
        const void* owner;
        Segment segment;
        std::coroutine_handle<Routine::promise_type> routine;  // owned
        std::function<void()> repeating;
        float interval = 0;
        double resumeAt = 0;  // engine time
        bool dead = false;
    };
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    float slowInterval_ = 1.0f;
    double lastSlow_ = 0;
};

}  // namespace engine
