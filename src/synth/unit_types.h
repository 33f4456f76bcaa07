// The unit table: one row per unit type, indexed by opcode, and the one place
// that says what a unit is. A row gives the unit's name and parameter count,
// how it uses the value stack, which workspace words it keeps state in and
// which it reads as modulation, whether its Power calls may be cached,
// its delay records and noise draws, and how it runs: one frame for the
// plain machine, one frame inside a block, a step over a block, and two of
// it in neighbouring steps where it has a way of its own for that. The
// machine, the chain streams, the planner and both renderers read it.
#pragma once
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "unit_block.h"
#include "units.h"

// Stack slots (bit n: the nth value from the bottom) a unit reads and
// writes when it starts at depth d, the depth it leaves, and the lowest and
// highest slots it touches (for the planner's bounds check).
struct SynStackAccess {
  uint32_t reads, writes;
  int after;
  int lowest, highest;
};

constexpr uint32_t syn_slots(int from, int to) {  // from to to - 1
  uint32_t m = 0;
  for (int n = from; n < to; ++n) m |= 1u << n;
  return m;
}

using SynStackFunc = SynStackAccess (*)(const uint8_t* bytes, int d);
using SynBlockFunc = void (*)(const SynBlockRun& r, int unit, int from, int to);
using SynPairFunc = void (*)(const SynBlockRun& r, int a, int b, int from, int to);
using SynCountFunc = int (*)(const uint8_t* bytes);
using SynTestFunc = bool (*)(const uint8_t* bytes);
// What a frame of the unit costs, a small stack operation being 1, from its
// bytes and the modulation words (bit w) that a store in its chain writes.
using SynCostFunc = double (*)(const uint8_t* bytes, uint8_t modulated);

struct SynUnitType {
  const char* name;
  uint8_t params;      // parameter bytes in the value stream
  bool gated;          // with the voice silent it only keeps its stack effect
  // With the voice silent it gives the same values in every frame when what
  // it reads does: it keeps no state that moves on its own.
  bool quiet;
  bool power;          // its Power arguments repeat: a cache per unit is exact
  bool pairs;          // keeps state frame to frame: a block runs it beside a neighbour
  // What it gives follows from more than the voice's words since the
  // note-on: from state a note-on does not clear (delay records) or from
  // other voices (the instruments' quads). A note's record ends before it.
  bool outlives_notes;
  uint8_t state;       // workspace words it keeps state in (bit w)
  uint8_t modulation;  // words it reads and only a modulation store writes
  SynCostFunc cost;    // rough cost of a frame, from a profile of the block renderer
  SynStackFunc stack;
  SynCountFunc records;  // delay records it takes, or null
  SynCountFunc draws;    // noise values it draws in a sounding frame, or null
  // Whether, with the unit's inputs, its values follow from nothing but
  // when the voice's notes start and are released: not the note itself,
  // nor the generator, nor state outside the voice block (null: never).
  SynTestFunc timed;
  SynUnitFunc frame;     // one frame, as the plain machine calls it
  SynFramePart part;     // its part of one frame inside a block
  SynBlockFunc block;    // a step of its own over a range of frames
  // Two of it in neighbouring steps over a range of frames, side by side,
  // for a unit that is not paired frame by frame (null: none).
  SynPairFunc same_pair = nullptr;
};

namespace syn_rows {

constexpr SynStackAccess push(int d, int n) { return {0, syn_slots(d, d + n), d + n, d, d + n - 1}; }
constexpr SynStackAccess replace(int d) { return {syn_slots(d - 1, d), syn_slots(d - 1, d), d, d - 1, d - 1}; }

template <int Cost10>
constexpr double flat_cost(const uint8_t*, uint8_t) { return Cost10 / 10.0; }

// ENV: a modulated rate misses its Power cache.
inline double env_cost(const uint8_t*, uint8_t modulated) { return modulated & ((1 << 3) | (1 << 4) | (1 << 6)) ? 7.0 : 4.5; }
inline SynStackAccess env_stack(const uint8_t*, int d) { return push(d, 1); }
inline void env_part(SynUnitFrames& x, double* sp, int) { synENV_func(x.u, sp); }

// VCO: a sine takes the library's sin every frame, a modulated pitch misses
// the Power cache.
inline double vco_cost(const uint8_t* b, uint8_t modulated) {
  return 7.0 + (b[6] & SYN_SINE ? 8.0 : 0.0) + (modulated & ((1 << 1) | (1 << 2)) ? 10.0 : 0.0);
}
// A noise oscillator takes the seed its block run placed before the
// chain's first draw of the frame, past the draws of those before it.
inline SynStackAccess vco_stack(const uint8_t*, int d) { return push(d, 1); }
inline int vco_draws(const uint8_t* b) { return syn_draws_noise(b[6]) ? 1 : 0; }
// A low-frequency oscillator ignores the note; noise follows the generator.
inline bool vco_timed(const uint8_t* b) { return (b[6] & SYN_LFO) && !syn_draws_noise(b[6]); }
inline void vco_part(SynUnitFrames& x, double* sp, int s) {
  if (x.p.draw >= 0) {
    *x.u.context->seed = x.rows->seed[s];
    syn_random_skip(x.u.context->seed, x.p.draw);
  }
  synVCO_func(x.u, sp);
}
// A step of its own keeps the phase and the modulation in registers.
void vco_block(const SynBlockRun& r, int k, int from, int to);
// Two in neighbouring steps run their phases side by side.
void vco_pair_block(const SynBlockRun& r, int a, int b, int from, int to);

// VCF, DST
inline SynStackAccess replace_stack(const uint8_t*, int d) { return replace(d); }
inline void vcf_part(SynUnitFrames& x, double* sp, int) { synVCF_func(x.u, sp); }
void vcf_block(const SynBlockRun& r, int k, int from, int to);
inline void dst_part(SynUnitFrames& x, double* sp, int) { synDST_func(x.u, sp); }

// DLL: its records come from the block run, its lines run over the whole
// block where they can (render_block.cpp).
inline int dll_records(const uint8_t* b) { return b[7]; }
// Each line adds to the cost; a moving read offset takes a sine.
inline double dll_cost(const uint8_t* b, uint8_t) { return 2.5 + 1.25 * b[7] + (b[5] != 0 ? 7.0 : 0.0); }
inline void dll_part(SynUnitFrames& x, double* sp, int) {
  int m = x.fixed ? x.m : syn_delay_modulation(x.record, x.u.value[4], x.u.value[5]);
  sp[-1] = syn_delay_lines(x.u.value, x.u.byte, x.record, sp[-1], m);
}
void dll_block(const SynBlockRun& r, int k, int from, int to);

// FOP: the operation is known once per block, so each code gets a loop.
inline SynStackAccess fop_stack(const uint8_t* b, int d) {
  switch (b[0]) {
    case 1: return {0, 0, d - 1, d - 1, d - 1};
    case 2: case 3: return {syn_slots(d - 2, d), syn_slots(d - 2, d - 1), d - 1, d - 2, d - 1};
    case 4: return {syn_slots(d - 1, d), syn_slots(d, d + 1), d + 1, d - 1, d};
    case 5: return {syn_slots(d - 2, d), syn_slots(d - 2, d), d, d - 2, d - 1};
    case 6: case 7: return {syn_slots(d - 2, d), syn_slots(d - 1, d), d, d - 2, d - 1};
    case 8: return {syn_slots(d - 4, d), syn_slots(d - 4, d - 2), d - 2, d - 4, d - 1};
    default: return {0, 0, d, d, d};
  }
}
inline void fop_part(SynUnitFrames& x, double* sp, int) { synFOP_func(x.u, sp); }
template <int Code>
inline void fop_code_block(const SynBlockRun& r, int depth, int from, int to) {
  for (int s = from; s < to; ++s) syn_stack_op<Code>(r.rows->stack[s] + depth);
}
inline void fop_block(const SynBlockRun& r, int k, int from, int to) {
  const int depth = r.plan->unit[k].depth;
  switch (r.plan->bytes[r.plan->unit[k].value]) {
    case 1: break;  // a drop moves only the stack's depth, which the plan keeps
    case 2: fop_code_block<2>(r, depth, from, to); break;
    case 3: fop_code_block<3>(r, depth, from, to); break;
    case 4: fop_code_block<4>(r, depth, from, to); break;
    case 5: fop_code_block<5>(r, depth, from, to); break;
    case 6: fop_code_block<6>(r, depth, from, to); break;
    case 7: fop_code_block<7>(r, depth, from, to); break;
    case 8: fop_code_block<8>(r, depth, from, to); break;
    default: break;  // leaves the stack as it is
  }
}

// FST: a store read by a unit in another step also goes into its row.
inline SynStackAccess fst_stack(const uint8_t*, int d) { return {syn_slots(d - 1, d), 0, d, d - 1, d - 1}; }
inline void fst_part(SynUnitFrames& x, double* sp, int s) {
  synFST_func(x.u, sp);
  if (x.p.row >= 0) x.rows->store[x.p.row][s + 1] = x.row_word->f;
}
// A step of its own holds the scale and the word it writes.
inline void fst_block(const SynBlockRun& r, int k, int from, int to) {
  const SynUnitPlan& p = r.plan->unit[k];
  const double scale = syn_store_scale(r.values[p.value]);
  const int destination = r.plan->bytes[p.value + 1];
  float* row = p.row >= 0 ? r.rows->store[p.row] + 1 : nullptr;
  float v = 0.0f;
  for (int s = from; s < to; ++s) {
    v = syn_store_value(scale, r.rows->stack[s][p.depth - 1]);
    if (row != nullptr) row[s] = v;
  }
  if (to > from) r.voice->work[destination / SYN_WORDS_PER_UNIT][destination % SYN_WORDS_PER_UNIT].f = v;
}

// PAN: a step of its own holds the panning.
inline SynStackAccess pan_stack(const uint8_t*, int d) { return {syn_slots(d - 1, d), syn_slots(d - 1, d + 1), d + 1, d - 1, d}; }
inline void pan_part(SynUnitFrames& x, double* sp, int) { synPAN_func(x.u, sp); }
inline void pan_block(const SynBlockRun& r, int k, int from, int to) {
  const SynUnitPlan& p = r.plan->unit[k];
  const double panning = r.values[p.value];
  for (int s = from; s < to; ++s) {
    double* sp = r.rows->stack[s] + p.depth;
    syn_pan_pair(panning, sp[-1], sp - 1);
  }
}

// OUT: a block keeps every frame's quad; a step of its own runs the frames
// side by side.
inline SynStackAccess out_stack(const uint8_t*, int d) { return {syn_slots(d - 2, d), 0, d - 2, d - 2, d - 1}; }
inline void out_part(SynUnitFrames& x, double* sp, int s) { syn_out(x.u, sp, x.quads[s]); }
inline void out_block(const SynBlockRun& r, int k, int from, int to) {
  const SynUnitPlan& p = r.plan->unit[k];
  const double gain = r.values[p.value], aux = r.values[p.value + 1];
  for (int s = from; s < to; ++s) syn_out_quad(gain, aux, r.rows->stack[s] + p.depth - 2, r.quads[s]);
}

// ACC: the instruments' quads of the frame, wherever the block run has them.
inline SynStackAccess acc_stack(const uint8_t*, int d) { return push(d, 2); }
inline void acc_part(SynUnitFrames& x, double* sp, int s) {
  syn_accumulate(x.u.byte, [&x, s](int b) { return x.acc + b * x.acc_stride + 4 * s; }, sp,
                 x.acc_silent[syn_accumulated_pair(x.u.byte) / 2]);
}
// A step of its own takes the pair from every quad of a frame in block
// order, as the unit does, from the instruments heard in the block.
inline void acc_block(const SynBlockRun& r, int k, int from, int to) {
  const SynUnitPlan& p = r.plan->unit[k];
  const int pair = syn_accumulated_pair(r.plan->bytes + p.value);
  const float* heard[SYN_INSTRUMENTS];
  int count = 0;
  for (int b = 0; b < SYN_INSTRUMENTS; ++b)
    if (!(r.acc_silent[pair / 2] >> b & 1)) heard[count++] = r.acc + b * r.acc_stride + pair;
  for (int s = from; s < to; ++s) {
    double* sp = r.rows->stack[s] + p.depth;
#if defined(__SSE2__)
    // Left and right side by side: the same sums in the same order, lane by
    // lane, with half the loads, conversions and additions.
    __m128d sum = _mm_setzero_pd();
    for (int n = 0; n < count; ++n)
      sum = _mm_add_pd(sum, _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(heard[n] + 4 * s)))));
    _mm_storeu_pd(sp, _mm_shuffle_pd(sum, sum, 1));
#else
    double left = 0.0, right = 0.0;
    for (int n = 0; n < count; ++n) {
      const float* quad = heard[n] + 4 * s;
      left += quad[0];
      right += quad[1];
    }
    sp[0] = right;
    sp[1] = left;
#endif
  }
}

// The end of a chain is no unit.
inline SynStackAccess end_stack(const uint8_t*, int d) { return {0, 0, d, d, d}; }
inline void end_part(SynUnitFrames&, double*, int) {}

inline bool always(const uint8_t*) { return true; }

constexpr uint8_t words(std::initializer_list<int> w) {
  uint8_t m = 0;
  for (int b : w) m = static_cast<uint8_t>(m | 1 << b);
  return m;
}

}  // namespace syn_rows

// The rows' own parts are in syn_rows (above).
inline constexpr SynUnitType syn_unit_types[SYN_OPCODES] = {
    {.name = "END", .params = 0, .gated = false, .quiet = true, .power = false, .pairs = false, .outlives_notes = false,
     .state = 0, .modulation = 0, .cost = syn_rows::flat_cost<0>, .stack = syn_rows::end_stack, .records = nullptr, .draws = nullptr,
     .timed = syn_rows::always, .frame = nullptr, .part = syn_rows::end_part, .block = syn_block_frames<syn_rows::end_part>},
    {.name = "ENV", .params = 5, .gated = true, .quiet = true, .power = true, .pairs = true, .outlives_notes = false,
     .state = syn_rows::words({0, 1}), .modulation = syn_rows::words({2, 3, 4, 6}), .cost = syn_rows::env_cost, .stack = syn_rows::env_stack, .records = nullptr,
     .draws = nullptr, .timed = syn_rows::always, .frame = synENV_func, .part = syn_rows::env_part, .block = syn_block_frames<syn_rows::env_part>},
    {.name = "VCO", .params = 7, .gated = true, .quiet = true, .power = true, .pairs = false, .outlives_notes = false,
     .state = syn_rows::words({0}), .modulation = syn_rows::words({1, 2, 5, 6}), .cost = syn_rows::vco_cost, .stack = syn_rows::vco_stack, .records = nullptr,
     .draws = syn_rows::vco_draws, .timed = syn_rows::vco_timed, .frame = synVCO_func, .part = syn_rows::vco_part, .block = syn_rows::vco_block,
     .same_pair = syn_rows::vco_pair_block},
    {.name = "VCF", .params = 3, .gated = true, .quiet = true, .power = false, .pairs = true, .outlives_notes = false,
     .state = syn_rows::words({0, 1, 2, 3}), .modulation = syn_rows::words({4}), .cost = syn_rows::flat_cost<55>, .stack = syn_rows::replace_stack,
     .records = nullptr, .draws = nullptr, .timed = syn_rows::always, .frame = synVCF_func, .part = syn_rows::vcf_part, .block = syn_rows::vcf_block},
    {.name = "DST", .params = 2, .gated = true, .quiet = true, .power = false, .pairs = true, .outlives_notes = false,
     .state = syn_rows::words({0, 1}), .modulation = 0, .cost = syn_rows::flat_cost<50>, .stack = syn_rows::replace_stack, .records = nullptr,
     .draws = nullptr, .timed = syn_rows::always, .frame = synDST_func, .part = syn_rows::dst_part, .block = syn_block_frames<syn_rows::dst_part>},
    // Its state is in its delay records, which outlive the notes.
    {.name = "DLL", .params = 8, .gated = false, .quiet = false, .power = false, .pairs = false, .outlives_notes = true,
     .state = 0, .modulation = 0, .cost = syn_rows::dll_cost, .stack = syn_rows::replace_stack, .records = syn_rows::dll_records, .draws = nullptr,
     .timed = nullptr, .frame = synDLL_func, .part = syn_rows::dll_part, .block = syn_rows::dll_block},
    {.name = "FOP", .params = 1, .gated = false, .quiet = true, .power = false, .pairs = false, .outlives_notes = false,
     .state = 0, .modulation = 0, .cost = syn_rows::flat_cost<10>, .stack = syn_rows::fop_stack, .records = nullptr, .draws = nullptr,
     .timed = syn_rows::always, .frame = synFOP_func, .part = syn_rows::fop_part, .block = syn_rows::fop_block},
    {.name = "FST", .params = 2, .gated = false, .quiet = true, .power = false, .pairs = false, .outlives_notes = false,
     .state = 0, .modulation = 0, .cost = syn_rows::flat_cost<15>, .stack = syn_rows::fst_stack, .records = nullptr, .draws = nullptr,
     .timed = syn_rows::always, .frame = synFST_func, .part = syn_rows::fst_part, .block = syn_rows::fst_block},
    {.name = "PAN", .params = 1, .gated = false, .quiet = true, .power = false, .pairs = false, .outlives_notes = false,
     .state = 0, .modulation = 0, .cost = syn_rows::flat_cost<10>, .stack = syn_rows::pan_stack, .records = nullptr, .draws = nullptr,
     .timed = syn_rows::always, .frame = synPAN_func, .part = syn_rows::pan_part, .block = syn_rows::pan_block},
    {.name = "OUT", .params = 2, .gated = false, .quiet = true, .power = false, .pairs = false, .outlives_notes = false,
     .state = 0, .modulation = 0, .cost = syn_rows::flat_cost<18>, .stack = syn_rows::out_stack, .records = nullptr, .draws = nullptr,
     .timed = nullptr, .frame = synOUT_func, .part = syn_rows::out_part, .block = syn_rows::out_block},
    // It reads the other voices' quads.
    {.name = "ACC", .params = 1, .gated = false, .quiet = false, .power = false, .pairs = false, .outlives_notes = true,
     .state = 0, .modulation = 0, .cost = syn_rows::flat_cost<70>, .stack = syn_rows::acc_stack, .records = nullptr, .draws = nullptr,
     .timed = nullptr, .frame = synACC_func, .part = syn_rows::acc_part, .block = syn_rows::acc_block},
};

// Delay records and noise draws of a unit with these parameter bytes.
inline int syn_unit_records(uint8_t op, const uint8_t* bytes) {
  return syn_unit_types[op].records ? syn_unit_types[op].records(bytes) : 0;
}
inline int syn_unit_draws(uint8_t op, const uint8_t* bytes) {
  return syn_unit_types[op].draws ? syn_unit_types[op].draws(bytes) : 0;
}

// What the block renderer calls besides a row's step, made from the rows at
// compile time: a unit's frame inside a group, and two units side by side.
using SynGroupFunc = void (*)(SynUnitFrames& x, int s);

template <int Op>
void syn_unit_group_frame(SynUnitFrames& x, int s) {
  syn_block_frame<syn_unit_types[Op].part>(x, s);
}

template <int A, int B>
void syn_unit_pair(const SynBlockRun& r, int a, int b, int from, int to) {
  syn_pair_frames<syn_unit_types[A].part, syn_unit_types[B].part>(r, a, b, from, to);
}

// Two units that keep state frame to frame run frame by frame together; two
// of another type run its own pair function, if it has one; any other two
// are not paired (null), and the planner leaves them apart.
template <int A, int B>
constexpr SynPairFunc syn_pair_func() {
  if constexpr (syn_unit_types[A].pairs && syn_unit_types[B].pairs) return &syn_unit_pair<A, B>;
  else if constexpr (A == B) return syn_unit_types[A].same_pair;
  else return nullptr;
}

template <int... Op>
constexpr std::array<SynGroupFunc, SYN_OPCODES> syn_make_groups(std::integer_sequence<int, Op...>) {
  return {{&syn_unit_group_frame<Op>...}};
}
template <int A, int... B>
constexpr std::array<SynPairFunc, SYN_OPCODES> syn_make_pair_row(std::integer_sequence<int, B...>) {
  return {{syn_pair_func<A, B>()...}};
}
template <int... A>
constexpr std::array<std::array<SynPairFunc, SYN_OPCODES>, SYN_OPCODES> syn_make_pairs(std::integer_sequence<int, A...>) {
  return {{syn_make_pair_row<A>(std::make_integer_sequence<int, SYN_OPCODES>())...}};
}

inline constexpr std::array<SynGroupFunc, SYN_OPCODES> syn_unit_groups =
    syn_make_groups(std::make_integer_sequence<int, SYN_OPCODES>());
inline constexpr std::array<std::array<SynPairFunc, SYN_OPCODES>, SYN_OPCODES> syn_unit_pairs =
    syn_make_pairs(std::make_integer_sequence<int, SYN_OPCODES>());
