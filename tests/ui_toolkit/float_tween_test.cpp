/*
 * Runs FloatTween through TweenRunner on virtual frames and records each value it delivers. The
 * runner ties its routine to a host component and holds one tween at a time, so the tests vary the
 * host's state and start a second tween over a running one. Time scale and scheduler are global
 * and are put back after each test.
 */
#include "ui_toolkit/float_tween.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/time/frame_loop.h"

namespace tiralo {
namespace {

// An empty component, there because the runner needs one to run its routine on.
class Host : public engine::Component {};

class TweenRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    Frame();
  }
  void TearDown() override {
    engine::Scheduler::Instance().Reset();
    // One test halves the time scale; left so, it would slow the tests that follow.
    engine::Time::SetTimeScale(1);
    engine::Time::Reset();
  }
  static void Frame(float step = 0.25f) { engine::FrameLoop::Instance().RunFrame(step); }

  FloatTween Recording(float duration, Ease ease = Ease::LINEAR, bool ignoreTimeScale = false) {
    return FloatTween([this](float v) { values.push_back(v); }, 10, 20, duration, ease, [this] { ++ends; },
                      ignoreTimeScale);
  }

  // Members are initialised in this order: the scene exists before the host is created, and the
  // host before runner_ takes its pointer.
  engine::Scene scene_;
  Host* host_ = engine::SceneObject::Create("Host")->AddComponent<Host>();
  TweenRunner<FloatTween> runner_{host_};
  std::vector<float> values;
  int ends = 0;
};

// IN_QUAD at 0.25, 0.5, 0.75 and 1 gives 10.625, 12.5, 15.625 and 20. The closing frame delivers
// 20 once more together with the end callback, hence five values.
TEST_F(TweenRunnerTest, StepsEachFrameThenEndsOneFrameAfterTheLastStep) {
  runner_.StartTween(Recording(1.0f, Ease::IN_QUAD));
  EXPECT_TRUE(runner_.IsRunning());
  EXPECT_EQ(values, (std::vector<float>{10.625f}));  // first step in the starting frame
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ends, 0);
  Frame();
  EXPECT_EQ(values, (std::vector<float>{10.625f, 12.5f, 15.625f, 20, 20}));
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(runner_.IsRunning());
}

// The replaced tween never reports its end. The new one takes steps of 0.25 / 0.5: 15, then 20,
// then 20 again with its end.
TEST_F(TweenRunnerTest, ANewTweenStopsTheOldOneWithoutItsEnd) {
  int oldEnds = 0;
  runner_.StartTween(FloatTween([](float) {}, 0, 1, 0.5f, Ease::LINEAR, [&] { ++oldEnds; }));
  runner_.StartTween(Recording(0.5f));
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(oldEnds, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(values, (std::vector<float>{15, 20, 20}));
}

TEST_F(TweenRunnerTest, InactiveHostShowsTheEndAtOnceWithoutEnding) {
  host_->gameObject().SetActive(false);
  runner_.StartTween(Recording(1.0f));
  EXPECT_EQ(values, (std::vector<float>{20}));
  Frame();
  EXPECT_EQ(ends, 0);
  EXPECT_FALSE(runner_.IsRunning());
}

TEST_F(TweenRunnerTest, WithoutAHostItWarnsAndDoesNothing) {
  TweenRunner<FloatTween> unset;
  engine::LogCapture logs;
  unset.StartTween(Recording(1.0f));
  EXPECT_EQ(logs.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(values.empty());
}

// At half time scale a 0.25 s frame counts 0.25 for the tween that ignores the scale, giving 12.5,
// and 0.125 for the other.
TEST_F(TweenRunnerTest, DestroyedHostEndsTheRoutineAndTimeScaleIsHonoured) {
  engine::Time::SetTimeScale(0.5f);
  Frame();
  runner_.StartTween(Recording(1.0f, Ease::LINEAR, true));
  TweenRunner<FloatTween> scaled(host_);
  std::vector<float> scaledValues;
  scaled.StartTween(FloatTween([&](float v) { scaledValues.push_back(v); }, 0, 1, 1, Ease::LINEAR));
  EXPECT_EQ(values, (std::vector<float>{12.5f}));
  EXPECT_EQ(scaledValues, (std::vector<float>{0.125f}));

  engine::Destroy(&host_->gameObject());
  // This fixture does not hook the scene into the frame loop, so the end-of-frame step that
  // carries out the destruction is run by hand.
  scene_.EndOfFrame();
  Frame();
  Frame();
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(ends, 0);
}

TEST(FloatTween, ValueIsEasedAndClamped) {
  float got = -1;
  FloatTween t([&](float v) { got = v; }, 0, 100, 1, Ease::OUT_BACK);
  EXPECT_TRUE(t.ValidTarget());
  t.TweenValue(0.5f);
  EXPECT_FLOAT_EQ(got, 100);  // the overshoot is cut at the target
  EXPECT_FALSE(FloatTween().ValidTarget());
}

}  // namespace
}  // namespace tiralo
