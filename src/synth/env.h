// ENV: attack, decay, sustain, release; the level moves by a power-of-two
// rate per frame and is clamped to its target in the frame that crosses it.
#pragma once
#include "unit_common.h"

// 2^(-24 (parameter + modulation)) per frame.
inline double syn_env_rate(SynUnitCall& u, double parameter, float modulation) {
  return syn_power(u, -SYN_ENV_RATE_EXPONENT * (parameter + static_cast<double>(modulation)));
}

inline double* synENV_func(SynUnitCall& u, double* sp) {
  if (u.voice->note == 0) {
    *sp = 0.0;
    return sp + 1;
  }
  SynWord* w = u.work;
  double attack = u.value[0], decay = u.value[1], sustain = u.value[2], release = u.value[3],
         gain = u.value[4];
  // A released voice goes (back) to release in every frame, whatever stage
  // it had reached.
  if (u.voice->release != 0) w[0].i = SYN_RELEASE;
  double level = w[1].f;
  switch (w[0].i & 0xFF) {
    case SYN_ATTACK:
      level += syn_env_rate(u, attack, w[3].f);
      if (level >= 1.0) {
        level = 1.0;
        w[0].i = SYN_DECAY;
      }
      w[1].f = static_cast<float>(level);
      break;
    case SYN_DECAY:
      level -= syn_env_rate(u, decay, w[4].f);
      if (level <= sustain) {
        level = sustain;
        w[0].i = SYN_SUSTAIN;
      }
      w[1].f = static_cast<float>(level);
      break;
    case SYN_RELEASE:
      level -= syn_env_rate(u, release, w[6].f);
      if (level <= 0.0) {
        level = 0.0;
        w[0].i = SYN_DONE;
      }
      w[1].f = static_cast<float>(level);
      break;
    default:  // sustain holds, done stays at 0
      break;
  }
  *sp = level * (gain + static_cast<double>(w[2].f));
  return sp + 1;
}
