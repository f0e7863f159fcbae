#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace tiralo {

// Numeric values are stable: screens and assets store curves by number.
enum class Ease : std::int32_t {
  LINEAR = 0,
  STANDARD = 1,
  OUT_40_IN_0 = 2,
  OUT_0_IN_80 = 3,
  IN_SINE = 4,
  OUT_SINE = 5,
  IN_OUT_SINE = 6,
  IN_CUBIC = 7,
  OUT_CUBIC = 8,
  IN_OUT_CUBIC = 9,
  IN_QUINT = 10,
  OUT_QUINT = 11,
  IN_OUT_QUINT = 12,
  IN_CIRC = 13,
  OUT_CIRC = 14,
  IN_OUT_CIRC = 15,
  IN_QUAD = 16,
  OUT_QUAD = 17,
  IN_OUT_QUAD = 18,
  IN_QUART = 19,
  OUT_QUART = 20,
  IN_OUT_QUART = 21,
  IN_EXPO = 22,
  OUT_EXPO = 23,
  IN_OUT_EXPO = 24,
  IN_BACK = 25,
  OUT_BACK = 26,
  IN_OUT_BACK = 27,
  IN_ELASTIC = 28,
  OUT_ELASTIC = 29,
  IN_OUT_ELASTIC = 30,
  IN_BOUNCE = 31,
  OUT_BOUNCE = 32,
  IN_OUT_BOUNCE = 33,
};

inline constexpr int kEaseCount = 34;

class Easing {
 public:
  using EaseFunction = float (*)(float);

  // Every curve, built once on first use. t is not clamped.
  static const std::unordered_map<Ease, EaseFunction>& EaseFunctions();

  static float Evaluate(Ease ease, float t);
  static float EaseOutBounce(float t);
};

}  // namespace tiralo
