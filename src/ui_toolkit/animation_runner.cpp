#include "ui_toolkit/animation_runner.h"

#include <algorithm>

#include "engine/time/time.h"

namespace tiralo {

engine::Task<> AnimationRunner::Run(std::function<void(float)> onUpdate, float durationInSeconds, float delay,
                                    std::function<void()> onComplete, engine::CancellationToken cancellation) {
  float elapsed = 0;
  while (elapsed < delay) {
    elapsed += engine::Time::deltaTime();
    co_await engine::NextFrame(cancellation);
  }

  float t = 0;
  if (onUpdate) onUpdate(0);
  while (t < 1) {
    // A zero (or negative) duration finishes in the first step instead of dividing by zero.
    t = durationInSeconds > 0 ? std::clamp(t + engine::Time::deltaTime() / durationInSeconds, 0.0f, 1.0f) : 1.0f;
    if (onUpdate) onUpdate(t);
    co_await engine::NextFrame(cancellation);
  }
  if (onComplete) onComplete();
}

}  // namespace tiralo
