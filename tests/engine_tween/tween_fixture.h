#pragma once

#include <gtest/gtest.h>

#include "engine/async/task.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"

namespace engine::testing {

// Virtual frames of a fixed step; tweens and tasks left over are ended between tests.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Time::SetTimeScale(1);
    }
    void TearDown() override {
        Tweens::KillAll();
        Scheduler::Instance().Reset();
        Time::SetTimeScale(1);
        Time::Reset();
    }
    static void Frame(float step = 0.25f) { FrameLoop::Instance().RunFrame(step); }
    static void Frames(int n, float step = 0.25f) {
        for (int i = 0; i < n; ++i) Frame(step);
    }
};

}  // namespace engine::testing
