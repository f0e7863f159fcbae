#pragma once

#include <string>
#include <string_view>

#include "engine/scene/math.h"
#include "ui_toolkit/easing.h"

namespace engine {
class CanvasGroup;
class Image;
class RectTransform;
}  // namespace engine

namespace tiralo {

// Eased interpolation helpers. Each evaluates the curve at t, clamps the result to 0..1 and
// interpolates linearly. Text helpers count characters (code points), not bytes, so markup
// never lands inside a multi-byte character.
class AnimationFunctions {
 public:
  // Local position (x, y, 0); the 3-component form ignores z.
  static void LerpPosition(engine::RectTransform& rectTransform, engine::Vector2 startValue,
                           engine::Vector2 endValue, Ease ease, float t);
  static void LerpPosition(engine::RectTransform& rectTransform, engine::Vector3 startValue,
                           engine::Vector3 endValue, Ease ease, float t);
  static void LerpAnchoredPosition(engine::RectTransform& rectTransform, engine::Vector2 startValue,
                                   engine::Vector2 endValue, Ease ease, float t);
  static void LerpScale(engine::RectTransform& rectTransform, engine::Vector3 startValue, engine::Vector3 endValue,
                        Ease ease, float t);
  static void LerpSizeDelta(engine::RectTransform& rectTransform, engine::Vector2 startValue,
                            engine::Vector2 endValue, Ease ease, float t);
  static void LerpAlpha(engine::CanvasGroup& canvasGroup, float startValue, float endValue, Ease ease, float t);
  static float LerpFloatValue(float startValue, float endValue, Ease ease, float t);
  // From the image's current colour toward endValue (so repeated calls converge).
  static void LerpColor(engine::Image& image, engine::Color endValue, Ease ease, float t);
  static engine::Color LerpColor(engine::Color startColor, engine::Color endColor, Ease ease, float t);

  // The tag covers the first truncate(n*e) characters.
  static std::string AnimateTextWithTagByLine(std::string_view text, std::string_view tag, Ease ease,
                                              float t);
  // One character, moving along the text, wrapped in the tag.
  static std::string AnimateTextWithTagWave(std::string_view text, std::string_view tag, Ease ease,
                                            float t);
  // One character, moving along the text, shown at `size`.
  static std::string AnimateTextSizeWave(std::string_view text, float size, Ease ease, float t);
  // Every character replaced by a random one of a fixed alphabet.
  static std::string AnimateTextWithRandom(std::string_view text);

  // The closing form of an opening tag: "/" after its first character ("<s>" -> "</s>").
  static std::string ClosingTag(std::string_view tag);

  static float EasedProgress(Ease ease, float t);
};

}  // namespace tiralo
