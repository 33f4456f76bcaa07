// Each unit's own step over a range of a block's frames, where it has one
// (the unit table's `block` column): its state in registers, its
// modulation from its rows, and the unit's own frame arithmetic.
#include <algorithm>
#include <cstring>

#include "render.h"
#include "synth.h"
#include "unit_types.h"

SynUnitFrames syn_unit_frames_of(const SynBlockRun& r, int k) {
  SynUnitFrames x;
  x.p = r.plan->unit[k];
  SynUnitCall& u = x.u;
  u.value = r.values + x.p.value;
  u.byte = r.plan->bytes + x.p.value;
  u.work = r.voice->work[k];
  u.voice = r.voice;
  u.blocks = nullptr;  // ACC reads the quads through the run
  u.cache = syn_unit_types[x.p.op].power ? r.cache + k : nullptr;
  u.context = r.context;
  x.rows = r.rows;
  x.quads = r.quads;
  x.row_word = x.p.row >= 0 ? &r.voice->work[r.plan->row_unit[x.p.row]][r.plan->row_word[x.p.row]] : nullptr;
  x.acc = r.acc;
  x.acc_stride = r.acc_stride;
  x.acc_silent = r.acc_silent;
  x.record = syn_unit_types[x.p.op].records != nullptr ? &syn_delay_buffer[r.record + x.p.record] : nullptr;
  // An echo whose phase stands still reads at one offset all block long.
  x.fixed = x.record != nullptr && syn_delay_phase_fixed(x.record, u.value[4]);
  x.m = x.fixed ? syn_delay_modulation(x.record, u.value[4], u.value[5]) : 0;
  return x;
}

namespace {

// An echo or reverberator over frames from to to - 1: the read offsets first,
// in a loop of their own (the modulation phase moves frame by frame, mostly
// in runs that need no rounding), then one line at a time over all frames
// when no frame reads what this block wrote, else frame by frame.
void dll_frames(SynUnitFrames& x, double* top, int n) {
  const float* value = x.u.value;
  const uint8_t* byte = x.u.byte;
  int m[SYN_BLOCK_FRAMES];
  int largest = x.m;
  if (x.fixed && syn_delay_lines_apart(byte, x.m, n)) {
    syn_delay_block_fixed(value, byte, x.record, top, SYN_STACK_SIZE, x.m, n);
    return;
  }
  if (x.fixed) std::fill(m, m + n, x.m);
  else largest = syn_delay_offsets(x.record, value[4], value[5], m, n);
  if (syn_delay_lines_apart(byte, largest, n)) {
    syn_delay_block(value, byte, x.record, top, SYN_STACK_SIZE, m, n);
    return;
  }
  for (int s = 0; s < n; ++s)
    top[s * SYN_STACK_SIZE] = syn_delay_lines(value, byte, x.record, top[s * SYN_STACK_SIZE], m[s]);
}


}  // namespace

// An echo that has only been fed zeros for as long as its longest line, and
// has written only zeros and kept its state at zero meanwhile, holds only
// zeros: while it is fed zeros it gives zeros, and only its positions and
// phase move. Before its voice first sounds, an echo spends most of its
// time so.
void syn_rows::dll_block(const SynBlockRun& r, int k, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, k);
  const uint8_t* byte = x.u.byte;
  const int n = to - from, lines = byte[7];
  double* top = &x.rows->stack[from][x.p.depth - 1];
  if (r.zero_frames == nullptr) {
    dll_frames(x, top, n);
    return;
  }
  int& zero = r.zero_frames[k];
  const int longest = syn_delay_longest(byte);
  // A line that rings keeps a damping state that is not zero: it is not
  // looked at further.
  if (!syn_delay_state_zero(x.record, lines) || !syn_zeros_in(top, n)) {
    zero = 0;
    dll_frames(x, top, n);
    return;
  }
  if (zero >= longest) {
    for (int s = 0; s < n; ++s) top[s * SYN_STACK_SIZE] = 0.0;
    syn_delay_skip_zeros(x.u.value, byte, x.record, n);
    return;
  }
  int written[SYN_DELAY_TIMES];
  for (int j = 0; j < lines; ++j) written[j] = x.record[j].write;
  dll_frames(x, top, n);
  zero = syn_delay_wrote_zeros(x.record, byte, written, n) && syn_delay_state_zero(x.record, lines)
             ? std::min(zero + n, longest)
             : 0;
}

namespace {

// The oscillator's frames from to to - 1 with its wave known (the flag bit
// that selects it, 0 for none): the phase stays in a register, and each
// modulation word comes from its row where a store in another step fills
// it, else from the workspace, which nothing else writes during the step.
// The unit's own parts of a frame (vco.h), frame by frame. Given: the phase of
// every frame is given (see vco_pair_block), as the unit's own recurrence
// leaves it before it is rounded.
template <int Wave, bool ShapeMoves, bool Given>
void vco_frames(SynUnitFrames& x, int from, int to, const double* given) {
  SynUnitCall& u = x.u;
  SynWord* w = u.work;
  const SynVcoWords words = syn_vco_words(x);
  const float* const* mod = words.mod;
  const int* stride = words.stride;
  double* out = &x.rows->stack[0][x.p.depth];
  if (u.voice->note == 0) {
    for (int s = from; s < to; ++s) out[s * SYN_STACK_SIZE] = 0.0;
  } else {
    const double color = u.value[3], shape = u.value[4];
    float position = w[0].f;
    // A shape that no store moves holds all block long, and so does a pitch.
    SynShapeCurve curve = syn_shape_curve(shape + mod[6][0]);
    const bool pitch_moves = syn_vco_pitch_moves(words);
    const double held_increment = Given || pitch_moves || from == to ? 0.0 : syn_vco_frame_increment(u, words, from);
    for (int s = from; s < to; ++s) {
      double next;
      if constexpr (Given) next = given[s];
      else next = syn_vco_advance(position, pitch_moves ? syn_vco_frame_increment(u, words, s) : held_increment);
      position = static_cast<float>(next);
      // Noise takes the seed the block run placed before the chain's first
      // draw of the frame, past the chain's draws before this one.
      if constexpr (Wave == SYN_NOISE) {
        int32_t seed = x.rows->seed[s];
        syn_random_skip(&seed, x.p.draw);
        *u.context->seed = seed;
      }
      if constexpr (ShapeMoves) curve = syn_shape_curve(shape + mod[6][s]);
      out[s * SYN_STACK_SIZE] = syn_vco_output<Wave>(u, next, color + mod[5][s * stride[5]], curve);
    }
    w[0].f = position;
  }
  // The loaded words end as the last frame left them.
  for (int n = 0; n < x.p.loads; ++n)
    w[x.p.load[n].word].f = x.rows->store[x.p.load[n].row][to - x.p.load[n].lag];
}

}  // namespace

// The filter's frames from to to - 1, its state words in registers and its
// frequency modulation from its row or its workspace: the unit's own step.
void syn_rows::vcf_block(const SynBlockRun& r, int k, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, k);
  SynUnitCall& u = x.u;
  SynWord* w = u.work;
  const float* modulation = &w[4].f;
  int stride = 0;
  for (int n = 0; n < x.p.loads; ++n)
    if (x.p.load[n].word == 4) {
      modulation = &x.rows->store[x.p.load[n].row][1 - x.p.load[n].lag];
      stride = 1;
    }
  if (u.voice->note != 0) {
    const double frequency = u.value[0], resonance = u.value[1];
    const int type = u.byte[2];
    SynVcfState st = syn_vcf_state(w);
    double* top = &x.rows->stack[0][x.p.depth - 1];
    for (int s = from; s < to; ++s)
      top[s * SYN_STACK_SIZE] = syn_vcf_step(st, frequency, resonance, type, modulation[s * stride], top[s * SYN_STACK_SIZE]);
    syn_vcf_keep(w, st);
  }
  // Any other loaded word, and the modulation, end as the last frame left
  // them.
  for (int n = 0; n < x.p.loads; ++n)
    w[x.p.load[n].word].f = x.rows->store[x.p.load[n].row][to - x.p.load[n].lag];
}

namespace {

template <bool ShapeMoves, bool Given>
void vco_wave_frames(SynUnitFrames& x, int from, int to, const double* given) {
  int flags = x.u.byte[6];
  if (x.p.draw >= 0) {
    vco_frames<SYN_NOISE, ShapeMoves, Given>(x, from, to, given);
  } else if (flags & SYN_SINE) {
    vco_frames<SYN_SINE, ShapeMoves, Given>(x, from, to, given);
  } else if (flags & SYN_TRISAW) {
    vco_frames<SYN_TRISAW, ShapeMoves, Given>(x, from, to, given);
  } else if (flags & SYN_PULSE) {
    vco_frames<SYN_PULSE, ShapeMoves, Given>(x, from, to, given);
  } else {
    vco_frames<0, ShapeMoves, Given>(x, from, to, given);
  }
}

template <bool Given>
void vco_run(SynUnitFrames& x, int from, int to, const double* given) {
  bool shape_moves = false;
  for (int n = 0; n < x.p.loads; ++n) shape_moves = shape_moves || x.p.load[n].word == 6;
  if (shape_moves) vco_wave_frames<true, Given>(x, from, to, given);
  else vco_wave_frames<false, Given>(x, from, to, given);
}

}  // namespace

void syn_rows::vco_block(const SynBlockRun& r, int k, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, k);
  vco_run<false>(x, from, to, nullptr);
}

// Two oscillators in neighbouring steps over frames from to to - 1 of a
// sounding voice: each phase is a recurrence that waits on its previous
// frame and has little else to do beside it, so the two phases run side by
// side first, then each oscillator's wave from its phases.
void syn_rows::vco_pair_block(const SynBlockRun& r, int a, int b, int from, int to) {
  if (r.voice->note == 0) {
    syn_rows::vco_block(r, a, from, to);
    syn_rows::vco_block(r, b, from, to);
    return;
  }
  SynUnitFrames x = syn_unit_frames_of(r, a), y = syn_unit_frames_of(r, b);
  double increment[2][SYN_BLOCK_FRAMES], phase[2][SYN_BLOCK_FRAMES];
  SynUnitFrames* unit[2] = {&x, &y};
  for (int v = 0; v < 2; ++v) {
    const SynVcoWords words = syn_vco_words(*unit[v]);
    if (syn_vco_pitch_moves(words)) {
      for (int s = from; s < to; ++s) increment[v][s] = syn_vco_frame_increment(unit[v]->u, words, s);
    } else {
      const double held = syn_vco_frame_increment(unit[v]->u, words, from);
      for (int s = from; s < to; ++s) increment[v][s] = held;
    }
  }
  float pa = x.u.work[0].f, pb = y.u.work[0].f;
  for (int s = from; s < to; ++s) {
    double na = syn_vco_advance(pa, increment[0][s]), nb = syn_vco_advance(pb, increment[1][s]);
    pa = static_cast<float>(na);
    pb = static_cast<float>(nb);
    phase[0][s] = na;
    phase[1][s] = nb;
  }
  vco_run<true>(x, from, to, phase[0]);
  vco_run<true>(y, from, to, phase[1]);
}
