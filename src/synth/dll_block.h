// DLL over a block of frames: its lines side by side, a line's frames in a
// row where no frame reads what the block wrote, a one-line echo frame by
// frame beside another, and an echo that holds only zeros skipped. The same
// line frame and DC blocker as the unit's own (dll.h), in the same order.
#pragma once
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "dll.h"

// The same unit over frames 0 to n - 1 of a block, one line at a time
// (four side by side, so that their feedback paths overlap): x[s * stride]
// is frame s's input and takes its output, m(s) its read offset. Exact when
// no frame reads what an earlier frame of the block wrote, that is when
// every line is more than n - 1 frames longer than the largest offset.
inline bool syn_delay_lines_apart(const uint8_t* byte, int largest_m, int n) {
  for (int j = 0; j < byte[7]; ++j)
    if (syn_delay_times[byte[6] + j] - largest_m < n) return false;
  return true;
}

// A read offset that holds all block long.
struct SynFixedOffset {
  int m;
  int operator()(int) const { return m; }
};

// The lines of a group as its loop holds them: each line's memory, write
// position, length and damping state, taken from their records and put back.
template <int Lines>
struct SynLineGroup {
  float* memory[Lines];
  int w[Lines], length[Lines];
  float state[Lines];
};

template <int Lines>
[[gnu::always_inline]] inline SynLineGroup<Lines> syn_line_group(SynDelayLine* record, const uint16_t* lengths) {
  SynLineGroup<Lines> g;
  for (int j = 0; j < Lines; ++j) {
    g.memory[j] = record[j].memory;
    g.w[j] = record[j].write;
    g.length[j] = lengths[j];
    g.state[j] = record[j].damp;
  }
  return g;
}

template <int Lines>
[[gnu::always_inline]] inline void syn_line_group_keep(const SynLineGroup<Lines>& g, SynDelayLine* record) {
  for (int j = 0; j < Lines; ++j) {
    record[j].write = g.w[j];
    record[j].damp = g.state[j];
  }
}

// Frames 0 to n - 1 at a read offset m that holds: the read positions move
// with the write positions, so between the frames where one of them wraps,
// neither needs a test. frame(s, r) runs frame s with line j reading at r[j].
template <int Lines, typename Frame>
[[gnu::always_inline]] inline void syn_line_walk_fixed(SynLineGroup<Lines>& g, int m, int n, Frame& frame) {
  int r[Lines];
  for (int j = 0; j < Lines; ++j) {
    r[j] = g.w[j] + m;
    if (r[j] >= g.length[j]) r[j] -= g.length[j];
  }
  for (int s = 0; s < n;) {
    int run = n - s;
    for (int j = 0; j < Lines; ++j) run = std::min({run, g.length[j] - g.w[j], g.length[j] - r[j]});
    for (const int end = s + run; s < end; ++s) {
      frame(s, r);
      for (int j = 0; j < Lines; ++j) {
        ++g.w[j];
        ++r[j];
      }
    }
    for (int j = 0; j < Lines; ++j) {
      if (g.w[j] == g.length[j]) g.w[j] = 0;
      if (r[j] == g.length[j]) r[j] = 0;
    }
  }
}

// The same at an offset m(s) that moves from frame to frame.
template <int Lines, typename Offsets, typename Frame>
[[gnu::always_inline]] inline void syn_line_walk(SynLineGroup<Lines>& g, Offsets& m, int n, Frame& frame) {
  for (int s = 0; s < n; ++s) {
    const int offset = m(s);
    int r[Lines];
    for (int j = 0; j < Lines; ++j) {
      r[j] = g.w[j] + offset;
      if (r[j] >= g.length[j]) r[j] -= g.length[j];
    }
    frame(s, r);
    for (int j = 0; j < Lines; ++j)
      if (++g.w[j] >= g.length[j]) g.w[j] -= g.length[j];
  }
}

// Lines lines side by side over the block; the group that holds the unit's
// last line also runs the DC blocker (kept in `blocker`), in the same loop,
// so that the two feedback paths overlap too. Each group asks m once a frame,
// in frame order.
template <int Lines, bool Last, typename Offsets>
[[gnu::always_inline]] inline void syn_delay_line_group(SynDelayLine* record, const uint16_t* lengths, double damp, double feedback,
                                 const double* in, Offsets& m, double* acc, int n, double* x, int stride,
                                 SynDelayLine* blocker) {
  SynLineGroup<Lines> g = syn_line_group<Lines>(record, lengths);
  float dc_in = blocker->dc_in, dc_out = blocker->dc_out;
#if defined(__SSE2__)
  // Two lines a register: the same products, sums and roundings, lane by
  // lane, with half the conversions between float and double, which bound
  // the loop.
  constexpr bool kPaired = Lines % 2 == 0;
  __m128 paired_state[kPaired ? Lines / 2 : 1];
  const __m128d keep = _mm_set1_pd(1.0 - damp), damping = _mm_set1_pd(damp), fed_back = _mm_set1_pd(feedback);
  if constexpr (kPaired)
    for (int h = 0; h < Lines / 2; ++h)
      paired_state[h] = _mm_unpacklo_ps(_mm_set_ss(g.state[2 * h]), _mm_set_ss(g.state[2 * h + 1]));
#else
  constexpr bool kPaired = false;
#endif
  // Frame s, line j reading at r[j].
  auto frame = [&](int s, const int* r) __attribute__((always_inline)) {
    double sum = acc[s];
    if constexpr (!kPaired) {
      for (int j = 0; j < Lines; ++j) sum += syn_line_frame(g.memory[j], r[j], g.w[j], g.state[j], damp, feedback, in[s]);
    } else {
#if defined(__SSE2__)
      const __m128d input = _mm_set1_pd(in[s]);
      for (int h = 0; h < Lines / 2; ++h) {
        const int a = 2 * h, b = a + 1;
        const __m128d d = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(g.memory[a] + r[a]), _mm_load_ss(g.memory[b] + r[b])));
        const __m128d next = _mm_add_pd(_mm_mul_pd(d, keep), _mm_mul_pd(damping, _mm_cvtps_pd(paired_state[h])));
        paired_state[h] = _mm_cvtpd_ps(next);
        const __m128 written = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(next, fed_back), input));
        _mm_store_ss(g.memory[a] + g.w[a], written);
        _mm_store_ss(g.memory[b] + g.w[b], _mm_shuffle_ps(written, written, 1));
        sum += _mm_cvtsd_f64(d);
        sum += _mm_cvtsd_f64(_mm_unpackhi_pd(d, d));
      }
#endif
    }
    if constexpr (Last) x[s * stride] = syn_dc_block(sum, dc_in, dc_out);
    else acc[s] = sum;
  };
  if constexpr (std::is_same_v<Offsets, SynFixedOffset>) syn_line_walk_fixed(g, m.m, n, frame);
  else syn_line_walk(g, m, n, frame);
#if defined(__SSE2__)
  if constexpr (kPaired)
    for (int h = 0; h < Lines / 2; ++h) {
      _mm_store_ss(&g.state[2 * h], paired_state[h]);
      _mm_store_ss(&g.state[2 * h + 1], _mm_shuffle_ps(paired_state[h], paired_state[h], 1));
    }
#endif
  syn_line_group_keep(g, record);
  if constexpr (Last) {
    blocker->dc_in = dc_in;
    blocker->dc_out = dc_out;
  }
}

// Lines in groups of four, two and one; the last group also blocks DC.
template <int Lines, typename Offsets>
inline int syn_delay_groups(SynDelayLine* record, const uint16_t* lengths, int lines, int j, double damp,
                            double feedback, const double* in, Offsets& m, double* acc, int n, double* x,
                            int stride) {
  for (; j + Lines <= lines; j += Lines) {
    if (j + Lines == lines)
      syn_delay_line_group<Lines, true>(record + j, lengths + j, damp, feedback, in, m, acc, n, x, stride,
                                        record + lines);
    else
      syn_delay_line_group<Lines, false>(record + j, lengths + j, damp, feedback, in, m, acc, n, x, stride,
                                         record + lines);
  }
  return j;
}

template <typename Offsets>
inline void syn_delay_block_by(const float* value, const uint8_t* byte, SynDelayLine* record, double* x, int stride,
                               Offsets& m, int n) {
  double pregain = value[0], dry = value[1], feedback = value[2], damp = value[3];
  int index = byte[6], lines = byte[7];
  constexpr int kMost = 512;
  double acc[kMost], in[kMost];
  for (int s = 0; s < n; ++s) {
    double v = x[s * stride];
    acc[s] = v * dry;
    in[s] = v * pregain * pregain;
  }
  const uint16_t* lengths = &syn_delay_times[index];
  int j = syn_delay_groups<4>(record, lengths, lines, 0, damp, feedback, in, m, acc, n, x, stride);
  j = syn_delay_groups<2>(record, lengths, lines, j, damp, feedback, in, m, acc, n, x, stride);
  syn_delay_groups<1>(record, lengths, lines, j, damp, feedback, in, m, acc, n, x, stride);
}

// With one offset for the whole block.
inline void syn_delay_block_fixed(const float* value, const uint8_t* byte, SynDelayLine* record, double* x, int stride,
                                  int m, int n) {
  SynFixedOffset fixed{m};
  syn_delay_block_by(value, byte, record, x, stride, fixed, n);
}

// With the offsets of the block given, m[s] for frame s.
inline void syn_delay_block(const float* value, const uint8_t* byte, SynDelayLine* record, double* x, int stride,
                            const int* m, int n) {
  auto given = [m](int s) __attribute__((always_inline)) { return m[s]; };
  syn_delay_block_by(value, byte, record, x, stride, given, n);
}

// A one-line echo frame by frame with its line's position, damping state
// and DC pair in registers: the same expressions as syn_delay_lines, for
// two echoes to run side by side. x[s * SYN_STACK_SIZE] is frame s's input
// and takes its output.
struct SynEchoLine {
  double pregain, dry, feedback, damp;
  SynDelayLine* record;
  int w, length;
  float state, dc_in, dc_out;
  double* x;
};

inline SynEchoLine syn_echo_line(const float* value, const uint8_t* byte, SynDelayLine* record, double* x) {
  return {value[0], value[1], value[2], value[3], record, record->write, syn_delay_times[byte[6]],
          record->damp, record[1].dc_in, record[1].dc_out, x};
}

[[gnu::always_inline]] inline void syn_echo_frame(SynEchoLine& e, int m, int s) {
  double v = e.x[s * SYN_STACK_SIZE];
  double acc = v * e.dry;
  double in = v * e.pregain * e.pregain;
  int r = e.w + m;
  if (r >= e.length) r -= e.length;
  acc += syn_line_frame(e.record->memory, r, e.w, e.state, e.damp, e.feedback, in);
  if (++e.w >= e.length) e.w -= e.length;
  e.x[s * SYN_STACK_SIZE] = syn_dc_block(acc, e.dc_in, e.dc_out);
}

inline void syn_echo_line_end(const SynEchoLine& e) {
  e.record->write = e.w;
  e.record->damp = e.state;
  e.record[1].dc_in = e.dc_in;
  e.record[1].dc_out = e.dc_out;
}

// An echo fed zeros whose lines hold only zeros, whose damping states and
// DC pair are zero too, reads zeros, writes zeros and gives zeros, whatever
// the sign of its input's zeros: only its write positions and its
// modulation phase move. These say when that holds and move them.
inline int syn_delay_longest(const uint8_t* byte) {
  int longest = 0;
  for (int j = 0; j < byte[7]; ++j) longest = std::max(longest, static_cast<int>(syn_delay_times[byte[6] + j]));
  return longest;
}

inline bool syn_is_zero(float v) { return v == 0.0f && !std::signbit(v); }

inline bool syn_delay_state_zero(const SynDelayLine* record, int lines) {
  for (int j = 0; j < lines; ++j)
    if (!syn_is_zero(record[j].damp)) return false;
  return syn_is_zero(record[lines].dc_in) && syn_is_zero(record[lines].dc_out);
}

// Whether the n samples written from each line's position `from` on are
// zeros.
inline bool syn_delay_wrote_zeros(const SynDelayLine* record, const uint8_t* byte, const int* from, int n) {
  for (int j = 0; j < byte[7]; ++j) {
    int length = syn_delay_times[byte[6] + j], w = from[j];
    for (int s = 0; s < n; ++s) {
      if (!syn_is_zero(record[j].memory[w])) return false;
      if (++w >= length) w -= length;
    }
  }
  return true;
}

inline void syn_delay_skip_zeros(const float* value, const uint8_t* byte, SynDelayLine* record, int n) {
  for (int j = 0; j < byte[7]; ++j) {
    int length = syn_delay_times[byte[6] + j];
    record[j].write = static_cast<int>((static_cast<long>(record[j].write) + n) % length);
  }
  if (syn_delay_phase_fixed(record, value[4])) return;
  SynPhaseWalk o = syn_phase_walk(syn_delay_phase_step(value[4]), record->phase);
  for (int s = 0; s < n; ++s) syn_phase_next(o);
  record->phase = o.phase;
}
