#pragma once
// One frame of a test scene that is not hooked into the frame loop, its phases in the loop's
// order: timed routines, updates, tweens, late updates, layout, end of frame.
#include "engine/async/task.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/layout.h"

namespace kelvara::testing {

inline void StepFrame(engine::Scene& scene, float dt) {
    engine::Time::Advance(dt);
    engine::Scheduler::Instance().Tick();
    scene.Update();
    engine::Tweens::Update(dt, dt);
    scene.LateUpdate();
    engine::LayoutSystem::Run(scene);
    scene.EndOfFrame();
}

}  // namespace kelvara::testing
