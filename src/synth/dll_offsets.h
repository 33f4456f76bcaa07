// DLL: where its lines read. The modulation phase moves every frame, and the
// read offset follows its sine; over a block both move in runs that need
// neither a rounding test nor a sine every frame, with the unit's values.
#pragma once
#include <cmath>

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
