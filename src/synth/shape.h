// The wave shaper that VCO and DST share. Inline: both call it every frame.
#pragma once
#include <cmath>

// Clamps x to [-1, 1] and bends it towards a square (s above 0.5) or
// towards zero (s below).
inline double syn_shape(double x, double s) {
  if (x >= 1.0) x = 1.0;
  if (x <= -1.0) x = -1.0;
  // At the centre the curve is the clamp itself: x (1 + 0) / (1 + 0) is x.
  if (s == 0.5) return x;
  double k = (s - 0.5) * 2.0;
  // At s = 1 the curve is a square; the song keeps every shape below that.
  if (k >= 1.0) return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
  double a = 2.0 * k / (1.0 - k);
  double denominator = 1.0 + a * std::fabs(x);
  // s = 0 at |x| = 1 would be 0 / 0: that end of the curve is 0 as well.
  if (denominator == 0.0) return 0.0;
  return x * (1.0 + a) / denominator;
}
