#pragma once
// A float tween on a toolkit curve, run frame by frame on a host component.
#include <algorithm>
#include <functional>
#include <memory>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/services/event.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "ui_toolkit/easing.h"

namespace tiralo {

struct FloatTween {
  engine::Event<float> _onUpdate;
  engine::Event<> _onEnd;
  float _startValue = 0;
  float _targetValue = 0;
  float _duration = 0;
  Ease _easing = Ease::LINEAR;
  bool _ignoreTimeScale = false;

  FloatTween() = default;
  FloatTween(std::function<void(float)> onUpdate, float startValue, float targetValue, float duration, Ease easing,
             std::function<void()> callback = {}, bool ignoreTimeScale = false);

  // Reports start + (target - start) * eased(p), the eased value clamped to 0..1.
  void TweenValue(float p) const;
  bool ValidTarget() const { return _onUpdate.Count() > 0; }
};

// Runs at most one tween at a time; starting another stops the running one, which then
// never raises its end event.
template <class T>
class TweenRunner {
 public:
  explicit TweenRunner(engine::Component* host = nullptr) : host_(host) {}

  void StartTween(T info) {
    if (!host_) {
      engine::Log::Warning("TweenRunner: no host component to run the tween on (the runner was not set up)");
      return;
    }
    StopTween();
    if (!host_->gameObject().activeInHierarchy()) {
      info.TweenValue(1.0f);  // nothing runs on an inactive host: show the end at once
      return;
    }
    running_ = std::make_shared<Run>();
    Routine(std::move(info), host_, running_).Forget();
  }

  void StopTween() {
    if (running_) {
      running_->cancel.Cancel();
      running_->isRunning = false;
      running_.reset();
    }
  }

  bool IsRunning() const { return running_ && running_->isRunning; }

 private:
  struct Run {
    engine::CancellationSource cancel;
    bool isRunning = false;
  };

  static engine::Task<> Routine(T info, engine::Handle<engine::Component> host, std::shared_ptr<Run> run) {
    run->isRunning = true;
    if (!info.ValidTarget()) {
      run->isRunning = false;
      co_return;
    }
    float elapsed = 0;
    while (elapsed < info._duration) {
      elapsed += info._ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
      info.TweenValue(std::clamp(elapsed / info._duration, 0.0f, 1.0f));
      co_await engine::NextFrame(run->cancel.Token());
      if (!host) {  // the host is gone: its routines end with it
        run->isRunning = false;
        co_return;
      }
    }
    info.TweenValue(1.0f);
    run->isRunning = false;
    info._onEnd();
  }

  engine::Handle<engine::Component> host_;
  std::shared_ptr<Run> running_;
};

}  // namespace tiralo
