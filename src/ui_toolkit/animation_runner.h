#pragma once

#include <functional>

#include "engine/async/task.h"

namespace tiralo {

// Turns a duration into per-frame progress 0..1 (not eased: callers apply a curve).
class AnimationRunner {
 public:
  // onUpdate(0) and the first step run in the calling frame; onComplete runs one frame after
  // onUpdate(1). A cancelled token ends the run with OperationCanceled at its next frame wait.
  static engine::Task<> Run(std::function<void(float)> onUpdate, float durationInSeconds, float delay = 0,
                            std::function<void()> onComplete = {},
                            engine::CancellationToken cancellation = {});
};

}  // namespace tiralo
