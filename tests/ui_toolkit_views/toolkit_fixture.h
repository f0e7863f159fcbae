/*
 * Gives each test a hooked scene, registered component types and a resource root pointing at the
 * fixture templates. Time, tweens, the scheduler and the resource cache are shared by the process,
 * so tear-down clears them and puts the earlier root back.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_types.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

namespace tiralo::testing {

// A scene on 20 ms frames with the templates of the fixtures folder as resources.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterUiTypes();
        RegisterUiToolkitTypes();
        previousRoot_ = engine::Resources::Root();
        engine::Resources::SetRoot(VIEWS_FIXTURES);
        engine::Resources::ClearCache();
        engine::Time::Reset();
        scene_.Hook();
        Frame();
    }
    void TearDown() override {
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        scene_.Unhook();
        engine::Time::Reset();
        engine::Resources::ClearCache();
        engine::Resources::SetRoot(previousRoot_);
    }
    void Frame() { engine::FrameLoop::Instance().RunFrame(0.02f); }
    void Wait(float seconds) {
        // The small tolerance absorbs rounding in the summed steps: 0.1 seconds gives five frames,
        // not a sixth.
        for (float t = 0; t < seconds - 1e-4f; t += 0.02f) Frame();
    }

    engine::Scene scene_;
    std::filesystem::path previousRoot_;
};

}  // namespace tiralo::testing
