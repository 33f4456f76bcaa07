// The block run: a chain's steps over a block, a unit, a group frame by frame
// or two neighbours side by side at a time, the lead with the voice's
// silence and the envelope rows, and the voice as the block leaves it.
#include "render_block.h"

#include <algorithm>
#include <cstring>

#include "render.h"
#include "synth.h"
#include "unit_types.h"

namespace {

// The two one-line echoes of a stereo pair (the plan's stereo_echo) side by
// side over frames from to to - 1: the right value's echo on the top slot,
// the left value's on the one below, each reading at its own offset as its
// unit does. False, with nothing run, when either may hold only zeros: the
// pair then runs step by step, where the zero skip looks at each.
bool run_stereo_echo(const SynBlockRun& r, int step, int from, int to) {
  const SynChainPlan& p = *r.plan;
  const int a = p.order[p.step_start[step]], b = p.order[p.step_start[step + 2]];
  SynUnitFrames x = syn_unit_frames_of(r, a), y = syn_unit_frames_of(r, b);
  const int n = to - from;
  double* right = &r.rows->stack[from][x.p.depth - 1];
  double* left = right - 1;
  if (r.zero_frames != nullptr) {
    auto idle = [n](const SynUnitFrames& e, const double* top) {
      return syn_delay_state_zero(e.record, 1) && syn_zeros_in(top, n);
    };
    if (idle(x, right) || idle(y, left)) return false;
    r.zero_frames[a] = r.zero_frames[b] = 0;
  }
  SynEchoLine ea = syn_echo_line(x.u.value, x.u.byte, x.record, right),
              eb = syn_echo_line(y.u.value, y.u.byte, y.record, left);
  SynOffsetWalk wa = syn_offset_walk(x.record, x.u.value[4], x.u.value[5]),
                wb = syn_offset_walk(y.record, y.u.value[4], y.u.value[5]);
  auto held_a = [&x]() __attribute__((always_inline)) { return x.m; };
  auto held_b = [&y]() __attribute__((always_inline)) { return y.m; };
  auto walk_a = [&wa]() __attribute__((always_inline)) { return syn_offset_next(wa); };
  auto walk_b = [&wb]() __attribute__((always_inline)) { return syn_offset_next(wb); };
  auto frames = [&](auto& ma, auto& mb) __attribute__((always_inline)) {
    for (int s = 0; s < n; ++s) {
      syn_echo_frame(ea, ma(), s);
      syn_echo_frame(eb, mb(), s);
    }
  };
  if (x.fixed && y.fixed) frames(held_a, held_b);
  else if (x.fixed) frames(held_a, walk_b);
  else if (y.fixed) frames(walk_a, held_b);
  else frames(walk_a, walk_b);
  syn_echo_line_end(ea);
  syn_echo_line_end(eb);
  if (!x.fixed) x.record->phase = wa.phase();
  if (!y.fixed) y.record->phase = wb.phase();
  return true;
}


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

bool in_range(const SynBlockRun& r, int step) { return step >= r.step_from && step < r.step_to; }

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
    for (uint32_t m = u.live; m != 0; m &= m - 1) {
      const int slot = __builtin_ctz(m);
      const double v = rows.stack[from][slot];
      for (int s = from + 1; s < to; ++s) rows.stack[s][slot] = v;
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
// silenced the voice, and the envelope table may take a row.
template <typename Frame>
void lead_frames(SynBlockRun& r, int first_frame, int instrument, Frame frame) {
  for (int s = 0; s < r.frames; ++s) {
    frame(s);
    if (r.voice->note != 0) {
      syn_check_finished(r.voice);
      if (r.voice->note == 0) r.sounding = s + 1;
    }
    if (r.levels != nullptr) r.levels[s] = syn_first_level(r.voice);
    int f = first_frame + s;
    if (instrument >= 0 && ((f & 255) == 255 || f == r.last_frame))
      syn_record_envelope(f, instrument, r.voice);
  }
}

// Whether the lead is an envelope whose rates no store moves, alone or with
// the store of its level into its own gain and nowhere else.
bool steady_envelope(const SynChainPlan& p, int first, int count) {
  const SynUnitPlan& env = p.unit[p.order[first]];
  if (env.op != SYN_ENV || env.loads != 0 || count > 2) return false;
  int store = -1;
  if (count == 2) {
    store = p.order[first + 1];
    const SynUnitPlan& f = p.unit[store];
    const int gain_word = p.order[first] * SYN_WORDS_PER_UNIT + 2;
    if (f.op != SYN_FST || f.row >= 0 || f.depth != env.depth + 1 || p.bytes[f.value + 1] != gain_word) return false;
  }
  for (int k = 0; k < p.units; ++k)
    if (k != store && p.unit[k].op == SYN_FST && p.bytes[p.unit[k].value + 1] / SYN_WORDS_PER_UNIT == p.order[first])
      return false;
  return true;
}

// That lead frame by frame with its stage, level and gain word in
// registers and each rate taken once a block: the envelope's own step
// (syn_env_advance) and the store's value (syn_store_value), and what
// lead_frames does after each frame.
template <bool Store>
void steady_lead(SynBlockRun& r, int first_frame, int instrument, int first) {
  const SynChainPlan& p = *r.plan;
  SynUnitFrames x = syn_unit_frames_of(r, p.order[first]);
  SynWord* w = x.u.work;
  const float* value = x.u.value;
  const double sustain = value[2], gain = value[4];
  double rates[3];
  bool known[3] = {};
  auto rate = [&](int n) {
    if (!known[n]) rates[n] = syn_env_rate(x.u, value[SYN_ENV_RATE_PARAMETER[n]], w[SYN_ENV_RATE_WORD[n]].f);
    known[n] = true;
    return rates[n];
  };
  const double scale = Store ? syn_store_scale(r.values[p.unit[p.order[first + 1]].value]) : 0.0;
  const bool released = r.voice->release != 0;
  bool sounding = r.voice->note != 0;
  int32_t stage = w[0].i;
  float level_word = w[1].f, gain_word = w[2].f;
  double* out = &r.rows->stack[0][x.p.depth];
  for (int s = 0; s < r.frames; ++s) {
    double y = 0.0;
    if (sounding) y = syn_env_advance(stage, level_word, released, sustain, rate) * (gain + static_cast<double>(gain_word));
    out[s * SYN_STACK_SIZE] = y;
    if constexpr (Store) gain_word = syn_store_value(scale, y);
    if (sounding && (stage & 0xFF) == SYN_DONE) {
      sounding = false;
      r.voice->note = 0;
      r.sounding = s + 1;
    }
    if (r.levels != nullptr) r.levels[s] = level_word;  // the lead's envelope is the first one
    int f = first_frame + s;
    if (instrument >= 0 && ((f & 255) == 255 || f == r.last_frame)) {
      w[1].f = level_word;
      syn_record_envelope(f, instrument, r.voice);
    }
  }
  w[0].i = stage;
  w[1].f = level_word;
  w[2].f = gain_word;
}

// The wave of a lead's oscillator whose words hold all block long: none of
// them is loaded from a row, the lead's store writes elsewhere, and it draws
// no noise. 0 when they may move.
int held_wave(const SynChainPlan& p, int osc, int store) {
  const SynUnitPlan& u = p.unit[osc];
  const int flags = p.bytes[u.value + 6];
  if (u.loads != 0 || u.draw >= 0 || p.bytes[p.unit[store].value + 1] / SYN_WORDS_PER_UNIT == osc) return 0;
  for (int wave : {SYN_SINE, SYN_TRISAW, SYN_PULSE})
    if (flags & wave) return wave;
  return 0;
}

// Envelope, oscillator and store frame by frame, with the oscillator's pitch
// and shape taken once a block, its wave known and its phase in a register:
// the unit's own parts of a frame (vco.h).
template <int Wave>
void held_oscillator_lead(SynBlockRun& r, int first_frame, int instrument, SynUnitFrames& env, SynUnitFrames& osc,
                          SynUnitFrames& store) {
  SynUnitCall& u = osc.u;
  SynWord* w = u.work;
  const double color = static_cast<double>(u.value[3]) + w[5].f;
  const SynShapeCurve curve = syn_shape_curve(static_cast<double>(u.value[4]) + w[6].f);
  const double increment = u.voice->note != 0 ? syn_vco_frame_increment(u, syn_vco_words(osc), 0) : 0.0;
  float position = w[0].f;
  const SynVoice* voice = u.voice;
  double* out = &osc.rows->stack[0][osc.p.depth];
  lead_frames(r, first_frame, instrument, [&](int s) {
    syn_unit_group_frame<SYN_ENV>(env, s);
    double y = 0.0;
    if (voice->note != 0) {
      const double next = syn_vco_advance(position, increment);
      position = static_cast<float>(next);
      y = syn_vco_output<Wave>(u, next, color, curve);
    }
    out[s * SYN_STACK_SIZE] = y;
    syn_unit_group_frame<SYN_FST>(store, s);
  });
  w[0].f = position;
}

void run_lead(SynBlockRun& r, int first_frame, int instrument) {
  const SynChainPlan& p = *r.plan;
  int first = p.step_start[p.lead], count = p.step_start[p.lead + 1] - first;
  if (steady_envelope(p, first, count)) {
    if (count == 2) steady_lead<true>(r, first_frame, instrument, first);
    else steady_lead<false>(r, first_frame, instrument, first);
    return;
  }
  // The lead is an envelope (unit 0), often with the store that feeds its
  // level back into its gain: those get loops of their own.
  if (count == 1) {
    SynUnitFrames env = syn_unit_frames_of(r, p.order[first]);
    lead_frames(r, first_frame, instrument, [&env](int s) { syn_unit_group_frame<SYN_ENV>(env, s); });
  } else if (count == 2 && p.unit[p.order[first + 1]].op == SYN_FST) {
    SynUnitFrames env = syn_unit_frames_of(r, p.order[first]), store = syn_unit_frames_of(r, p.order[first + 1]);
    lead_frames(r, first_frame, instrument, [&env, &store](int s) {
      syn_unit_group_frame<SYN_ENV>(env, s);
      syn_unit_group_frame<SYN_FST>(store, s);
    });
  } else if (count == 3 && p.unit[p.order[first + 1]].op == SYN_VCO && p.unit[p.order[first + 2]].op == SYN_FST) {
    // An oscillator whose store moves the envelope's rates.
    SynUnitFrames env = syn_unit_frames_of(r, p.order[first]), osc = syn_unit_frames_of(r, p.order[first + 1]),
               store = syn_unit_frames_of(r, p.order[first + 2]);
    const int wave = held_wave(p, p.order[first + 1], p.order[first + 2]);
    if (wave == SYN_SINE) held_oscillator_lead<SYN_SINE>(r, first_frame, instrument, env, osc, store);
    else if (wave == SYN_TRISAW) held_oscillator_lead<SYN_TRISAW>(r, first_frame, instrument, env, osc, store);
    else if (wave == SYN_PULSE) held_oscillator_lead<SYN_PULSE>(r, first_frame, instrument, env, osc, store);
    else
      lead_frames(r, first_frame, instrument, [&env, &osc, &store](int s) {
        syn_unit_group_frame<SYN_ENV>(env, s);
        syn_unit_group_frame<SYN_VCO>(osc, s);
        syn_unit_group_frame<SYN_FST>(store, s);
      });
  } else {
    Group g;
    group_of(r, p.lead, g);
    lead_frames(r, first_frame, instrument, [&g](int s) { group_frame(g, s); });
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
  if (r.led && r.note == 0 && p.quiet[p.lead]) {
    // A voice silent all block long gives the same lead values in every
    // frame, and its level, which the table records, stands still.
    run_quiet_step(r, p.lead, 0, r.frames);
    if (r.levels != nullptr) std::fill(r.levels, r.levels + r.frames, syn_first_level(r.voice));
    if (instrument >= 0) {
      const int end = first_frame + r.frames;
      for (int f = first_frame | 255; f < end; f += 256) syn_record_envelope(f, instrument, r.voice);
      if (r.last_frame >= first_frame && r.last_frame < end) syn_record_envelope(r.last_frame, instrument, r.voice);
    }
  } else if (r.led) {
    run_lead(r, first_frame, instrument);
  }
  r.note_after = r.voice->note;
}

void syn_block_steps(SynBlockRun& r, int from, int to) {
  const SynChainPlan& p = *r.plan;
  from = std::max(from, r.step_from);
  to = std::min(to, r.step_to);
  for (int step = from; step < to; ++step) {
    // Echoes ring whether the voice sounds or not.
    if (p.stereo_echo[step] && step + 3 < to && run_stereo_echo(r, step, 0, r.frames)) {
      step += 3;
      continue;
    }
    bool pair = p.paired[step] && step + 1 < to;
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
}

void syn_block_end(SynBlockRun& r) {
  const SynChainPlan& p = *r.plan;
  r.voice->note = r.note_after;
  if (in_range(r, syn_plan_step_of(p, p.last_out)))
    std::memcpy(r.voice->out, r.quads[r.frames - 1], sizeof r.voice->out);
  for (int row = 0; row < p.rows; ++row)
    r.voice->work[p.row_unit[row]][p.row_word[row]].f = r.rows->store[row][r.frames];
}

void syn_block_rest(SynBlockRun& r) {
  syn_block_steps(r, r.led ? r.plan->lead + 1 : 0, r.plan->steps);
  syn_block_end(r);
}
