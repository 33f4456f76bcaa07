#include "render_block.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "render.h"
#include "synth.h"
#include "unit_types.h"
#include "vco_block.h"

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
  x.record = syn_unit_types[x.p.op].records != nullptr ? &syn_delay_buffer[r.record + x.p.record] : nullptr;
  // An echo whose phase stands still reads at one offset all block long.
  x.fixed = x.record != nullptr && syn_delay_phase_fixed(x.record, u.value[4]);
  x.m = x.fixed ? syn_delay_modulation(x.record, u.value[4], u.value[5]) : 0;
  return x;
}

// An echo or reverberator over frames from to to - 1: the read offsets first
// (the modulation phase moves frame by frame), then one line at a time over
// all frames when no frame reads what this block wrote, else frame by
// frame.
void syn_rows::dll_block(const SynBlockRun& r, int k, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, k);
  const float* value = x.u.value;
  const uint8_t* byte = x.u.byte;
  int m[SYN_BLOCK_FRAMES];
  int n = to - from, largest = x.m;
  if (x.fixed) std::fill(m, m + n, x.m);
  else largest = syn_delay_offsets(x.record, value[4], value[5], m, n);
  double* top = &x.rows->stack[from][x.p.depth - 1];
  if (syn_delay_lines_apart(byte, largest, n)) {
    syn_delay_block(value, byte, x.record, top, SYN_STACK_SIZE, m, n);
    return;
  }
  for (int s = 0; s < n; ++s)
    top[s * SYN_STACK_SIZE] = syn_delay_lines(value, byte, x.record, top[s * SYN_STACK_SIZE], m[s]);
}


namespace {

// The filter one frame at a time, its state words in registers and its
// frequency modulation from its row or its workspace: the same expressions
// as synVCF_func, rounded to float where that stores them. A sounding voice
// only (a silent filter leaves its value and words as they are).
struct VcfFrames {
  SynUnitFrames& x;
  const float* modulation;
  int stride;
  double frequency, resonance;
  int type;
  float low, high, band, f;
  double* top;

  explicit VcfFrames(SynUnitFrames& v) : x(v) {
    SynWord* w = x.u.work;
    modulation = &w[4].f;
    stride = 0;
    for (int n = 0; n < x.p.loads; ++n)
      if (x.p.load[n].word == 4) {
        modulation = &x.rows->store[x.p.load[n].row][1 - x.p.load[n].lag];
        stride = 1;
      }
    frequency = x.u.value[0];
    resonance = x.u.value[1];
    type = x.u.byte[2];
    low = w[0].f;
    high = w[1].f;
    band = w[2].f;
    f = w[3].f;
    top = &x.rows->stack[0][x.p.depth - 1];
  }

  __attribute__((always_inline)) void frame(int s) {
    double input = top[s * SYN_STACK_SIZE];
    double g = frequency + modulation[s * stride];
    g = g * g;
    f = static_cast<float>(g);
    double next_low = low + g * band;
    double next_high = input - next_low - resonance * band;
    double next_band = band + g * next_high;
    low = static_cast<float>(next_low);
    high = static_cast<float>(next_high);
    band = static_cast<float>(next_band);
    double y = 0.0;
    if (type & 1) y += low;
    if (type & 2) y += high;
    if (type & 4) y += band;
    if (type & 8) y = y + low - high;
    top[s * SYN_STACK_SIZE] = y;
  }

  void end() {
    SynWord* w = x.u.work;
    w[0].f = low;
    w[1].f = high;
    w[2].f = band;
    w[3].f = f;
  }
};

// Any loaded word (the modulation) ends as the last frame left it.
void vcf_loads_end(SynUnitFrames& x, int to) {
  for (int n = 0; n < x.p.loads; ++n)
    x.u.work[x.p.load[n].word].f = x.rows->store[x.p.load[n].row][to - x.p.load[n].lag];
}

}  // namespace

void syn_rows::vcf_block(const SynBlockRun& r, int k, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, k);
  if (x.u.voice->note != 0) {
    VcfFrames v(x);
    for (int s = from; s < to; ++s) v.frame(s);
    v.end();
  }
  vcf_loads_end(x, to);
}

// Two filters in one loop: each one's frame waits on its own last frame
// through three roundings, so the two chains overlap.
void syn_rows::vcf_pair(const SynBlockRun& r, int a, int b, int from, int to) {
  SynUnitFrames x = syn_unit_frames_of(r, a), y = syn_unit_frames_of(r, b);
  if (r.voice->note != 0) {
    VcfFrames v(x), w(y);
    for (int s = from; s < to; ++s) {
      v.frame(s);
      w.frame(s);
    }
    v.end();
    w.end();
  }
  vcf_loads_end(x, to);
  vcf_loads_end(y, to);
}

namespace {

void run_pair(const SynBlockRun& r, int step, int from, int to) {
  const SynChainPlan& p = *r.plan;
  int a = p.order[p.step_start[step]], b = p.order[p.step_start[step + 1]];
  syn_unit_pairs[p.unit[a].op][p.unit[b].op](r, a, b, from, to);
}

void run_frames(const SynBlockRun& r, int k, int from, int to) { syn_unit_types[r.plan->unit[k].op].block(r, k, from, to); }

void run_one_frame(SynUnitFrames& x, int s) { syn_unit_groups[x.p.op](x, s); }

// The units of a group, frame by frame in chain order.
struct Group {
  int count;
  SynUnitFrames unit[SYN_UNITS_PER_CHAIN];
};

void group_of(const SynBlockRun& r, int step, Group& g) {
  int first = r.plan->step_start[step];
  g.count = r.plan->step_start[step + 1] - first;
  for (int n = 0; n < g.count; ++n) g.unit[n] = syn_unit_frames_of(r, r.plan->order[first + n]);
}

void group_frame(Group& g, int s) {
  for (int n = 0; n < g.count; ++n) run_one_frame(g.unit[n], s);
}

bool in_range(const SynBlockRun& r, int step) {
  int unit = r.plan->order[r.plan->step_start[step]];
  return unit >= r.unit_from && unit < r.unit_to;
}

void run_step(const SynBlockRun& r, int step, int from, int to) {
  const SynChainPlan& p = *r.plan;
  if (p.step_start[step + 1] - p.step_start[step] == 1) {
    run_frames(r, p.order[p.step_start[step]], from, to);
    return;
  }
  Group g;
  group_of(r, step, g);
  for (int s = from; s < to; ++s) group_frame(g, s);
}

// A quiet step in silent frames from to to - 1: the first one runs, the
// others take what it left: its stores, its quads, and those of its stack
// values that a unit which is not quiet reads (quiet ones read only the
// first frame's).
void run_quiet_step(const SynBlockRun& r, int step, int from, int to) {
  const SynChainPlan& p = *r.plan;
  run_step(r, step, from, from + 1);
  SynBlockRows& rows = *r.rows;
  for (int n = p.step_start[step]; n < p.step_start[step + 1]; ++n) {
    const SynUnitPlan& u = p.unit[p.order[n]];
    for (int s = from + 1; s < to; ++s)
      for (uint32_t m = u.live; m != 0; m &= m - 1) {
        int slot = __builtin_ctz(m);
        rows.stack[s][slot] = rows.stack[from][slot];
      }
    if (u.row >= 0)
      for (int s = from + 1; s < to; ++s) rows.store[u.row][s + 1] = rows.store[u.row][from + 1];
    if (u.op == SYN_OUT)
      for (int s = from + 1; s < to; ++s) std::memcpy(r.quads[s], r.quads[from], sizeof r.quads[s]);
  }
}

}  // namespace

void syn_block_begin(SynBlockRun& r) {
  const SynChainPlan& p = *r.plan;
  for (int row = 0; row < p.rows; ++row) r.rows->store[row][0] = r.voice->work[p.row_unit[row]][p.row_word[row]].f;
  for (int k = 0; k < p.units; ++k)
    if (p.unit[k].op == SYN_DLL) syn_delay_note_used(r.record + p.unit[k].record + p.bytes[p.unit[k].value + 7] + 1);
}

namespace {

// The lead step frame by frame: after each frame the first envelope may have
// silenced the voice, and the envelope table may take a row. The step after
// it (With) takes each frame right after the lead's, as frame by frame.
// Flattened: every unit's frame is inlined into the loop, however many loops
// this file instantiates.
template <typename Lead, typename With>
__attribute__((flatten)) void lead_frames(SynBlockRun& r, int first_frame, int instrument, Lead& lead, With& with) {
  for (int s = 0; s < r.frames; ++s) {
    lead(s);
    with(s);
    if (r.voice->note != 0) {
      syn_check_finished(r.voice);
      if (r.voice->note == 0) r.sounding = s + 1;
    }
    int f = first_frame + s;
    if (instrument >= 0 && ((f & 255) == 255 || f == r.last_frame))
      syn_record_envelope(f, instrument, r.voice);
  }
  with.end(r.frames);
}

// What runs beside the lead: nothing, a unit's own part of each frame, or
// an oscillator with its wave known, which keeps its phase in a register.
struct NoStep {
  void operator()(int) {}
  void end(int) {}
};
template <int Op>
struct PartStep {
  SynUnitFrames& x;
  void operator()(int s) { syn_block_frame<syn_unit_types[Op].part>(x, s); }
  void end(int) {}
};
template <int Wave>
struct VcoStep {
  SynVcoFrames<Wave, true> v;
  void operator()(int s) { v.frame(s); }
  void end(int to) { v.end(to); }
};

template <typename Lead, int Op>
void lead_with_part(SynBlockRun& r, int first_frame, int instrument, Lead& lead, SynUnitFrames& x) {
  PartStep<Op> with{x};
  lead_frames(r, first_frame, instrument, lead, with);
}
template <typename Lead, int Wave>
void lead_with_vco(SynBlockRun& r, int first_frame, int instrument, Lead& lead, SynUnitFrames& x) {
  VcoStep<Wave> with{SynVcoFrames<Wave, true>(x)};
  lead_frames(r, first_frame, instrument, lead, with);
}

template <typename Lead>
using LeadWithFunc = void (*)(SynBlockRun&, int, int, Lead&, SynUnitFrames&);
template <typename Lead, int... Op>
constexpr std::array<LeadWithFunc<Lead>, SYN_OPCODES> lead_with_parts(std::integer_sequence<int, Op...>) {
  return {{&lead_with_part<Lead, Op>...}};
}
template <typename Lead, int... Wave>
constexpr std::array<LeadWithFunc<Lead>, SYN_VCO_WAVES> lead_with_vcos(std::integer_sequence<int, Wave...>) {
  return {{&lead_with_vco<Lead, syn_vco_waves[Wave]>...}};
}

// The lead's loop, with the step after it when the plan joins them.
template <typename Lead>
void lead_and_next(SynBlockRun& r, int first_frame, int instrument, Lead lead) {
  if (!r.with) {
    NoStep with;
    lead_frames(r, first_frame, instrument, lead, with);
    return;
  }
  const SynChainPlan& p = *r.plan;
  SynUnitFrames x = syn_unit_frames_of(r, p.order[p.step_start[p.lead + 1]]);
  // A noise oscillator never joins the lead (the planner keeps it out).
  if (x.p.op == SYN_VCO && x.p.draw < 0) {
    static constexpr auto vcos = lead_with_vcos<Lead>(std::make_integer_sequence<int, SYN_VCO_WAVES>());
    vcos[syn_vco_wave(x)](r, first_frame, instrument, lead, x);
  } else {
    static constexpr auto parts = lead_with_parts<Lead>(std::make_integer_sequence<int, SYN_OPCODES>());
    parts[x.p.op](r, first_frame, instrument, lead, x);
  }
}

void run_lead(SynBlockRun& r, int first_frame, int instrument) {
  const SynChainPlan& p = *r.plan;
  int first = p.step_start[p.lead], count = p.step_start[p.lead + 1] - first;
  // The lead is an envelope (unit 0), often with the store that feeds its
  // level back into its gain: those get loops of their own.
  if (count == 1) {
    SynUnitFrames env = syn_unit_frames_of(r, p.order[first]);
    lead_and_next(r, first_frame, instrument, [&env](int s) { syn_unit_group_frame<SYN_ENV>(env, s); });
  } else if (count == 2 && p.unit[p.order[first + 1]].op == SYN_FST) {
    SynUnitFrames env = syn_unit_frames_of(r, p.order[first]), store = syn_unit_frames_of(r, p.order[first + 1]);
    lead_and_next(r, first_frame, instrument, [&env, &store](int s) {
      syn_unit_group_frame<SYN_ENV>(env, s);
      syn_unit_group_frame<SYN_FST>(store, s);
    });
  } else if (count == 3 && p.unit[p.order[first + 1]].op == SYN_VCO && p.unit[p.order[first + 2]].op == SYN_FST) {
    // An oscillator whose store moves the envelope's rates.
    SynUnitFrames env = syn_unit_frames_of(r, p.order[first]), osc = syn_unit_frames_of(r, p.order[first + 1]),
               store = syn_unit_frames_of(r, p.order[first + 2]);
    lead_and_next(r, first_frame, instrument, [&env, &osc, &store](int s) {
      syn_unit_group_frame<SYN_ENV>(env, s);
      syn_unit_group_frame<SYN_VCO>(osc, s);
      syn_unit_group_frame<SYN_FST>(store, s);
    });
  } else {
    Group g;
    group_of(r, p.lead, g);
    lead_and_next(r, first_frame, instrument, [&g](int s) { group_frame(g, s); });
  }
}

}  // namespace

void syn_block_lead(SynBlockRun& r, int first_frame, int instrument) {
  const SynChainPlan& p = *r.plan;
  r.note = r.voice->note;
  r.sounding = r.note == 0 ? 0 : r.frames;
  for (int step = 0; step < p.lead; ++step)
    if (in_range(r, step)) run_step(r, step, 0, r.frames);
  r.led = p.lead >= 0 && in_range(r, p.lead);
  r.with = false;
  if (r.led && r.note == 0 && p.quiet[p.lead]) {
    // A voice silent all block long gives the same lead values in every
    // frame, and its level, which the table records, stands still.
    run_quiet_step(r, p.lead, 0, r.frames);
    for (int s = 0; s < r.frames; ++s) {
      int f = first_frame + s;
      if (instrument >= 0 && ((f & 255) == 255 || f == r.last_frame)) syn_record_envelope(f, instrument, r.voice);
    }
  } else if (r.led) {
    r.with = p.lead_with && !r.lead_only && in_range(r, p.lead + 1);
    run_lead(r, first_frame, instrument);
  }
  r.note_after = r.voice->note;
}

void syn_block_rest(SynBlockRun& r) {
  const SynChainPlan& p = *r.plan;
  for (int step = r.led ? p.lead + (r.with ? 2 : 1) : 0; step < p.steps; ++step) {
    if (!in_range(r, step)) continue;
    bool pair = p.paired[step] && in_range(r, step + 1);
    if (r.sounding > 0) {
      r.voice->note = r.note;
      if (pair) run_pair(r, step, 0, r.sounding);
      else run_step(r, step, 0, r.sounding);
    }
    if (r.sounding < r.frames) {
      r.voice->note = 0;
      // Silent, a quiet step repeats its first frame; a pair holds no
      // quiet step's values only when both are not quiet.
      if (pair && !p.quiet[step] && !p.quiet[step + 1]) {
        run_pair(r, step, r.sounding, r.frames);
      } else {
        for (int n = step; n <= step + (pair ? 1 : 0); ++n) {
          if (p.quiet[n]) run_quiet_step(r, n, r.sounding, r.frames);
          else run_step(r, n, r.sounding, r.frames);
        }
      }
    }
    if (pair) ++step;
  }
  r.voice->note = r.note_after;
  if (p.last_out >= r.unit_from && p.last_out < r.unit_to)
    std::memcpy(r.voice->out, r.quads[r.frames - 1], sizeof r.voice->out);
  for (int row = 0; row < p.rows; ++row)
    r.voice->work[p.row_unit[row]][p.row_word[row]].f = r.rows->store[row][r.frames];
}
