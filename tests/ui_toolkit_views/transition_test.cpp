/*
 * Runs screen transitions on a child of a master canvas and checks their length, opacity, scale
 * and position in 10 ms frames. A test starts a transition, which returns a task, and Run then
 * steps the frame loop until that task completes. Several tests look at the screen before the
 * first frame, so the starting pose must be applied during the call itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/screen_transition_controller.h"

namespace tiralo {
namespace {

using State = ScreenTransitionController::TransitionState;
using Type = ScreenTransitionController::TransitionType;
using Side = ScreenTransitionController::Side;

class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        scene_.Hook();
        auto* canvas = scene_.CreateObject("MasterCanvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<MasterCanvas>();
        screen_ = engine::SceneObject::Create("Screen", canvas);
        transition_ = screen_->AddComponent<ScreenTransitionController>();
        Frame();
    }
    void TearDown() override {
        // Tweens and the scheduler outlive a single test, so unfinished work is dropped here
        // before the scene is unhooked.
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        scene_.Unhook();
        engine::Time::Reset();
    }
    void Frame() { engine::FrameLoop::Instance().RunFrame(0.01f); }
    float Alpha() { return transition_->canvasGroup().alpha; }
    float Scale() { return screen_->transform().localScale().x; }

    // Frames until the task completes, with the opacity seen after each.
    int Run(engine::Task<> task, std::vector<float>* alphas = nullptr) {
        int frames = 0;
        // The cap of 200 frames, two seconds of engine time, stops a task that never completes
        // from hanging the test; a timing check then fails on the returned 200.
        while (!task.IsCompleted() && frames < 200) {
            Frame();
            ++frames;
            if (alphas) alphas->push_back(Alpha());
        }
        return frames;
    }

    engine::Scene scene_;
    engine::SceneObject* screen_ = nullptr;
    ScreenTransitionController* transition_ = nullptr;
};

struct TimingCase {
    Type type;
    State state;
    int frames;  // 10 ms frames until the task completes
};

class TransitionTimingTest : public TransitionTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TransitionTimingTest, EndsAfterItsDuration) {
    transition_->transitionType = GetParam().type;
    // Hiding starts from full opacity, so that a fade has something to remove.
    if (GetParam().state == State::HIDE) transition_->canvasGroup().alpha = 1;
    // The tolerance works both ways: an expected 18 accepts 17, 18 or 19 frames.
    int frames = Run(transition_->DoTransition(GetParam().state));
    // The runner completes one frame after its last step; allow one frame of rounding.
    EXPECT_NEAR(frames, GetParam().frames, 1);
}

INSTANTIATE_TEST_SUITE_P(Durations, TransitionTimingTest,
                         ::testing::Values(TimingCase{Type::FADE_THROUGH, State::SHOW, 31},
                                           TimingCase{Type::FADE_THROUGH, State::HIDE, 10},
                                           TimingCase{Type::FADE, State::SHOW, 18},
                                           TimingCase{Type::FADE, State::HIDE, 14},
                                           TimingCase{Type::MOVE, State::SHOW, 36},
                                           TimingCase{Type::MOVE, State::HIDE, 36}));

TEST_F(TransitionTest, FadeThroughShowKeepsItsOpacityDuringTheDelayThenGrowsIn) {
    // The transition type is left at the component's default; starting at zero makes any early
    // change in opacity visible.
    transition_->canvasGroup().alpha = 0;
    std::vector<float> alphas;
    auto task = transition_->DoTransition(State::SHOW);
    // Eight frames are 80 ms, which must fall wholly within the delay. The scale is still 1
    // afterwards, so the shrink that precedes the growth must not be applied early either.
    for (int i = 0; i < 8; ++i) {
        Frame();
        alphas.push_back(Alpha());
    }
    for (float a : alphas) EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);  // untouched before the delay ends
    Run(std::move(task));
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
}

TEST_F(TransitionTest, FadeShowStartsSmallAndTransparent) {
    transition_->transitionType = Type::FADE;
    auto task = transition_->DoTransition(State::SHOW);
    // Read before any frame has run: the expected value reduces to 0.8, and the tolerance leaves
    // room for a small first step.
    EXPECT_NEAR(Scale(), 0.8f + 0.2f * 0.0f, 0.05f);
    EXPECT_LT(Alpha(), 0.1f);
    Run(std::move(task));
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
}

TEST_F(TransitionTest, MoveComesFromTheStartSideAndLeavesToTheEndSide) {
    transition_->transitionType = Type::MOVE;
    // Each side lies one full screen away, 1080 across or 1920 up or down, with y pointing up.
    EXPECT_EQ(transition_->PositionOfSide(Side::LEFT), engine::Vector2(-1080, 0));
    EXPECT_EQ(transition_->PositionOfSide(Side::TOP), engine::Vector2(0, 1920));
    EXPECT_EQ(transition_->PositionOfSide(Side::BOTTOM), engine::Vector2(0, -1920));
    auto show = transition_->DoTransition(State::SHOW);
    // The screen must jump to its starting side during the call; the bound of 900 allows for a
    // little progress from 1080.
    EXPECT_GT(screen_->transform().localPosition().x, 900);  // from the right
    Run(std::move(show));
    EXPECT_FLOAT_EQ(screen_->transform().localPosition().x, 0);
    Run(transition_->DoTransition(State::HIDE));
    EXPECT_FLOAT_EQ(screen_->transform().localPosition().x, -1080);
}

TEST_F(TransitionTest, UnknownTypeIsAnError) {
    transition_->transitionType = static_cast<Type>(9);
    try {
        // The error must come out of the call itself, not be stored in the returned task, since
        // that task is discarded.
        transition_->DoTransition(State::SHOW);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "transitionType");
    }
}

TEST_F(TransitionTest, CallbackRunsAtTheEndAndADestroyedScreenStopsItsFade) {
    int called = 0;
    transition_->transitionType = Type::FADE;
    Run(transition_->DoTransition(State::HIDE, [&] { ++called; }));
    EXPECT_EQ(called, 1);

    auto task = transition_->DoTransition(State::SHOW, [&] { ++called; });
    // The screen is destroyed with its fade under way. Thirty frames are 300 ms, well past the 18
    // or so that a FADE show takes, so a surviving fade would have raised the count to 2. The task
    // must end as faulted, and neither screen_ nor transition_ may be used from here on.
    engine::Destroy(screen_);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(called, 1);
}

}  // namespace
}  // namespace tiralo
