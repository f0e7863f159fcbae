#pragma once

#include <string>
#include <string_view>

#include "ui_toolkit/easing.h"

namespace tiralo {

// Eased interpolation helpers. Each evaluates the curve at t, clamps the result to 0..1 and
// interpolates linearly. Text helpers count characters (code points), not bytes, so markup
// never lands inside a multi-byte character.
class AnimationFunctions {
 public:
  static float LerpFloatValue(float startValue, float endValue, Ease ease, float t);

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
