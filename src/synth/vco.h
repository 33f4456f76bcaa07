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

// The first wave its flags name: a noise oscillator is one whose flags name
// no other wave, and it draws one value per sounding frame.
inline double syn_wave(SynUnitCall& u, int flags, double p, double c) {
  if (flags & SYN_SINE) return syn_wave_at<SYN_SINE>(p, c);
  if (flags & SYN_TRISAW) return syn_wave_at<SYN_TRISAW>(p, c);
  if (flags & SYN_PULSE) return syn_wave_at<SYN_PULSE>(p, c);
  if (flags & SYN_NOISE) return syn_random(u.context);
  return 0.0;
}

inline bool syn_draws_noise(int flags) {
  return (flags & SYN_NOISE) && !(flags & (SYN_SINE | SYN_TRISAW | SYN_PULSE));
}

inline double* synVCO_func(SynUnitCall& u, double* sp) {
  if (u.voice->note == 0) {
    *sp = 0.0;
    return sp + 1;
  }
  SynWord* w = u.work;
  double transpose = u.value[0], detune = u.value[1], phase = u.value[2], color = u.value[3],
         shape = u.value[4], gain = u.value[5];
  int flags = u.byte[6];
  double pitch = (transpose - SYN_CENTRE + w[1].f) * 128.0 + (detune - SYN_CENTRE) * 2.0 + w[2].f;
  if (!(flags & SYN_LFO)) pitch += u.voice->note;
  double increment = syn_power(u, pitch * SYN_SEMITONE) * (flags & SYN_LFO ? LFO_NORMALIZE : SYN_AUDIO_SCALE);
  double position = syn_fraction(w[0].f + increment);
  w[0].f = static_cast<float>(position);
  double p = syn_fraction(position + phase);
  double y = syn_wave(u, flags, p, color + w[5].f);
  y = syn_shape(y, shape + w[6].f);
  *sp = y * gain;
  return sp + 1;
}
