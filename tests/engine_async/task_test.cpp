/*
 * Drives coroutine tasks by running engine frames by hand and checks when they resume, what they
 * return and how they fail. A task runs in the caller until its first unfinished await; after that
 * the shared Scheduler resumes it from the frame loop, on virtual time that moves only by the dt
 * given to each frame. Waits are therefore counted in frames, at 60 to the second by default.
 * Scheduler, FrameLoop and Time are shared by the tests, so the fixture resets the clock before
 * each test and drops suspended coroutines after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

using namespace engine;

namespace {
class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scheduler::Instance();  // hooks itself into the frame loop
        Time::Reset();
    }
    void TearDown() override { Scheduler::Instance().Reset(); }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) FrameLoop::Instance().RunFrame(dt);
    }
};

// Has no co_await, so the whole body runs inside the call and the task comes back completed.
Task<int> Immediate(std::vector<std::string>& log) {
    log.push_back("body");
    co_return 7;
}

// Keeps a reference across the suspension, so the caller's counter must live until the next frame
// has run.
Task<> WaitOneFrame(int& r) {
    co_await NextFrame();
    ++r;
}

Task<> Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await NextFrame();
    log.push_back("frame1");
    co_await Delay(0.5);
    log.push_back("delayed");
}
}  // namespace

TEST_F(TaskTest, StartsAtOnceAndRunsSynchronousPartBeforeCaller) {
    std::vector<std::string> log;
    auto t = Immediate(log);
    log.push_back("caller");
    EXPECT_EQ((std::vector<std::string>{"body", "caller"}), log);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(7, t.Result());
}

TEST_F(TaskTest, NextFrameAndDelayResumeOnLaterFramesOnEngineTime) {
    std::vector<std::string> log;
    auto t = Steps(log);
    EXPECT_EQ((std::vector<std::string>{"start"}), log);
    Frames(1);
    EXPECT_EQ(2u, log.size());
    Frames(29);  // 0.483 s after the delay started
    EXPECT_EQ(2u, log.size());
    Frames(2);
    EXPECT_EQ("delayed", log.back());
    EXPECT_TRUE(t.IsCompleted());
}

TEST_F(TaskTest, NextFrameQueuedDuringAFrameWaitsForTheNextOne) {
    int resumed = 0;
    // The hook starts a new wait in the middle of frame 1. If the scheduler took up waits queued
    // during the running frame, resumed would already be 1 when that frame ends.
    int hook = FrameLoop::Instance().AddHook(FramePhase::Update, [&] {
        if (Time::frameCount() == 1) {
            WaitOneFrame(resumed).Forget();
        }
    });
    Frames(1);
    EXPECT_EQ(0, resumed);
    Frames(1);
    EXPECT_EQ(1, resumed);
    // The frame loop outlives this test and the hook refers to the local counter, so the hook has
    // to go before the function returns.
    FrameLoop::Instance().RemoveHook(hook);
}

TEST_F(TaskTest, AwaitChainsPassValuesAndErrors) {
    auto inner = []() -> Task<int> {
        co_await NextFrame();
        co_return 41;
    };
    auto failing = []() -> Task<int> {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    // inner yields 41 after its frame, failing then throws after another, and the catch block
    // joins 41 + 1 and the message into "42boom". The error surfaces at the co_await, where an
    // ordinary try block can take it.
    auto outer = [&]() -> Task<std::string> {
        int v = co_await inner();
        try {
            co_await failing();
        } catch (const std::exception& e) {
            co_return std::to_string(v + 1) + e.what();
        }
        co_return "no error";
    };
    auto t = outer();
    Frames(3);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ("42boom", t.Result());
}

TEST_F(TaskTest, WaitUntilChecksAtOnceThenEachFrame) {
    bool flag = true;
    int steps = 0;
    // A coroutine lambda must outlive its frame: keep the closure in a variable.
    auto body = [&]() -> Task<> {
        // The flag is already true, so this passes without a frame and steps is 1 as soon as
        // body() returns. The second wait finds it false and stays suspended through five frames.
        co_await WaitUntil([&] { return flag; });
        ++steps;
        flag = false;
        co_await WaitUntil([&] { return flag; });
        ++steps;
    };
    auto t = body();
    EXPECT_EQ(1, steps);
    Frames(5);
    EXPECT_EQ(1, steps);
    flag = true;
    Frames(1);
    EXPECT_EQ(2, steps);
}

TEST_F(TaskTest, WhenAllWaitsForEveryTaskAndReportsTheFirstError) {
    auto after = [](double s, int v) -> Task<int> {
        co_await Delay(s);
        co_return v;
    };
    // The tasks finish in the order 2, 3, 1, but the results keep the order of the input. After 12
    // frames (0.2 s) the 0.3 s task is still waiting; after 22 (0.367 s) all are done.
    auto all = WhenAll(std::vector<Task<int>>{after(0.3, 1), after(0.1, 2), after(0.2, 3)});
    Frames(12);
    EXPECT_FALSE(all.IsCompleted());
    Frames(10);
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), all.Result());

    bool lateDone = false;
    auto bad = []() -> Task<> {
        co_await NextFrame();
        throw std::runtime_error("first");
    };
    auto late = [&]() -> Task<> {
        co_await Delay(0.2);
        lateDone = true;
    };
    // bad fails in the first frame, yet the joined task stays open until late has run its 0.2 s.
    // The error is kept and thrown from Result(), so a failure does not cut the other task short.
    auto mixed = WhenAll(bad(), late());
    Frames(2);
    EXPECT_FALSE(mixed.IsCompleted());
    Frames(20);
    ASSERT_TRUE(mixed.IsCompleted());
    EXPECT_TRUE(lateDone);
    EXPECT_THROW(mixed.Result(), std::runtime_error);
}

TEST_F(TaskTest, ForgottenErrorIsLoggedAsUnhandledButCancellationIsNot) {
    LogCapture capture;
    auto lost = []() -> Task<> {
        co_await NextFrame();
        throw std::runtime_error("lost");
    };
    lost().Forget();
    CancellationSource cts;
    // The closure holds cts by reference and the forgotten coroutine still uses it, so both stay
    // as locals until the last frame has run.
    auto waits = [&]() -> Task<> { co_await Delay(10, cts.Token()); };
    waits().Forget();
    Frames(1);
    cts.Cancel();
    Frames(1);
    // The comparison covers the whole capture: the cancelled wait must add no line of its own.
    EXPECT_EQ((std::vector<std::string>{"Unhandled error: lost"}), capture.Lines());
}

TEST_F(TaskTest, CancellationRaisesAtTheAwaitPoint) {
    CancellationSource cts;
    std::string seen;
    auto body = [&]() -> Task<> {
        try {
            co_await Delay(100, cts.Token());
            seen = "ran";
        } catch (const OperationCanceled&) {
            seen = "cancelled";
        }
    };
    auto t = body();
    Frames(3);
    EXPECT_EQ("", seen);
    // The 100 s delay is nowhere near its end, so it is the cancellation that resumes body, with
    // an exception thrown at the co_await; the assignment of "ran" is skipped.
    cts.Cancel();
    Frames(1);
    EXPECT_EQ("cancelled", seen);
    // Already cancelled: no wait at all.
    auto nextFrame = [&]() -> Task<> { co_await NextFrame(cts.Token()); };
    auto again = nextFrame();
    // No frame runs between the start and this check. A cancelled task counts as faulted.
    EXPECT_TRUE(again.IsFaulted());
}

TEST_F(TaskTest, CompletionSourceResumesWaitersAndDroppedSourceReleasesThem) {
    std::vector<int> got;
    TaskCompletionSource<int> tcs;
    auto waiter = [&](Task<int> t) -> Task<> { got.push_back(co_await t); };
    auto a = waiter(tcs.GetTask());
    auto b = waiter(tcs.GetTask());
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(tcs.TrySetResult(5));
    // The first result wins: a second attempt returns false and changes nothing. Both waiters have
    // received 5 without a frame in between, as setting the result resumes them directly.
    EXPECT_FALSE(tcs.TrySetResult(6));
    EXPECT_EQ((std::vector<int>{5, 5}), got);

    // A source dropped unfinished destroys its waiters (checked by the leak sanitizer) and
    // the waiters' own waiters.
    auto forward = [](Task<> t) -> Task<> { co_await t; };
    Task<> outer;
    {
        TaskCompletionSource<> lost;
        // The source dies at the end of this scope with two forwards stacked on it. The
        // cancellation has to travel through both before outer completes with OperationCanceled.
        outer = forward(forward(lost.GetTask()));
    }
    EXPECT_TRUE(outer.IsCompleted());
    EXPECT_THROW(outer.Result(), OperationCanceled);
}

TEST_F(TaskTest, ResetDestroysSuspendedChainsWithoutRunningThem) {
    bool ran = false;
    auto wait = []() -> Task<> { co_await Delay(60); };
    auto body = [&]() -> Task<> {
        co_await wait();
        ran = true;
    };
    auto chain = body();
    // Reset drops the inner delay and the body awaiting it without resuming either, so ran stays
    // false. The handle still held in chain then reports completed, although the body never
    // reached its end.
    Scheduler::Instance().Reset();
    EXPECT_FALSE(ran);
    EXPECT_EQ(0u, Scheduler::Instance().PendingCount());
    EXPECT_TRUE(chain.IsCompleted());
}
