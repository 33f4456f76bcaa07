// ENV: attack, decay, sustain, release; the level moves by a power-of-two
// rate per frame and is clamped to its target in the frame that crosses it.
#pragma once
#include "unit_common.h"

// 2^(-24 (parameter + modulation)) per frame.
inline double syn_env_rate(SynUnitCall& u, double parameter, float modulation) {
  return syn_power(u, -SYN_ENV_RATE_EXPONENT * (parameter + static_cast<double>(modulation)));
}

// One sounding frame of the stages: moves the stage and the stored level on
// and gives the frame's level (unrounded where the stage moved it).
// rate(n) gives the attack (0), decay (1) or release (2) rate of the frame;
// only the stage's own is asked for.
template <typename Rate>
inline double syn_env_advance(int32_t& stage, float& stored, bool released, double sustain, Rate rate) {
  // A released voice goes (back) to release in every frame, whatever stage
  // it had reached.
  if (released) stage = SYN_RELEASE;
  double level = stored;
  switch (stage & 0xFF) {
    case SYN_ATTACK:
      level += rate(0);
      if (level >= 1.0) {
        level = 1.0;
        stage = SYN_DECAY;
      }
      stored = static_cast<float>(level);
      break;
    case SYN_DECAY:
      level -= rate(1);
      if (level <= sustain) {
        level = sustain;
        stage = SYN_SUSTAIN;
      }
      stored = static_cast<float>(level);
      break;
    case SYN_RELEASE:
      level -= rate(2);
      if (level <= 0.0) {
        level = 0.0;
        stage = SYN_DONE;
      }
      stored = static_cast<float>(level);
      break;
    default:  // sustain holds, done stays at 0
      break;
  }
  return level;
}

// The rate parameter of each stage and the workspace word that modulates it.
constexpr int SYN_ENV_RATE_PARAMETER[3] = {0, 1, 3};
constexpr int SYN_ENV_RATE_WORD[3] = {3, 4, 6};

inline double* synENV_func(SynUnitCall& u, double* sp) {
  if (u.voice->note == 0) {
    *sp = 0.0;
    return sp + 1;
  }
  SynWord* w = u.work;
  const double sustain = u.value[2], gain = u.value[4];
  int32_t stage = w[0].i;
  float stored = w[1].f;
  double level = syn_env_advance(stage, stored, u.voice->release != 0, sustain, [&u, w](int n) {
    return syn_env_rate(u, u.value[SYN_ENV_RATE_PARAMETER[n]], w[SYN_ENV_RATE_WORD[n]].f);
  });
  w[0].i = stage;
  w[1].f = stored;
  *sp = level * (gain + static_cast<double>(w[2].f));
  return sp + 1;
}
