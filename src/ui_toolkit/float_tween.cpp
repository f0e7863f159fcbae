/*
 * Builds a float tween from its settings and turns progress into an interpolated value for the
 * update listeners.
 */
#include "ui_toolkit/float_tween.h"

namespace tiralo {

FloatTween::FloatTween(std::function<void(float)> onUpdate, float startValue, float targetValue, float duration,
                       Ease easing, std::function<void()> callback, bool ignoreTimeScale)
    : _startValue(startValue),
      _targetValue(targetValue),
      _duration(duration),
      _easing(easing),
      _ignoreTimeScale(ignoreTimeScale) {
  if (onUpdate) _onUpdate.Add(std::move(onUpdate));
  if (callback) _onEnd.Add(std::move(callback));
}

void FloatTween::TweenValue(float p) const {
  if (!ValidTarget()) return;
  // The clamp flattens curves that overshoot: IN_BACK at 0.42 eases to about -0.1, which is
  // reported as the start value.
  const float e = std::clamp(Easing::Evaluate(_easing, p), 0.0f, 1.0f);
  _onUpdate.Invoke(_startValue + (_targetValue - _startValue) * e);
}

}  // namespace tiralo
