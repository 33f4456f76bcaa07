// DLL: feedback delay lines with a damped feedback path and an optional
// modulated read position, summed with the dry input through a DC blocker.
// In the instrument chains one line makes an echo; the global chain's two
// eight-line units are the comb reverberators.
#pragma once
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "unit_common.h"

// How far the modulation phase moves each frame.
inline double syn_delay_phase_step(double rate) { return rate * rate * rate * rate / SYN_DELAY_MOD_SCALE; }
// The phase a frame after `phase`, unrounded (the unit stores it as a float).
inline double syn_delay_next_phase(float phase, double step) { return syn_fraction(phase + step); }

// Runs of frames over which the phase needs no rounding from one frame to
// the next. While the phase stays in one binade of floats, and the frame's
// sum stays there too and is exact (as is the 1 that syn_fraction adds),
// the step rounds to the same whole number of that binade's ulps whatever
// the phase, unless it lies halfway, where the tie goes to the even one.
// The phase then gains that rounded step exactly, every frame, as a sum of
// doubles with no recurrence through the conversions.
struct SynPhaseRun {
  double gain = 0.0;  // what the phase gains each frame of the run
  int frames = 0;     // frames from the phase given on that gain exactly that
  // Phases from which no run starts, so that none is asked for again
  // while the phase stays between them.
  double plain_from = 0.0, plain_to = 0.0;
};

inline SynPhaseRun syn_phase_run(double phase, double step) {
  constexpr int kLongest = 1 << 30;
  SynPhaseRun r;
  // A step that is not a whole number of 2^-52 gives sums that round: no
  // run anywhere.
  const double units = std::ldexp(step, 52);
  if (!(step > 0.0) || units != std::floor(units) || units >= 0x1p53) {
    r.plain_to = HUGE_VAL;
    return r;
  }
  if (!(phase > 0.0)) return r;
  int e;
  std::frexp(phase, &e);  // the phase lies in [2^(e-1), 2^e), where a float's ulp is 2^(e-24)
  const double bottom = std::ldexp(1.0, e - 1), top = 2.0 * bottom, ulp = std::ldexp(1.0, e - 24);
  const double ulps = step / ulp, whole = std::floor(ulps);
  // Below 2^-29 the ulps are finer than 2^-52, halfway the rounding
  // alternates, and a phase rounded up to 1 wraps in its next frame.
  if (e < -28 || e > 0 || ulps - whole == 0.5) {
    r.plain_from = bottom;
    r.plain_to = top;
    return r;
  }
  r.gain = (ulps - whole < 0.5 ? whole : whole + 1.0) * ulp;
  // Frames whose sum stays below the binade's top, one short for safety.
  const double room = r.gain == 0.0 ? (phase + step < top ? kLongest : 0.0) : std::floor((top - step - phase) / r.gain) - 1.0;
  r.frames = room <= 0.0 ? 0 : room >= kLongest ? kLongest : static_cast<int>(room);
  return r;
}

// A modulation phase frame by frame, as syn_delay_next_phase moves it, in
// runs where it can.
struct SynPhaseWalk {
  double step = 0.0;
  float phase = 0.0f;
  double at = 0.0;  // the phase, while the run lasts
  SynPhaseRun run;
};

inline SynPhaseWalk syn_phase_walk(double step, float phase) {
  SynPhaseWalk o;
  o.step = step;
  o.phase = phase;
  return o;
}

// The next frame's phase, unrounded (as the unit takes it); walk.phase
// becomes it rounded, as the unit stores it.
[[gnu::always_inline]] inline double syn_phase_next(SynPhaseWalk& o) {
  double next;
  if (o.run.frames > 0) {
    --o.run.frames;
    next = o.at + o.step;
    o.at += o.run.gain;
  } else {
    next = syn_delay_next_phase(o.phase, o.step);
    o.at = static_cast<float>(next);
    if (!(o.at >= o.run.plain_from && o.at < o.run.plain_to)) o.run = syn_phase_run(o.at, o.step);
  }
  o.phase = static_cast<float>(o.at);
  return next;
}

// Read offset m from the modulation phase kept in the unit's first record.
inline int syn_delay_modulation(SynDelayLine* first, double rate, double depth) {
  double phase = syn_delay_next_phase(first->phase, syn_delay_phase_step(rate));
  first->phase = static_cast<float>(phase);
  double depth4 = depth * depth * depth * depth;
  // Depth 0 gives m = 0 whatever the sine says.
  if (depth4 == 0.0) return 0;
  return static_cast<int>(std::nearbyint((1.0 + std::sin(SYN_TWO_PI * phase)) * depth4 * SYN_DELAY_MOD_SCALE));
}

// The read offsets of frames in a row, as calls of syn_delay_modulation
// give them, one frame at a time. The offset is an integer that moves
// slowly, so the sine is only taken where it may have changed: the offset
// grows with the sine value (every step from sine to offset rounds
// monotonically), and the phase only moves forward (until it wraps), so
// while the argument stays less than `reach` ahead of the last one whose
// sine was taken, the sine has not yet moved as far as the offset's next
// rounding point up or down, and the offset is the same.
struct SynOffsetWalk {
  SynPhaseWalk walk;
  double depth4 = 0.0;
  double anchor = 0.0, reach = -1.0;
  int held = 0;
  float phase() const { return walk.phase; }
};

inline SynOffsetWalk syn_offset_walk(const SynDelayLine* first, double rate, double depth) {
  SynOffsetWalk o;
  o.walk = syn_phase_walk(syn_delay_phase_step(rate), first->phase);
  o.depth4 = depth * depth * depth * depth;
  return o;
}

// How far ahead of x the sine stays less than `up` above and `down` below
// sin x (both above 0). Over h ahead the sine moves by cos x h plus at most
// h^2 / 2 either way; cos x is known to within a bound from the sine, and
// its sign from the quarter x lies in, away from the quarters' ends.
inline double syn_sine_reach(double x, double sine, double up, double down) {
  constexpr double kQuarter = SYN_TWO_PI / 4.0, kEdge = 1e-6;
  double c = std::sqrt(std::max(0.0, (1.0 - sine) * (1.0 + sine))) + 1e-7;
  double hi = c, lo = -c;  // bounds on cos x
  if (x < kQuarter - kEdge || x > 3.0 * kQuarter + kEdge) lo = 0.0;
  else if (x > kQuarter + kEdge && x < 3.0 * kQuarter - kEdge) hi = 0.0;
  // The roots of h^2 / 2 + hi h = up and h^2 / 2 - lo h = down, in the
  // form that does not cancel.
  double rise = 2.0 * up / (hi + std::sqrt(hi * hi + 2.0 * up));
  double fall = 2.0 * down / (-lo + std::sqrt(lo * lo + 2.0 * down));
  return std::min(rise, fall) * (1.0 - 1e-6);
}

// Inline in every loop that walks: it runs once a frame.
[[gnu::always_inline]] inline int syn_offset_next(SynOffsetWalk& o) {
  double next = syn_phase_next(o.walk);
  // Depth 0 gives m = 0 whatever the sine says.
  if (o.depth4 == 0.0) return 0;
  const double scale = o.depth4 * SYN_DELAY_MOD_SCALE;
  auto offset = [scale](double sine) { return static_cast<int>(std::nearbyint((1.0 + sine) * scale)); };
  // Covers the library sine's own error and the rounding of the bounds.
  constexpr double kSlack = 1e-9;
  double x = SYN_TWO_PI * next;  // the unrounded phase, as the unit takes it
  double ahead = x - o.anchor;
  if (!(ahead >= 0.0 && ahead <= o.reach)) {
    double sine = std::sin(x);
    o.held = offset(sine);
    // The room to where the offset would round the other way, up and down,
    // checked at both ends.
    double v = (1.0 + sine) * scale;
    double up = (o.held + 0.5 - v) / scale - kSlack, down = (v - (o.held - 0.5)) / scale - kSlack;
    o.anchor = x;
    o.reach = -1.0;
    if (up > 0.0 && down > 0.0 && offset(sine + up) == o.held && offset(sine - down) == o.held)
      o.reach = syn_sine_reach(x, sine, up, down) - kSlack;
  }
  return o.held;
}

// The offsets of n frames into m; returns the largest.
inline int syn_delay_offsets(SynDelayLine* first, double rate, double depth, int* m, int n) {
  SynOffsetWalk o = syn_offset_walk(first, rate, depth);
  int largest = 0;
  for (int s = 0; s < n; ++s) {
    m[s] = syn_offset_next(o);
    largest = std::max(largest, m[s]);
  }
  first->phase = o.phase();
  return largest;
}

// A phase at +0 that moves by 0 stays there: such a unit reads at the same
// offset in every frame.
inline bool syn_delay_phase_fixed(const SynDelayLine* first, double rate) {
  return syn_delay_phase_step(rate) == 0.0 && first->phase == 0.0f &&
         !std::signbit(first->phase);
}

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

// Lines lines side by side over the block; the group that holds the unit's
// last line also runs the DC blocker (kept in `blocker`), in the same loop,
// so that the two feedback paths overlap too. Each group asks m once a frame,
// in frame order.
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
