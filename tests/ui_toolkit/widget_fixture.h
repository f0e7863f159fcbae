#pragma once

#include <gtest/gtest.h>

#include "engine/async/task.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"

namespace tiralo::testing {

// A scene on virtual frames; tweens and waits left over are ended between tests.
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    scene_.Hook();
    Frame();
  }
  void TearDown() override {
    engine::Tweens::KillAll();
    engine::Scheduler::Instance().Reset();
    scene_.Unhook();
    engine::Time::Reset();
  }
  void Frame(float step = 0.05f) { engine::FrameLoop::Instance().RunFrame(step); }
  void Frames(int n, float step = 0.05f) {
    for (int i = 0; i < n; ++i) Frame(step);
  }

  engine::Scene scene_;
};

}  // namespace tiralo::testing
