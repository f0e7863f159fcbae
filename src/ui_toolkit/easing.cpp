/*
 * Turns progress t into eased progress through one table that maps each Ease value to a plain
 * function. Evaluate looks the curve up and calls it; the three bounce curves all go through
 * EaseOutBounce. The formulas here give about 0 at t = 0 and about 1 at t = 1, but the back and
 * elastic ones leave that range in between. Evaluate does not limit the result, so a caller that
 * needs 0..1 must clamp it, as FloatTween::TweenValue does.
 */
#include "ui_toolkit/easing.h"

#include <cmath>

#include "ui_toolkit/beziers.h"

namespace tiralo {
namespace {

constexpr float kPi = 3.14159265358979f;
// The back constants depend on each other: kBackPlusOne is kBack + 1, kBackInOut is kBack * 1.525,
// and the next two are kBackInOut + 1 and twice that sum. Changing one alone moves the end points:
// InBack(1) is kBackPlusOne - kBack, which must stay 1.
constexpr float kBack = 1.70158f;
constexpr float kBackPlusOne = 2.70158f;
constexpr float kBackInOut = 2.5949094f;
constexpr float kBackInOutPlusOne = 3.5949094f;
constexpr float kBackInOutTwice = 7.189819f;
constexpr float kElastic = 2.0943952f;
constexpr float kElasticInOut = 1.3962635f;

// The curves that snap to 1 use this tolerance; their zero test is exact.
bool NearOne(float t) { return std::fabs(t - 1.0f) < 0.01f; }

float Pow2(float x) { return std::pow(2.0f, x); }

// The three named Bezier curves take the y of the curve at parameter t.
// Only y matters: the curve is sampled at parameter t, not solved for x = t.
float BezierY(float /*x0*/, float y0, float /*x1*/, float y1, float t) {
  return Beziers::BezierCurve(t, 0.0f, y0, y1, 1.0f);
}

float Linear(float t) { return t; }
float Standard(float t) { return BezierY(0.4f, 0.0f, 0.2f, 1.0f, t); }
float Out40In0(float t) { return BezierY(0.4f, 0.0f, 1.0f, 1.0f, t); }
float Out0In80(float t) { return BezierY(0.0f, 0.0f, 0.2f, 1.0f, t); }

float InSine(float t) { return 1.0f - std::cos(t * kPi / 2.0f); }
float OutSine(float t) { return std::sin(t * kPi / 2.0f); }
float InOutSine(float t) { return -(std::cos(kPi * t) - 1.0f) / 2.0f; }

float InCubic(float t) { return t * t * t; }
float OutCubic(float t) { return 1.0f - std::pow(1.0f - t, 3.0f); }
// Both halves must meet at t = 0.5: the left gives 4 * 0.125 = 0.5 and the right 1 - 1 / 2 = 0.5.
// Moving the split would need new factors, here and in the other in-out curves.
float InOutCubic(float t) {
  return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(2.0f - 2.0f * t, 3.0f) / 2.0f;
}

float InQuint(float t) { return std::pow(t, 5.0f); }
float OutQuint(float t) { return 1.0f - std::pow(1.0f - t, 5.0f); }
float InOutQuint(float t) {
  return t < 0.5f ? 16.0f * std::pow(t, 5.0f) : 1.0f - std::pow(2.0f - 2.0f * t, 5.0f) / 2.0f;
}

// The value under the root is negative once t passes 1, so InCirc(1.1) is NaN and not a little
// over 1.
float InCirc(float t) { return 1.0f - std::sqrt(1.0f - t * t); }
float OutCirc(float t) { return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f)); }
float InOutCirc(float t) {
  return t < 0.5f ? (1.0f - std::sqrt(1.0f - (2.0f * t) * (2.0f * t))) / 2.0f
                  : (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f) / 2.0f;
}

float InQuad(float t) { return t * t; }
float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }
float InOutQuad(float t) {
  return t < 0.5f ? 2.0f * t * t : 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) / 2.0f;
}

float InQuart(float t) { return std::pow(t, 4.0f); }
float OutQuart(float t) { return 1.0f - std::pow(1.0f - t, 4.0f); }
float InOutQuart(float t) {
  return t < 0.5f ? 8.0f * std::pow(t, 4.0f) : 1.0f - std::pow(2.0f - 2.0f * t, 4.0f) / 2.0f;
}

float InExpo(float t) { return t == 0.0f ? 0.0f : Pow2(10.0f * t - 10.0f); }
// The formula alone reaches only 1 - 1/1024 at t = 1; the snap makes the end exact.
float OutExpo(float t) { return NearOne(t) ? 1.0f : 1.0f - Pow2(-10.0f * t); }
float InOutExpo(float t) {
  if (t == 0.0f) return 0.0f;
  if (NearOne(t)) return 1.0f;
  return t < 0.5f ? Pow2(20.0f * t - 10.0f) / 2.0f : (2.0f - Pow2(10.0f - 20.0f * t)) / 2.0f;
}

// Dips below 0 before it rises, to about -0.1 near t = 0.42.
float InBack(float t) { return kBackPlusOne * t * t * t - kBack * t * t; }
float OutBack(float t) {
  const float u = t - 1.0f;
  return 1.0f + kBackPlusOne * u * u * u + kBack * u * u;
}
float InOutBack(float t) {
  if (t < 0.5f) return (2.0f * t) * (2.0f * t) * (kBackInOutTwice * t - kBackInOut) / 2.0f;
  const float u = 2.0f * t - 2.0f;
  return (u * u * (kBackInOutPlusOne * u + kBackInOut) + 2.0f) / 2.0f;
}

// The snap shows more here than in the other curves: just below t = 0.99 the formula gives about
// 0.91, and the next step is 1.
float InElastic(float t) {
  if (t == 0.0f) return 0.0f;
  if (NearOne(t)) return 1.0f;
  return -Pow2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElastic);
}
float OutElastic(float t) {
  if (t == 0.0f) return 0.0f;
  if (NearOne(t)) return 1.0f;
  return Pow2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kElastic) + 1.0f;
}
float InOutElastic(float t) {
  if (t == 0.0f) return 0.0f;
  if (NearOne(t)) return 1.0f;
  const float s = std::sin((20.0f * t - 11.125f) * kElasticInOut);
  return t < 0.5f ? -Pow2(20.0f * t - 10.0f) * s / 2.0f : Pow2(10.0f - 20.0f * t) * s / 2.0f + 1.0f;
}

float InBounce(float t) { return 1.0f - Easing::EaseOutBounce(1.0f - t); }
float OutBounce(float t) { return Easing::EaseOutBounce(t); }
// Two half-size bounces joined at 0.5. For t = 0.25 the result is (1 - EaseOutBounce(0.5)) / 2 =
// (1 - 0.765625) / 2, about 0.117.
float InOutBounce(float t) {
  return t < 0.5f ? (1.0f - Easing::EaseOutBounce(1.0f - 2.0f * t)) / 2.0f
                  : (1.0f + Easing::EaseOutBounce(2.0f * t - 1.0f)) / 2.0f;
}

// A new Ease value needs an entry here; without one Evaluate returns t unchanged and reports
// nothing.
std::unordered_map<Ease, Easing::EaseFunction> BuildTable() {
  return {
      {Ease::LINEAR, Linear},         {Ease::STANDARD, Standard},
      {Ease::OUT_40_IN_0, Out40In0},  {Ease::OUT_0_IN_80, Out0In80},
      {Ease::IN_SINE, InSine},        {Ease::OUT_SINE, OutSine},
      {Ease::IN_OUT_SINE, InOutSine}, {Ease::IN_CUBIC, InCubic},
      {Ease::OUT_CUBIC, OutCubic},    {Ease::IN_OUT_CUBIC, InOutCubic},
      {Ease::IN_QUINT, InQuint},      {Ease::OUT_QUINT, OutQuint},
      {Ease::IN_OUT_QUINT, InOutQuint}, {Ease::IN_CIRC, InCirc},
      {Ease::OUT_CIRC, OutCirc},      {Ease::IN_OUT_CIRC, InOutCirc},
      {Ease::IN_QUAD, InQuad},        {Ease::OUT_QUAD, OutQuad},
      {Ease::IN_OUT_QUAD, InOutQuad}, {Ease::IN_QUART, InQuart},
      {Ease::OUT_QUART, OutQuart},    {Ease::IN_OUT_QUART, InOutQuart},
      {Ease::IN_EXPO, InExpo},        {Ease::OUT_EXPO, OutExpo},
      {Ease::IN_OUT_EXPO, InOutExpo}, {Ease::IN_BACK, InBack},
      {Ease::OUT_BACK, OutBack},      {Ease::IN_OUT_BACK, InOutBack},
      {Ease::IN_ELASTIC, InElastic},  {Ease::OUT_ELASTIC, OutElastic},
      {Ease::IN_OUT_ELASTIC, InOutElastic}, {Ease::IN_BOUNCE, InBounce},
      {Ease::OUT_BOUNCE, OutBounce},  {Ease::IN_OUT_BOUNCE, InOutBounce},
  };
}

}  // namespace

const std::unordered_map<Ease, Easing::EaseFunction>& Easing::EaseFunctions() {
  static const std::unordered_map<Ease, EaseFunction> table = BuildTable();
  return table;
}

float Easing::Evaluate(Ease ease, float t) {
  const auto& table = EaseFunctions();
  const auto it = table.find(ease);
  // A value outside the enumeration (e.g. a bad asset number) runs linearly instead of crashing.
  return it == table.end() ? t : it->second(t);
}

// Four pieces of one parabola, each shifted and lifted. The thresholds are 4/11, 8/11 and 10/11
// and n is (11/4)^2, so neighbouring pieces meet at 1: at 4/11 the second gives 7.5625 * (2/11)^2
// + 0.75 = 0.25 + 0.75.
float Easing::EaseOutBounce(float t) {
  constexpr float n = 7.5625f;
  if (t < 0.36363637f) return n * t * t;
  if (t < 0.72727275f) {
    t -= 0.54545456f;
    return n * t * t + 0.75f;
  }
  if (t < 0.90909094f) {
    t -= 0.8181818f;
    return n * t * t + 0.9375f;
  }
  t -= 0.95454544f;
  return n * t * t + 0.984375f;
}

}  // namespace tiralo
