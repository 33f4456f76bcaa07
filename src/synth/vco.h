// VCO: sine, triangle-saw, pulse or noise, through the wave shaper. The phase
// is stored as a float each frame; the wave is read from the unrounded one.
#pragma once
#include <cmath>

#include "unit_common.h"

// A wave that draws no noise at phase p and colour c, the wave known.
template <int Wave>
inline double syn_wave_at(double p, double c) {
  if constexpr (Wave == SYN_SINE) return std::sin(SYN_TWO_PI * p);
  else if constexpr (Wave == SYN_TRISAW) return c >= p ? 2.0 * p / c - 1.0 : 2.0 * (1.0 - p) / (1.0 - c) - 1.0;
  else if constexpr (Wave == SYN_PULSE) return c >= p ? 1.0 : -1.0;
  else return 0.0;
}

inline bool syn_draws_noise(int flags) {
  return (flags & SYN_NOISE) && !(flags & (SYN_SINE | SYN_TRISAW | SYN_PULSE));
}

// One frame of a sounding oscillator, in three parts that the unit below and
// its block loops (render_block.cpp) share, so that its arithmetic is written
// once. First the phase's increment, from the pitch modulation words
// (transpose, detune) of the frame.
[[gnu::always_inline]] inline double syn_vco_increment(SynUnitCall& u, double transpose_mod, double detune_mod) {
  double pitch = (u.value[0] - SYN_CENTRE + transpose_mod) * 128.0 + (u.value[1] - SYN_CENTRE) * 2.0 + detune_mod;
  const bool lfo = (u.byte[6] & SYN_LFO) != 0;
  if (!lfo) pitch += u.voice->note;
  return syn_power(u, pitch * SYN_SEMITONE) * (lfo ? LFO_NORMALIZE : SYN_AUDIO_SCALE);
}

// Then the phase it moves to, from the stored (float) one; the workspace
// keeps it rounded, the wave reads it unrounded.
[[gnu::always_inline]] inline double syn_vco_advance(float position, double increment) {
  return syn_fraction(position + increment);
}

// Then the output: the wave (the flag bit that selects it, 0 for none) at
// the shifted phase and the frame's colour, through the shaper's curve,
// times the gain. Noise draws from the context's seed.
template <int Wave>
[[gnu::always_inline]] inline double syn_vco_output(SynUnitCall& u, double next, double color, const SynShapeCurve& curve) {
  const double p = syn_fraction(next + u.value[2]);
  double y;
  if constexpr (Wave == SYN_NOISE) y = syn_random(u.context);
  else y = syn_wave_at<Wave>(p, color);
  return syn_shape_by(curve, y) * u.value[5];
}

// The first wave its flags name: a noise oscillator is one whose flags name
// no other wave, and it draws one value per sounding frame.
inline double syn_vco_wave_output(SynUnitCall& u, int flags, double next, double color, const SynShapeCurve& curve) {
  if (flags & SYN_SINE) return syn_vco_output<SYN_SINE>(u, next, color, curve);
  if (flags & SYN_TRISAW) return syn_vco_output<SYN_TRISAW>(u, next, color, curve);
  if (flags & SYN_PULSE) return syn_vco_output<SYN_PULSE>(u, next, color, curve);
  if (flags & SYN_NOISE) return syn_vco_output<SYN_NOISE>(u, next, color, curve);
  return syn_vco_output<0>(u, next, color, curve);
}

inline double* synVCO_func(SynUnitCall& u, double* sp) {
  if (u.voice->note == 0) {
    *sp = 0.0;
    return sp + 1;
  }
  SynWord* w = u.work;
  const double next = syn_vco_advance(w[0].f, syn_vco_increment(u, w[1].f, w[2].f));
  w[0].f = static_cast<float>(next);
  const double color = u.value[3], shape = u.value[4];
  *sp = syn_vco_wave_output(u, u.byte[6], next, color + w[5].f, syn_shape_curve(shape + w[6].f));
  return sp + 1;
}
