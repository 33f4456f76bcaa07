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
