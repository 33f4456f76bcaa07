// The oscillator's block steps: one oscillator over a range of frames, or
// two side by side in one loop, each with its wave known at compile time.
#include <array>
#include <cmath>

#include "unit_types.h"
#include "vco_block.h"

namespace {

template <int Wave>
void vco_frames(SynUnitFrames& x, int from, int to) {
  if (x.u.voice->note == 0) {
    double* out = &x.rows->stack[0][x.p.depth];
    for (int s = from; s < to; ++s) out[s * SYN_STACK_SIZE] = 0.0;
    for (int n = 0; n < x.p.loads; ++n)
      x.u.work[x.p.load[n].word].f = x.rows->store[x.p.load[n].row][to - x.p.load[n].lag];
    return;
  }
  SynVcoFrames<Wave> v(x);
  for (int s = from; s < to; ++s) v.frame(s);
  v.end(to);
}

// Two oscillators side by side, frame by frame in chain order: each one's
// phase waits on its own last frame, so the two chains of roundings overlap.
template <int WaveA, int WaveB>
void vco_pair_frames(SynUnitFrames& x, SynUnitFrames& y, int from, int to) {
  SynVcoFrames<WaveA> a(x);
  SynVcoFrames<WaveB> b(y);
  for (int s = from; s < to; ++s) {
    a.frame(s);
    b.frame(s);
  }
  a.end(to);
  b.end(to);
}

using VcoPairFunc = void (*)(SynUnitFrames&, SynUnitFrames&, int, int);
template <int A, int... B>
constexpr std::array<VcoPairFunc, SYN_VCO_WAVES> vco_pair_row(std::integer_sequence<int, B...>) {
  return {{&vco_pair_frames<syn_vco_waves[A], syn_vco_waves[B]>...}};
}
template <int... A>
constexpr std::array<std::array<VcoPairFunc, SYN_VCO_WAVES>, 5> vco_pair_table(std::integer_sequence<int, A...>) {
  return {{vco_pair_row<A>(std::make_integer_sequence<int, SYN_VCO_WAVES>())...}};
}
constexpr std::array<std::array<VcoPairFunc, SYN_VCO_WAVES>, 5> kVcoPairs = vco_pair_table(std::make_integer_sequence<int, SYN_VCO_WAVES>());

}  // namespace

void syn_rows::vco_block(const SynBlockRun& r, int k, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, k);
  switch (syn_vco_wave(x)) {
    case 0: vco_frames<SYN_NOISE>(x, from, to); break;
    case 1: vco_frames<SYN_SINE>(x, from, to); break;
    case 2: vco_frames<SYN_TRISAW>(x, from, to); break;
    case 3: vco_frames<SYN_PULSE>(x, from, to); break;
    default: vco_frames<0>(x, from, to); break;
  }
}

void syn_rows::vco_pair(const SynBlockRun& r, int a, int b, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, a), y = syn_unit_frames_of(r, b);
  if (r.voice->note == 0) {
    vco_block(r, a, from, to);
    vco_block(r, b, from, to);
    return;
  }
  kVcoPairs[syn_vco_wave(x)][syn_vco_wave(y)](x, y, from, to);
}
