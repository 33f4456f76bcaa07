// How a unit runs inside a block (render_block.h): what it needs in every
// frame, copied into a local so that the unit's own stores do not make the
// compiler fetch it again, and the loops that run a unit, or two units side
// by side, over a range of frames. The units' own parts of this live in
// their rows of the unit table (unit_types.h).
#pragma once
#include "render_block.h"
#include "units.h"

struct SynUnitFrames {
  SynUnitPlan p;
  SynUnitCall u;
  SynBlockRows* rows;
  float (*quads)[4];
  SynWord* row_word;     // FST: the word its row stands for
  const float* acc;      // ACC: see SynBlockRun
  int acc_stride;
  const uint32_t* acc_silent;
  SynDelayLine* record;  // DLL: its first record
  bool fixed;            // DLL: it reads at offset m in every frame
  int m;
};

SynUnitFrames syn_unit_frames_of(const SynBlockRun& r, int k);

// Whether a stack slot (at `top`, frame 0's) holds zero in n frames of a block.
inline bool syn_zeros_in(const double* top, int n) {
  for (int s = 0; s < n; ++s)
    if (top[s * SYN_STACK_SIZE] != 0.0) return false;
  return true;
}

// Where each of an oscillator's modulation words comes from: its row, frame by frame, where a
// store in another step fills it, else the workspace.
struct SynVcoWords {
  const float* mod[SYN_WORDS_PER_UNIT];
  int stride[SYN_WORDS_PER_UNIT];
};

inline SynVcoWords syn_vco_words(const SynUnitFrames& x) {
  SynVcoWords m;
  for (int word = 0; word < SYN_WORDS_PER_UNIT; ++word) {
    m.mod[word] = &x.u.work[word].f;
    m.stride[word] = 0;
  }
  for (int n = 0; n < x.p.loads; ++n) {
    const SynLoad& l = x.p.load[n];
    m.mod[l.word] = &x.rows->store[l.row][1 - l.lag];
    m.stride[l.word] = 1;
  }
  return m;
}

inline bool syn_vco_pitch_moves(const SynVcoWords& m) { return m.stride[1] != 0 || m.stride[2] != 0; }

// An oscillator's phase increment in frame s of a sounding voice.
[[gnu::always_inline]] inline double syn_vco_frame_increment(SynUnitCall& u, const SynVcoWords& m, int s) {
  return syn_vco_increment(u, m.mod[1][s * m.stride[1]], m.mod[2][s * m.stride[2]]);
}

// A unit's own part of one frame: it runs on that frame's stack at sp.
using SynFramePart = void (*)(SynUnitFrames& x, double* sp, int s);

// The unit of x in frame s of the block: its loaded words first, then its
// own part, which also leaves what other steps read.
template <SynFramePart Part>
inline void syn_block_frame(SynUnitFrames& x, int s) {
  const SynUnitPlan& p = x.p;
  for (int n = 0; n < p.loads; ++n)
    x.u.work[p.load[n].word].f = x.rows->store[p.load[n].row][s + 1 - p.load[n].lag];
  Part(x, x.rows->stack[s] + p.depth, s);
}

// One unit over frames from to to - 1: the unit is known at compile time,
// so the loop holds its own code and nothing else.
template <SynFramePart Part>
void syn_block_frames(const SynBlockRun& r, int k, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, k);
  for (int s = from; s < to; ++s) syn_block_frame<Part>(x, s);
}

// Two neighbouring steps taken together frame by frame (the chain's own
// order for those two), so that the two units' work from frame to frame
// overlaps instead of each waiting on its own previous frame.
template <SynFramePart A, SynFramePart B>
void syn_pair_frames(const SynBlockRun& r, int a, int b, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, a), y = syn_unit_frames_of(r, b);
  for (int s = from; s < to; ++s) {
    syn_block_frame<A>(x, s);
    syn_block_frame<B>(y, s);
  }
}
