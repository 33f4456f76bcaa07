// DLL: feedback delay lines with a damped feedback path and an optional
// modulated read position, summed with the dry input through a DC blocker.
// In the instrument chains one line makes an echo; the global chain's two
// eight-line units are the comb reverberators.
#pragma once
#include <cmath>

#include "unit_common.h"

// Read offset m from the modulation phase kept in the unit's first record.
inline int syn_delay_modulation(SynDelayLine* first, double rate, double depth) {
  double phase = syn_fraction(first->phase + rate * rate * rate * rate / SYN_DELAY_MOD_SCALE);
  first->phase = static_cast<float>(phase);
  double depth4 = depth * depth * depth * depth;
  // Depth 0 gives m = 0 whatever the sine says.
  if (depth4 == 0.0) return 0;
  return static_cast<int>(std::nearbyint((1.0 + std::sin(SYN_TWO_PI * phase)) * depth4 * SYN_DELAY_MOD_SCALE));
}

// A phase at +0 that moves by 0 stays there: such a unit reads at the same
// offset in every frame.
inline bool syn_delay_phase_fixed(const SynDelayLine* first, double rate) {
  return rate * rate * rate * rate / SYN_DELAY_MOD_SCALE == 0.0 && first->phase == 0.0f &&
         !std::signbit(first->phase);
}

// One frame of the unit's lines, which start at `record`, read at offset m;
// returns the blocked sum. The DC blocker keeps its pair in the record
// after the lines.
inline double syn_delay_lines(const float* value, const uint8_t* byte, SynDelayLine* record, double x, int m) {
  double pregain = value[0], dry = value[1], feedback = value[2], damp = value[3];
  int index = byte[6], lines = byte[7];
  double acc = x * dry;
  double in = x * pregain * pregain;
  for (int j = 0; j < lines; ++j, ++record) {
    int length = syn_delay_times[index + j];
    int w = record->write;
    int r = w + m;
    if (r >= length) r -= length;
    double d = record->memory[r];
    acc += d;
    double state = d * (1.0 - damp) + damp * record->damp;
    record->damp = static_cast<float>(state);
    record->memory[w] = static_cast<float>(state * feedback + in);
    if (++w >= length) w -= length;
    record->write = w;
  }
  double y = acc - record->dc_in + SYN_DC_COEFFICIENT * record->dc_out;
  record->dc_in = static_cast<float>(acc);
  record->dc_out = static_cast<float>(y);
  return y;
}

inline double syn_delay_frame(const float* value, const uint8_t* byte, SynDelayLine* record, double x) {
  return syn_delay_lines(value, byte, record, x, syn_delay_modulation(record, value[4], value[5]));
}

// The unit starts at the context's delay cursor and moves it past its lines.
inline double* synDLL_func(SynUnitCall& u, double* sp) {
  int& cursor = *u.context->cursor;
  sp[-1] = syn_delay_frame(u.value, u.byte, &syn_delay_buffer[cursor], sp[-1]);
  cursor += u.byte[7];
  syn_delay_note_used(cursor + 1);
  return sp;
}
