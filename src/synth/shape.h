// The wave shaper that VCO and DST share. Inline: both call it every frame.
#pragma once
#include <cmath>

// What the curve takes from the shape s alone, so that a unit whose shape
// holds over a block works it out once: below s = 0.5 the curve bends
// towards zero, above it towards a square.
struct SynShapeCurve {
  int kind;     // 0: the clamp alone (s = 0.5), 1: a square, 2: the curve
  double a;     // 2 k / (1 - k), k = (s - 0.5) * 2
  double gain;  // 1 + a
};

inline SynShapeCurve syn_shape_curve(double s) {
  // At the centre the curve is the clamp itself: x (1 + 0) / (1 + 0) is x.
  if (s == 0.5) return {0, 0.0, 1.0};
  double k = (s - 0.5) * 2.0;
  // At s = 1 the curve is a square; the song keeps every shape below that.
  if (k >= 1.0) return {1, 0.0, 1.0};
  double a = 2.0 * k / (1.0 - k);
  return {2, a, 1.0 + a};
}

// Clamps x to [-1, 1] and bends it along the curve. Inline in every
// oscillator loop: it runs once a frame.
[[gnu::always_inline]] inline double syn_shape_by(const SynShapeCurve& c, double x) {
  if (x >= 1.0) x = 1.0;
  if (x <= -1.0) x = -1.0;
  if (c.kind == 0) return x;
  if (c.kind == 1) return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
  double denominator = 1.0 + c.a * std::fabs(x);
  // s = 0 at |x| = 1 would be 0 / 0: that end of the curve is 0 as well.
  if (denominator == 0.0) return 0.0;
  return x * c.gain / denominator;
}

inline double syn_shape(double x, double s) { return syn_shape_by(syn_shape_curve(s), x); }
