/*
 * Steps timed routines by running frames of 0.1 s and counts how often each one ran. A routine
 * yields the seconds to wait before its next step, and Timing resumes it from the frame loop in
 * the segment it was started in. Timing is shared, so the fixture clears it before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"

using namespace engine;

namespace {
class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Timing::Instance();
        Time::Reset();
        Timing::Instance().Reset();
    }
    void TearDown() override { Timing::Instance().Reset(); }
    void Seconds(double s, float dt = 0.1f) {
        // Adding 0.5 rounds to the nearest count: 0.1f is slightly above 0.1, so 3.0 / dt is just
        // under 30 and would be cut to 29.
        int n = static_cast<int>(s / dt + 0.5);
        for (int i = 0; i < n; ++i) FrameLoop::Instance().RunFrame(dt);
    }
};

// Never ends by itself; it runs until it is killed or Timing is reset, and n must live that long.
// A wait of 0 means a step in each frame.
Routine Counter(int& n, float wait) {
    for (;;) {
        ++n;
        co_yield wait;
    }
}
}  // namespace

TEST_F(TimingTest, SlowUpdateRoutinesStepOncePerInterval) {
    int frameSteps = 0, slowSteps = 0;
    Timing::Instance().SetSlowUpdateInterval(1.0f);
    Timing::Instance().RunRoutine(Counter(frameSteps, 0), Segment::Update);
    Timing::Instance().RunRoutine(Counter(slowSteps, 0), Segment::SlowUpdate);
    Seconds(3.0);
    EXPECT_EQ(30, frameSteps);
    EXPECT_EQ(3, slowSteps);
}

TEST_F(TimingTest, WaitsAndOwnersAndRepeatingCalls) {
    int a = 0, b = 0, calls = 0;
    // The values are never read; the addresses alone tell the owners apart. Killing by &ownerA
    // stops both its routine and its repeating call, while ownerB's routine goes on for 10 more
    // frames.
    int ownerA, ownerB;
    Timing::Instance().RunRoutine(Counter(a, 0.5f), Segment::Update, &ownerA);
    Timing::Instance().RunRoutine(Counter(b, 0), Segment::Update, &ownerB);
    Timing::Instance().CallRepeating([&] { ++calls; }, 1.0f, 0.5f, &ownerA);
    Seconds(2.0);
    EXPECT_EQ(4, a);      // steps at 0.1, 0.6, 1.1, 1.6
    EXPECT_EQ(3, calls);  // 1.0, 1.5, 2.0
    Timing::Instance().KillRoutines(&ownerA);
    int bBefore = b;
    Seconds(1.0);
    EXPECT_EQ(4, a);
    EXPECT_EQ(3, calls);
    EXPECT_EQ(bBefore + 10, b);
}

TEST_F(TimingTest, FinishedAndFailingRoutinesAreRemoved) {
    auto once = [](int& n) -> Routine {
        ++n;
        co_return;
    };
    auto failing = []() -> Routine {
        co_yield 0.f;
        throw std::runtime_error("x");
    };
    int n = 0;
    auto h = Timing::Instance().RunRoutine(once(n));
    Timing::Instance().RunRoutine(failing());
    // The handle is live before any frame has run, even for a routine with nothing to wait for.
    EXPECT_TRUE(Timing::Instance().IsRunning(h));
    Seconds(0.3);
    EXPECT_EQ(1, n);
    EXPECT_FALSE(Timing::Instance().IsRunning(h));
    // The routine that threw on resuming is gone as well, and its exception did not escape from
    // the frames.
    EXPECT_EQ(0u, Timing::Instance().Count());
}
