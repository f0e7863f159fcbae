/*
 * Evaluates Bezier curves in two ways, as a polynomial and by nested linear interpolation. For t
 * in 0..1 both cubic forms give the same point up to rounding; outside it the polynomial runs on,
 * while the nested form stays at the end points because its Lerp clamps t. CubicBezier holds the
 * two inner control points of a curve from (0, 0) to (1, 1).
 */
#pragma once

#include <algorithm>

#include "engine/scene/math.h"

namespace tiralo {

class Beziers {
 public:
  // Cubic Bezier in polynomial form, one coordinate.
  static float BezierCurve(float t, float p0, float p1, float p2, float p3) {
    // The coefficients of t, t squared and t cubed. For the points 0, 0, 1, 1 they are 0, 3 and
    // -2, so t = 0.5 gives 0.75 - 0.25 = 0.5. At t = 1 the sum comes to p3.
    const float a = 3.0f * (p1 - p0);
    const float b = 3.0f * (p2 - p1) - a;
    const float c = p3 - p0 - a - b;
    return p0 + a * t + b * t * t + c * t * t * t;
  }
  static engine::Vector2 BezierCurve(float t, engine::Vector2 p0, engine::Vector2 p1, engine::Vector2 p2,
                                     engine::Vector2 p3) {
    return {BezierCurve(t, p0.x, p1.x, p2.x, p3.x), BezierCurve(t, p0.y, p1.y, p2.y, p3.y)};
  }
  // From (0, 0) through t0 and t1 to (1, 1), at curve parameter t (not solved for x = t).
  static engine::Vector2 CubicBezierCurve(engine::Vector2 t0, engine::Vector2 t1, float t) {
    return BezierCurve(t, {0, 0}, t0, t1, {1, 1});
  }

  // De Casteljau steps; every lerp clamps t to 0..1.
  static engine::Vector2 QuadraticLerp(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, float t) {
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
  }
  static engine::Vector3 QuadraticLerp(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, float t) {
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
  }
  static engine::Vector2 CubicLerp(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d,
                                   float t) {
    return Lerp(QuadraticLerp(a, b, c, t), QuadraticLerp(b, c, d, t), t);
  }
  static engine::Vector3 CubicLerp(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d,
                                   float t) {
    return Lerp(QuadraticLerp(a, b, c, t), QuadraticLerp(b, c, d, t), t);
  }
  static engine::Vector2 MyCubicBezier(engine::Vector2 t0, engine::Vector2 t1, float t) {
    return CubicLerp({0, 0}, t0, t1, {1, 1}, t);
  }

  class CubicBezier {
   public:
    CubicBezier(engine::Vector2 t0_, engine::Vector2 t1_) : t0(t0_), t1(t1_) {}
    // Takes t as the curve parameter, so the x values of t0 and t1 do not affect the result. With
    // y values 0 and 1, t = 0.25 gives 0.15625.
    float Evaluate(float t) const { return MyCubicBezier(t0, t1, t).y; }
    engine::Vector2 t0;
    engine::Vector2 t1;
  };

 private:
  template <class V>
  static V Lerp(V a, V b, float t) {
    return V::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
  }
};

class Extensions {
 public:
  static engine::Vector3 ToV3(engine::Vector2 v, float z) { return {v.x, v.y, z}; }
};

}  // namespace tiralo
