/*
 * Drives AnimationRunner on virtual frames of 0.25 s and records the frame number and progress of
 * each update. A run starts at once in the calling frame, advances by step over duration, and
 * calls its completion one frame after reaching 1. Delay, zero duration, cancellation and parallel
 * runs are checked against that timetable.
 */
#include "ui_toolkit/animation_runner.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

namespace tiralo {
namespace {

class AnimationRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    Frame();  // the run starts inside a frame that has a time step
  }
  // Drops runs that a test left unfinished; their callbacks hold a pointer to this fixture and
  // must not be called after it is gone.
  void TearDown() override {
    engine::Scheduler::Instance().Reset();
    engine::Time::Reset();
  }
  void Frame(float step = 0.25f) { engine::FrameLoop::Instance().RunFrame(step); }
  int64_t Now() const { return engine::Time::frameCount(); }

  using Call = std::pair<int64_t, float>;
  std::vector<Call> updates;
  int64_t completedAt = -1;

  engine::Task<> Start(float duration, float delay = 0, engine::CancellationToken token = {}) {
    return AnimationRunner::Run([this](float t) { updates.emplace_back(Now(), t); }, duration, delay,
                                [this] { completedAt = Now(); }, token);
  }
};

// The starting frame f gets two updates, 0 and then 0.25, because the first step is taken without
// waiting. Progress 1 falls in f + 3 and completion in f + 4.
TEST_F(AnimationRunnerTest, StepsByFrameTimeAndCompletesOneFrameAfterOne) {
  const int64_t f = Now();
  auto task = Start(1.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(task.IsCompleted());
    Frame();
  }
  EXPECT_TRUE(task.IsCompleted());
  const std::vector<Call> expected = {{f, 0}, {f, 0.25f}, {f + 1, 0.5f}, {f + 2, 0.75f}, {f + 3, 1}};
  EXPECT_EQ(updates, expected);
  EXPECT_EQ(completedAt, f + 4);
}

// A delay of 0.5 s takes two frames, so the first update comes in f + 2. Each step is then 0.25 /
// 0.5 = 0.5.
TEST_F(AnimationRunnerTest, DelayWaitsWholeFramesBeforeTheFirstUpdate) {
  const int64_t f = Now();
  auto task = Start(0.5f, 0.5f);
  EXPECT_TRUE(updates.empty());
  for (int i = 0; i < 5; ++i) Frame();
  const std::vector<Call> expected = {{f + 2, 0}, {f + 2, 0.5f}, {f + 3, 1}};
  EXPECT_EQ(updates, expected);
  EXPECT_EQ(completedAt, f + 4);
  EXPECT_TRUE(task.IsCompleted());
}

TEST_F(AnimationRunnerTest, ZeroDurationJumpsToOneInTheSameFrame) {
  const int64_t f = Now();
  Frame(0.0f);  // even a frame without a time step must not divide by zero
  auto task = Start(0.0f);
  Frame();
  const std::vector<Call> expected = {{f + 1, 0}, {f + 1, 1}};
  EXPECT_EQ(updates, expected);
  EXPECT_EQ(completedAt, f + 2);
  EXPECT_TRUE(task.IsCompleted());
}

// The updates are 0, 0.25 and 0.5; the two frames after the cancel add none. The task ends as
// faulted, and asking for its result throws.
TEST_F(AnimationRunnerTest, CancellationStopsWithoutCompleting) {
  engine::CancellationSource cancel;
  auto task = Start(1.0f, 0, cancel.Token());
  Frame();
  cancel.Cancel();
  Frame();
  Frame();
  ASSERT_TRUE(task.IsFaulted());
  EXPECT_THROW(task.Result(), engine::OperationCanceled);
  EXPECT_EQ(completedAt, -1);
  EXPECT_EQ(updates.back().second, 0.5f);
}

TEST_F(AnimationRunnerTest, RunsAreIndependent) {
  auto a = AnimationRunner::Run([](float) {}, 0.5f);
  auto b = Start(1.0f);
  Frame();
  Frame();
  EXPECT_TRUE(a.IsCompleted());
  EXPECT_FALSE(b.IsCompleted());
  EXPECT_EQ(updates.back().second, 0.75f);
}

}  // namespace
}  // namespace tiralo
