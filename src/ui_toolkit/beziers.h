#pragma once

namespace tiralo {

class Beziers {
 public:
  // Cubic Bezier in polynomial form, one coordinate.
  static float BezierCurve(float t, float p0, float p1, float p2, float p3) {
    const float a = 3.0f * (p1 - p0);
    const float b = 3.0f * (p2 - p1) - a;
    const float c = p3 - p0 - a - b;
    return p0 + a * t + b * t * t + c * t * t * t;
  }
};

}  // namespace tiralo
