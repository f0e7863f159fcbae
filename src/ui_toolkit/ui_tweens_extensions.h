#pragma once
// Fades of whole buttons and moves of elements onto others, on the engine's tweens (default
// curve). Fades of one button are serialized: a new fade first completes the running one.
#include <functional>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/tween/tween.h"

namespace engine {
class Button;
class Graphic;
class RectTransform;
}  // namespace engine

namespace tiralo {

class UITweensExtensions {
 public:
  struct RunningFade {
    engine::Handle<engine::Button> button;
    engine::Tween tween;
  };

  // Shows a hidden button and fades its images and first text in; interactive at the end.
  static void FadeIn(engine::Button& button, float duration);
  // Makes a shown button non-interactive, fades it out, calls cb, then hides it.
  static void FadeOut(engine::Button& button, float duration, std::function<void()> cb = {});

  static engine::Tween TweenToRectTransform(engine::RectTransform& transform,
                                            engine::RectTransform& rectTransformToTweenTo, float movementTime,
                                            std::function<void()> callback = {});
  static void TweenToRectTransform(engine::Button& button, engine::RectTransform& rectTransformToTweenTo,
                                   float movementTime);

  // The fades now running.
  static std::vector<RunningFade>& Sequences();

 private:
  static void CompleteRunning(engine::Button& button);
};

// Fades of a single image or text; other graphics are ignored.
class UIElementFade {
 public:
  static void FadeIn(engine::Graphic* element, float duration, std::function<void()> userCallback = {});
  static void FadeOut(engine::Graphic* element, float duration, std::function<void()> userCallback = {});
  static void SetAlpha(engine::Graphic* element, float newAlpha);

 private:
  static void FadeTo(engine::Graphic* element, float alpha, float duration, std::function<void()> userCallback);
};

}  // namespace tiralo
