// The wave shaper that VCO and DST share. Inline: both call it every frame.
#pragma once
#include <cmath>
#include <limits>

// What the shaper works out from the shape s alone: a block that sees the
// same s frame after frame keeps it instead of dividing again.
struct SynShapeCurve {
  double s = std::numeric_limits<double>::quiet_NaN();  // equals no shape: the first frame works it out
  int kind = 0;  // 0: the clamp itself, 1: a square, 2: the curve below
  double a = 0.0, one_plus_a = 1.0;
};

inline SynShapeCurve syn_shape_curve(double s) {
  SynShapeCurve c;
  c.s = s;
  // At the centre the curve is the clamp itself: x (1 + 0) / (1 + 0) is x.
  if (s == 0.5) return c;
  double k = (s - 0.5) * 2.0;
  // At s = 1 the curve is a square; the song keeps every shape below that.
  if (k >= 1.0) {
    c.kind = 1;
    return c;
  }
  c.kind = 2;
  c.a = 2.0 * k / (1.0 - k);
  c.one_plus_a = 1.0 + c.a;
  return c;
}

// Clamps x to [-1, 1] and bends it towards a square (s above 0.5) or
// towards zero (s below).
inline double syn_shape_on(const SynShapeCurve& c, double x) {
  if (x >= 1.0) x = 1.0;
  if (x <= -1.0) x = -1.0;
  if (c.kind == 0) return x;
  if (c.kind == 1) return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
  double denominator = 1.0 + c.a * std::fabs(x);
  // s = 0 at |x| = 1 would be 0 / 0: that end of the curve is 0 as well.
  if (denominator == 0.0) return 0.0;
  return x * c.one_plus_a / denominator;
}

inline double syn_shape(double x, double s) { return syn_shape_on(syn_shape_curve(s), x); }
