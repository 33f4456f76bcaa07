// DLL: feedback delay lines with a damped feedback path and an optional
// modulated read position, summed with the dry input through a DC blocker.
// In the instrument chains one line makes an echo; the global chain's two
// eight-line units are the comb reverberators.
#pragma once
#include <cmath>

#include "dll_offsets.h"
#include "unit_common.h"

// A line's frame: it reads the sample at r, damps it into the line's state
// and writes the state fed back, plus the input, at w; returns what it read.
[[gnu::always_inline]] inline double syn_line_frame(float* memory, int r, int w, float& state, double damp,
                                                    double feedback, double in) {
  double d = memory[r];
  double next = d * (1.0 - damp) + damp * state;
  state = static_cast<float>(next);
  memory[w] = static_cast<float>(next * feedback + in);
  return d;
}

// The DC blocker over the lines' sum, keeping its pair; returns its output.
[[gnu::always_inline]] inline double syn_dc_block(double sum, float& dc_in, float& dc_out) {
  double y = sum - dc_in + SYN_DC_COEFFICIENT * dc_out;
  dc_in = static_cast<float>(sum);
  dc_out = static_cast<float>(y);
  return y;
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
    acc += syn_line_frame(record->memory, r, w, record->damp, damp, feedback, in);
    if (++w >= length) w -= length;
    record->write = w;
  }
  return syn_dc_block(acc, record->dc_in, record->dc_out);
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
