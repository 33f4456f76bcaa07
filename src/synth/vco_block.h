// The oscillator's frames inside a block, with its wave known at compile
// time: its own step, a pair of oscillators and the lead's loop run it.
#pragma once
#include <cmath>

#include "unit_block.h"
#include "units.h"

// The oscillator with its wave known (the flag bit that selects it, 0 for
// none), one frame at a time: the phase and the Power cache stay in
// registers, and each modulation word comes from its row where a store in
// another step fills it, else from the workspace, which nothing else writes
// during the step. The same expressions as synVCO_func, frame by frame.
// Gated: the voice may fall silent between two frames (the lead's loop
// checks it), and a silent frame gives 0; else it sounds all along.
template <int Wave, bool Gated = false>
struct SynVcoFrames {
  SynUnitFrames& x;
  const float* mod[SYN_WORDS_PER_UNIT];
  int stride[SYN_WORDS_PER_UNIT];
  double* out;
  double transpose, detune, phase, color, shape, gain, scale;
  bool lfo;
  int32_t note;
  float position;
  double argument, power;  // the unit's Power cache
  SynShapeCurve curve;

  explicit SynVcoFrames(SynUnitFrames& f) : x(f) {
    SynUnitCall& u = x.u;
    SynWord* w = u.work;
    for (int word = 0; word < SYN_WORDS_PER_UNIT; ++word) {
      mod[word] = &w[word].f;
      stride[word] = 0;
    }
    for (int n = 0; n < x.p.loads; ++n) {
      const SynLoad& l = x.p.load[n];
      mod[l.word] = &x.rows->store[l.row][1 - l.lag];
      stride[l.word] = 1;
    }
    out = &x.rows->stack[0][x.p.depth];
    transpose = u.value[0];
    detune = u.value[1];
    phase = u.value[2];
    color = u.value[3];
    shape = u.value[4];
    gain = u.value[5];
    lfo = (u.byte[6] & SYN_LFO) != 0;
    scale = lfo ? LFO_NORMALIZE : SYN_AUDIO_SCALE;
    note = u.voice->note;
    position = w[0].f;
    SynPowerCache none;
    const SynPowerCache& c = u.cache != nullptr ? *u.cache : none;
    argument = c.argument;
    power = c.result;
  }

  // Inlined into each loop, whatever the compiler's budget says: a call
  // per frame would spill the phase.
  __attribute__((always_inline)) void frame(int s) {
    if (Gated && x.u.voice->note == 0) {
      out[s * SYN_STACK_SIZE] = 0.0;
      return;
    }
    double pitch = (transpose - SYN_CENTRE + mod[1][s * stride[1]]) * 128.0 + (detune - SYN_CENTRE) * 2.0 +
                   mod[2][s * stride[2]];
    if (!lfo) pitch += note;
    // What syn_power does with the cache.
    double a = pitch * SYN_SEMITONE;
    if (argument != a) {
      argument = a;
      power = Power(a);
    }
    double increment = power * scale;
    double next = syn_fraction(position + increment);
    position = static_cast<float>(next);
    double p = syn_fraction(next + phase);
    double c = color + mod[5][s * stride[5]];
    double y;
    if constexpr (Wave == SYN_SINE) y = std::sin(SYN_TWO_PI * p);
    else if constexpr (Wave == SYN_TRISAW) y = c >= p ? 2.0 * p / c - 1.0 : 2.0 * (1.0 - p) / (1.0 - c) - 1.0;
    else if constexpr (Wave == SYN_PULSE) y = c >= p ? 1.0 : -1.0;
    else if constexpr (Wave == SYN_NOISE) {
      // The seed the block run placed before the chain's first draw of
      // the frame, past the chain's draws before this one.
      int32_t seed = x.rows->seed[s];
      syn_random_skip(&seed, x.p.draw);
      seed = syn_next_seed(seed);
      *x.u.context->seed = seed;
      y = syn_seed_value(seed);
    } else y = 0.0;
    double sh = shape + mod[6][s * stride[6]];
    if (sh != curve.s) curve = syn_shape_curve(sh);
    y = syn_shape_on(curve, y);
    out[s * SYN_STACK_SIZE] = y * gain;
  }

  // The phase and the cache as the last frame left them; the loaded words
  // too.
  void end(int to) {
    SynWord* w = x.u.work;
    w[0].f = position;
    if (x.u.cache != nullptr) {
      x.u.cache->argument = argument;
      x.u.cache->result = power;
    }
    for (int n = 0; n < x.p.loads; ++n)
      w[x.p.load[n].word].f = x.rows->store[x.p.load[n].row][to - x.p.load[n].lag];
  }
};

// The wave a block runs: 0 noise, 1 sine, 2 triangle-saw, 3 pulse, 4 none.
constexpr int SYN_VCO_WAVES = 5;
inline int syn_vco_wave(const SynUnitFrames& x) {
  int flags = x.u.byte[6];
  if (x.p.draw >= 0) return 0;
  if (flags & SYN_SINE) return 1;
  if (flags & SYN_TRISAW) return 2;
  if (flags & SYN_PULSE) return 3;
  return 4;
}
inline constexpr int syn_vco_waves[SYN_VCO_WAVES] = {SYN_NOISE, SYN_SINE, SYN_TRISAW, SYN_PULSE, 0};

