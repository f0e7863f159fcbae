/*
 * Turns an easing curve and a progress t into values for UI objects and into marked-up text. The
 * eased functions go through EasedProgress, whose clamp cuts off a curve that overshoots, so a
 * blend does not pass its end values. No progress is kept here: the caller supplies t for each
 * step. The text functions use CharOffsets to turn character positions into byte positions and
 * return a new string.
 */
#include "ui_toolkit/animation_functions.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "engine/render/graphic.h"
#include "engine/scene/rect_transform.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/ui/image.h"

namespace tiralo {
namespace {

// Single-byte characters only, so any index picks a whole one. The string_view leaves out the
// terminating null, which keeps it out of the random pick.
constexpr std::string_view kRandomAlphabet =
    "$%#@!*abcdefghijklmnopqrstuvwxyz1234567890?;:ABCDEFGHIJKLMNOPQRSTUVWXYZ^&";

// Byte offset of every code point of a UTF-8 text, plus the end offset.
std::vector<size_t> CharOffsets(std::string_view text) {
  std::vector<size_t> offsets;
  offsets.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx; any other byte starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) offsets.push_back(i);
  }
  // The extra end entry lets offsets[i + 1] close the last character too. A one-byte letter
  // followed by a two-byte one gives 0, 1, 3, and an empty text gives just 0, so the character
  // count is the size minus one.
  offsets.push_back(text.size());
  return offsets;
}

int Truncate(float v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

float AnimationFunctions::EasedProgress(Ease ease, float t) {
  return std::clamp(Easing::Evaluate(ease, t), 0.0f, 1.0f);
}

float AnimationFunctions::LerpFloatValue(float startValue, float endValue, Ease ease, float t) {
  // From 10 to 20 with an eased progress of 0.25 this gives 12.5.
  return startValue + (endValue - startValue) * EasedProgress(ease, t);
}

void AnimationFunctions::LerpPosition(engine::RectTransform& rectTransform, engine::Vector2 startValue,
                                      engine::Vector2 endValue, Ease ease, float t) {
  const auto p = engine::Vector2::Lerp(startValue, endValue, EasedProgress(ease, t));
  rectTransform.SetLocalPosition({p.x, p.y, 0});
}

void AnimationFunctions::LerpPosition(engine::RectTransform& rectTransform, engine::Vector3 startValue,
                                      engine::Vector3 endValue, Ease ease, float t) {
  LerpPosition(rectTransform, startValue.xy(), endValue.xy(), ease, t);
}

void AnimationFunctions::LerpAnchoredPosition(engine::RectTransform& rectTransform, engine::Vector2 startValue,
                                              engine::Vector2 endValue, Ease ease, float t) {
  rectTransform.SetAnchoredPosition(engine::Vector2::Lerp(startValue, endValue, EasedProgress(ease, t)));
}

void AnimationFunctions::LerpScale(engine::RectTransform& rectTransform, engine::Vector3 startValue,
                                   engine::Vector3 endValue, Ease ease, float t) {
  rectTransform.SetLocalScale(engine::Vector3::Lerp(startValue, endValue, EasedProgress(ease, t)));
}

void AnimationFunctions::LerpSizeDelta(engine::RectTransform& rectTransform, engine::Vector2 startValue,
                                       engine::Vector2 endValue, Ease ease, float t) {
  rectTransform.SetSizeDelta(engine::Vector2::Lerp(startValue, endValue, EasedProgress(ease, t)));
}

void AnimationFunctions::LerpAlpha(engine::CanvasGroup& canvasGroup, float startValue, float endValue, Ease ease,
                                   float t) {
  canvasGroup.alpha = LerpFloatValue(startValue, endValue, ease, t);
}

void AnimationFunctions::LerpColor(engine::Image& image, engine::Color endValue, Ease ease, float t) {
  engine::Log::Info("Lerping");
  // The blend starts from the colour the image has now, not from a stored start. At an eased
  // progress of 0.5 each call halves the remaining distance, so the pace depends on the number of
  // calls as well as on t.
  image.SetColor(LerpColor(image.color(), endValue, ease, t));
}

engine::Color AnimationFunctions::LerpColor(engine::Color startColor, engine::Color endColor, Ease ease, float t) {
  return engine::Color::Lerp(startColor, endColor, EasedProgress(ease, t));
}

std::string AnimationFunctions::ClosingTag(std::string_view tag) {
  std::string closing(tag);
  // An empty tag needs index 0, because insert throws when the position lies past the end.
  closing.insert(closing.empty() ? 0 : 1, "/");
  return closing;
}

std::string AnimationFunctions::AnimateTextWithTagByLine(std::string_view text, std::string_view tag,
                                                         Ease ease, float t) {
  const auto offsets = CharOffsets(text);
  const int n = static_cast<int>(offsets.size()) - 1;
  // Rounds down: 10 characters at an eased progress of 0.37 give 3.7 and so 3 covered characters.
  // The clamp keeps the index within the offsets table.
  const int covered = std::clamp(Truncate(n * EasedProgress(ease, t)), 0, n);
  // The closing tag goes right after the opening tag plus the covered characters; measuring
  // the tag itself keeps longer tags (e.g. "<color=red>") intact.
  std::string result(tag);
  result.append(text);
  // The position is in bytes and counts the opening tag already in front. With all n characters
  // covered, offsets[n] is the text's end and the closing tag goes last.
  result.insert(tag.size() + offsets[covered], ClosingTag(tag));
  return result;
}

std::string AnimationFunctions::AnimateTextWithTagWave(std::string_view text, std::string_view tag,
                                                       Ease ease, float t) {
  const auto offsets = CharOffsets(text);
  const int n = static_cast<int>(offsets.size()) - 1;
  // Without a character there is nothing to wrap, and the clamp below would get an upper bound of
  // -1.
  if (n == 0) return std::string(text);
  // The extra 3 steps make the wave reach the last character early and rest there: with 5
  // characters the factor is 8, so index 4 is reached at an eased progress of 0.5 and held to the
  // end.
  const int i = std::clamp(Truncate(EasedProgress(ease, t) * (n + 3)), 0, n - 1);
  std::string result;
  result.reserve(text.size() + 2 * tag.size() + 1);
  result.append(text.substr(0, offsets[i]));
  result.append(tag);
  result.append(text.substr(offsets[i], offsets[i + 1] - offsets[i]));
  result.append(ClosingTag(tag));
  result.append(text.substr(offsets[i + 1]));
  return result;
}

std::string AnimationFunctions::AnimateTextSizeWave(std::string_view text, float size, Ease ease,
                                                    float t) {
  const auto offsets = CharOffsets(text);
  const int n = static_cast<int>(offsets.size()) - 1;
  // Kept inside the text: short texts and t = 1 would otherwise insert past its end.
  const int i = std::clamp(Truncate(3 + (n - 3) * EasedProgress(ease, t)), 0, n);
  // With 10 characters i goes from 3 at the start through 6 halfway to 10 at the end. There min
  // holds afterChar at 10 as well, so the tags enclose nothing and no offset past the table is
  // read.
  const int afterChar = std::min(i + 1, n);
  const std::string open = fmt::format("<size={}>", size);
  std::string result;
  // The 7 is the length of the closing size tag.
  result.reserve(text.size() + open.size() + 7);
  result.append(text.substr(0, offsets[i]));
  result.append(open);
  result.append(text.substr(offsets[i], offsets[afterChar] - offsets[i]));
  result.append("</size>");
  result.append(text.substr(offsets[afterChar]));
  return result;
}

std::string AnimationFunctions::AnimateTextWithRandom(std::string_view text) {
  std::mt19937& rng = engine::Random::Engine();
  // Both bounds are inclusive, hence the minus one.
  std::uniform_int_distribution<size_t> pick(0, kRandomAlphabet.size() - 1);
  const size_t n = CharOffsets(text).size() - 1;
  std::string result;
  result.reserve(n);
  // Spaces and line breaks are replaced as well. Each pick advances the engine's shared generator,
  // so a call changes what its other users draw next.
  for (size_t k = 0; k < n; ++k) result.push_back(kRandomAlphabet[pick(rng)]);
  return result;
}

}  // namespace tiralo
