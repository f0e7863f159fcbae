/*
 * Checks the easing curves in two ways: against a table of sample points, and by properties that
 * hold for a whole group of curves. Evaluate selects a curve by its enum value, and results may
 * leave the 0 to 1 range. The property tests cover the end points, the snap to exactly 1 near the
 * end, the Bezier curves and the fallback for unknown values.
 */
#include "ui_toolkit/easing.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tiralo {
namespace {

// One point on one curve. Curves made of pieces have samples in different pieces: OUT_BOUNCE at
// 0.2, 0.5, 0.8 and 0.95 meets each of its four arcs, the first being 7.5625 * 0.2² = 0.3025.
// IN_OUT_CUBIC gives 4 * 0.25³ = 0.0625 in its first half and 1 - 0.5³ / 2 = 0.9375 in its second.
struct Sample {
  Ease ease;
  float t;
  double expected;
};

// Reference values worked out by hand from the customary easing equations.
const Sample kSamples[] = {
    {Ease::LINEAR, 0.3f, 0.3},
    {Ease::STANDARD, 0.25f, 0.15625},
    {Ease::STANDARD, 0.5f, 0.5},
    {Ease::OUT_40_IN_0, 0.25f, 0.15625},
    {Ease::OUT_0_IN_80, 0.75f, 0.84375},
    {Ease::IN_SINE, 0.5f, 1.0 - std::cos(M_PI / 4)},
    {Ease::OUT_SINE, 0.5f, std::sin(M_PI / 4)},
    {Ease::IN_OUT_SINE, 0.25f, (1.0 - std::cos(M_PI / 4)) / 2},
    {Ease::IN_CUBIC, 0.5f, 0.125},
    {Ease::OUT_CUBIC, 0.5f, 0.875},
    {Ease::IN_OUT_CUBIC, 0.25f, 0.0625},
    {Ease::IN_OUT_CUBIC, 0.75f, 0.9375},
    {Ease::IN_QUINT, 0.5f, 0.03125},
    {Ease::OUT_QUINT, 0.5f, 0.96875},
    {Ease::IN_OUT_QUINT, 0.25f, 0.015625},
    {Ease::IN_OUT_QUINT, 0.75f, 0.984375},
    {Ease::IN_CIRC, 0.6f, 0.2},
    {Ease::OUT_CIRC, 0.4f, 0.8},
    {Ease::IN_OUT_CIRC, 0.25f, (1.0 - std::sqrt(0.75)) / 2},
    {Ease::IN_OUT_CIRC, 0.75f, (1.0 + std::sqrt(0.75)) / 2},
    {Ease::IN_QUAD, 0.5f, 0.25},
    {Ease::OUT_QUAD, 0.5f, 0.75},
    {Ease::IN_OUT_QUAD, 0.25f, 0.125},
    {Ease::IN_OUT_QUAD, 0.75f, 0.875},
    {Ease::IN_QUART, 0.5f, 0.0625},
    {Ease::OUT_QUART, 0.5f, 0.9375},
    {Ease::IN_OUT_QUART, 0.25f, 0.03125},
    {Ease::IN_OUT_QUART, 0.75f, 0.96875},
    {Ease::IN_EXPO, 0.0f, 0.0},
    {Ease::IN_EXPO, 0.5f, 0.03125},
    {Ease::OUT_EXPO, 0.5f, 0.96875},
    {Ease::OUT_EXPO, 0.98f, 1.0 - std::pow(2.0, -9.8)},
    {Ease::OUT_EXPO, 0.995f, 1.0},
    {Ease::OUT_EXPO, 1.005f, 1.0},
    {Ease::IN_OUT_EXPO, 0.25f, 0.015625},
    {Ease::IN_OUT_EXPO, 0.75f, 0.984375},
    {Ease::IN_OUT_EXPO, 0.991f, 1.0},
    {Ease::IN_BACK, 0.5f, -0.0876975},
    {Ease::OUT_BACK, 0.5f, 1.0876975},
    {Ease::IN_OUT_BACK, 0.25f, -0.0996818},
    {Ease::IN_OUT_BACK, 0.5f, 0.5},
    {Ease::IN_ELASTIC, 0.5f, -0.015625},
    {Ease::IN_ELASTIC, 0.995f, 1.0},
    {Ease::OUT_ELASTIC, 0.5f, 1.015625},
    {Ease::OUT_ELASTIC, 0.0f, 0.0},
    {Ease::IN_OUT_ELASTIC, 0.5f, 0.5},
    {Ease::IN_OUT_ELASTIC, 0.995f, 1.0},
    {Ease::OUT_BOUNCE, 0.2f, 0.3025},
    {Ease::OUT_BOUNCE, 0.5f, 0.765625},
    {Ease::OUT_BOUNCE, 0.8f, 0.94},
    {Ease::OUT_BOUNCE, 0.95f, 0.98453125},
    {Ease::IN_BOUNCE, 0.0f, 0.0},
    {Ease::IN_BOUNCE, 0.5f, 0.234375},
    {Ease::IN_OUT_BOUNCE, 0.25f, 0.1171875},
    {Ease::IN_OUT_BOUNCE, 0.75f, 0.8828125},
};

TEST(Easing, MatchesReferenceValues) {
  for (const auto& s : kSamples) {
    // The tolerance covers float arithmetic and the expected values that are written with seven
    // decimals, such as those of the back curves.
    EXPECT_NEAR(Easing::Evaluate(s.ease, s.t), s.expected, 2e-6)
        << "ease " << static_cast<int>(s.ease) << " at t=" << s.t;
  }
}

// The loop casts 0 to kEaseCount - 1, so enum values must stay contiguous from 0, and a new curve
// is covered here without a change. Some curves need special cases to pass: the plain formula of
// IN_EXPO gives 2^-10, about 0.00098, at t = 0.
TEST(Easing, EveryCurveRunsFromZeroToOne) {
  ASSERT_EQ(Easing::EaseFunctions().size(), static_cast<size_t>(kEaseCount));
  for (int i = 0; i < kEaseCount; ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_NEAR(Easing::Evaluate(ease, 0.0f), 0.0f, 1e-5) << i;
    EXPECT_NEAR(Easing::Evaluate(ease, 1.0f), 1.0f, 1e-5) << i;
  }
}

TEST(Easing, SnapToOneOnlyInsideTolerance) {
  // Exactly 1 strictly inside (0.99, 1.01); the ordinary formula just outside.
  for (Ease e : {Ease::OUT_EXPO, Ease::IN_OUT_EXPO, Ease::IN_ELASTIC, Ease::OUT_ELASTIC,
                 Ease::IN_OUT_ELASTIC}) {
    // The comparison is exact on purpose: the ordinary OUT_EXPO formula gives about 0.99895 here,
    // which a loose tolerance could accept.
    EXPECT_EQ(Easing::Evaluate(e, 0.9901f), 1.0f) << static_cast<int>(e);
    EXPECT_EQ(Easing::Evaluate(e, 1.0099f), 1.0f) << static_cast<int>(e);
  }
  EXPECT_NE(Easing::Evaluate(Ease::OUT_EXPO, 0.985f), 1.0f);
  // Without a special case the curve is not clamped.
  EXPECT_GT(Easing::Evaluate(Ease::IN_QUAD, 1.5f), 2.0f);
}

// t goes straight in as the curve parameter and no x is solved for, so three curves with different
// x controls share 3t² - 2t³. At 0.25 that is 0.15625. The range extends beyond 0 and 1 to show
// that the formula also holds there.
TEST(Easing, BezierCurvesIgnoreTheirXControls) {
  for (float t = -0.25f; t <= 1.25f; t += 0.05f) {
    const float s = Easing::Evaluate(Ease::STANDARD, t);
    EXPECT_FLOAT_EQ(Easing::Evaluate(Ease::OUT_40_IN_0, t), s);
    EXPECT_FLOAT_EQ(Easing::Evaluate(Ease::OUT_0_IN_80, t), s);
    EXPECT_NEAR(s, 3 * t * t - 2 * t * t * t, 1e-5);
  }
}

// Calls the curve directly instead of through Evaluate. The last arc gives 7.5625 * (1 - 2.625 /
// 2.75)² + 0.984375 = 1.
TEST(Easing, OutBounceEndsAtOne) { EXPECT_NEAR(Easing::EaseOutBounce(1.0f), 1.0f, 1e-6); }

TEST(Easing, UnknownValueFallsBackToLinear) {
  EXPECT_EQ(Easing::Evaluate(static_cast<Ease>(99), 0.3f), 0.3f);
}

}  // namespace
}  // namespace tiralo
