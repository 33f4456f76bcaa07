#include "block_plan.h"

#include <cstring>

#include "unit_types.h"

namespace {

using StackAccess = SynStackAccess;

uint32_t slots(int from, int to) { return syn_slots(from, to); }

// The dependency graph: bit b of after[a] says a's frame s must be done
// before b's frame s (or s + 1) starts.
struct Graph {
  uint32_t after[SYN_UNITS_PER_CHAIN];
  void edge(int a, int b) {
    if (a != b) after[a] |= 1u << b;
  }
  void tie(int a, int b) {  // a and b take turns frame by frame
    edge(a, b);
    edge(b, a);
  }
};

// Reads after writes, writes after reads and writes after writes of the
// stack slots within a frame, in chain order; and which units are quiet.
void stack_edges(Graph& g, SynChainPlan& p, const StackAccess* access) {
  int writer[SYN_STACK_SIZE];
  uint32_t readers[SYN_STACK_SIZE] = {};
  for (int& w : writer) w = -1;
  for (int b = 0; b < p.units; ++b) {
    SynUnitPlan& u = p.unit[b];
    u.quiet = syn_unit_types[u.op].quiet;
    for (int n = 0; n < SYN_STACK_SIZE; ++n) {
      if (access[b].reads >> n & 1) {
        if (writer[n] >= 0) g.edge(writer[n], b);
        u.quiet = u.quiet && writer[n] >= 0 && p.unit[writer[n]].quiet;
        readers[n] |= 1u << b;
      }
    }
    for (int n = 0; n < SYN_STACK_SIZE; ++n) {
      if (!(access[b].writes >> n & 1)) continue;
      if (writer[n] >= 0) g.edge(writer[n], b);
      for (int a = 0; a < p.units; ++a)
        if (readers[n] >> a & 1) g.edge(a, b);
      writer[n] = b;
      readers[n] = 0;
    }
  }
}

// The values of quiet units that units which are not quiet read.
void live_slots(SynChainPlan& p, const StackAccess* access) {
  int writer[SYN_STACK_SIZE];
  for (int& w : writer) w = -1;
  for (int b = 0; b < p.units; ++b) {
    for (int n = 0; n < SYN_STACK_SIZE; ++n)
      if ((access[b].reads >> n & 1) && writer[n] >= 0 && !p.unit[b].quiet && p.unit[writer[n]].quiet)
        p.unit[writer[n]].live |= 1u << n;
    for (int n = 0; n < SYN_STACK_SIZE; ++n)
      if (access[b].writes >> n & 1) writer[n] = b;
  }
}

// Modulation stores: a store feeds its target's unit (through a row when
// they end up in different steps); stores into a word the target also
// writes, or several stores into one word, take turns with their target.
void store_edges(Graph& g, const SynChainPlan& p, const uint8_t* target) {
  for (int k = 0; k < p.units; ++k) {
    if (p.unit[k].op != SYN_FST) continue;
    int t = target[k] / SYN_WORDS_PER_UNIT, w = target[k] % SYN_WORDS_PER_UNIT;
    for (int j = 0; j < k; ++j)  // the later store's value is the one left
      if (p.unit[j].op == SYN_FST && target[j] == target[k]) {
        g.edge(j, k);
        if (t < p.units && (syn_unit_types[p.unit[t].op].modulation >> w & 1)) {
          g.tie(j, t);
          g.tie(k, t);
        }
      }
    if (t >= p.units) continue;
    if (syn_unit_types[p.unit[t].op].state >> w & 1) g.tie(k, t);
    else if (syn_unit_types[p.unit[t].op].modulation >> w & 1) g.edge(k, t);
  }
}

// Groups: the strongly connected parts of the graph, from its closure.
void closure(Graph& g, int units) {
  for (int k = 0; k < units; ++k)
    for (int i = 0; i < units; ++i)
      if (g.after[i] >> k & 1) g.after[i] |= g.after[k];
}

// Steps in dependency order, the one with the earliest unit first among
// those that may go next.
void order_steps(SynChainPlan& p, const Graph& reach) {
  uint32_t group[SYN_UNITS_PER_CHAIN];
  for (int i = 0; i < p.units; ++i) {
    group[i] = 1u << i;
    for (int j = 0; j < p.units; ++j)
      if ((reach.after[i] >> j & 1) && (reach.after[j] >> i & 1)) group[i] |= 1u << j;
  }
  uint32_t placed = 0, all = slots(0, p.units);
  int n = 0;
  p.steps = 0;
  while (placed != all) {
    for (int i = 0; i < p.units; ++i) {
      if (placed >> i & 1) continue;
      bool free = true;
      for (int a = 0; a < p.units && free; ++a)
        if (!(placed >> a & 1) && !(group[i] >> a & 1) && (reach.after[a] >> i & 1)) free = false;
      if (!free) continue;
      p.step_start[p.steps++] = n;
      for (int j = 0; j < p.units; ++j)
        if (group[i] >> j & 1) p.order[n++] = j;
      placed |= group[i];
      break;
    }
  }
  p.step_start[p.steps] = n;
  for (int step = 0; step < p.steps; ++step) {
    p.quiet[step] = true;
    for (int m = p.step_start[step]; m < p.step_start[step + 1]; ++m) p.quiet[step] = p.quiet[step] && p.unit[p.order[m]].quiet;
  }
}

int step_of(const SynChainPlan& p, int unit) {
  for (int s = 0; s < p.steps; ++s)
    for (int n = p.step_start[s]; n < p.step_start[s + 1]; ++n)
      if (p.order[n] == unit) return s;
  return -1;
}

// Rows for the stores whose targets read them in another step.
bool assign_rows(SynChainPlan& p, const uint8_t* target) {
  p.rows = 0;
  for (int k = 0; k < p.units; ++k) {
    if (p.unit[k].op != SYN_FST) continue;
    int t = target[k] / SYN_WORDS_PER_UNIT, w = target[k] % SYN_WORDS_PER_UNIT;
    if (t >= p.units || !(syn_unit_types[p.unit[t].op].modulation >> w & 1)) continue;
    if (step_of(p, t) == step_of(p, k)) continue;
    SynUnitPlan& reader = p.unit[t];
    if (p.rows == SYN_MAX_ROWS || reader.loads == SYN_MAX_LOADS) return false;
    int r = p.rows++;
    p.row_unit[r] = t;
    p.row_word[r] = w;
    p.unit[k].row = r;
    reader.load[reader.loads++] = {static_cast<uint8_t>(w), static_cast<uint8_t>(r),
                                   static_cast<uint8_t>(k > t ? 1 : 0)};
  }
  return true;
}

// Neighbouring single units that the unit table pairs run together, so that
// their work overlaps: those that keep state from frame to frame frame by
// frame, and two neighbouring oscillators with their phases side by side.
// Echoes run their lines over the whole block instead.
void pair_steps(SynChainPlan& p) {
  auto single = [&p](int step) {
    return step != p.lead && p.step_start[step + 1] - p.step_start[step] == 1 ? p.unit[p.order[p.step_start[step]]].op
                                                                              : -1;
  };
  for (int step = 0; step + 1 < p.steps; ++step)
    if (single(step) >= 0 && single(step + 1) >= 0 && syn_unit_pairs[single(step)][single(step + 1)] != nullptr) {
      p.paired[step] = true;
      ++step;
    }
}

// Two one-line echoes with a swap after each, one on the right value and
// one on the left: each is a recurrence that waits on its previous frame,
// and the two do not depend on each other, so they run side by side frame
// by frame, each on its own value, and the swaps, which cancel, are left out.
void pair_echoes(SynChainPlan& p) {
  auto single = [&p](int step, int op) {
    if (step >= p.steps || p.step_start[step + 1] - p.step_start[step] != 1 || p.quiet[step]) return -1;
    const int k = p.order[p.step_start[step]];
    return p.unit[k].op == op ? k : -1;
  };
  auto one_line = [&p](int k) { return k >= 0 && p.bytes[p.unit[k].value + 7] == 1; };
  auto swap = [&](int step) {
    const int k = single(step, SYN_FOP);
    return k >= 0 && p.bytes[p.unit[k].value] == 5;
  };
  for (int step = 0; step + 3 < p.steps; ++step) {
    const int a = single(step, SYN_DLL), b = single(step + 2, SYN_DLL);
    if (step == p.lead || !one_line(a) || !one_line(b) || !swap(step + 1) || !swap(step + 3)) continue;
    if (p.unit[a].depth != p.unit[b].depth || p.unit[a].depth < 2) continue;
    p.stereo_echo[step] = true;
    step += 3;
  }
}

}  // namespace

namespace {

// The chain's units from the streams, each with its stack depth, its place
// in the value stream, its delay records, stores and draws; false for a
// chain that cannot run a block at a time (too long, an unknown unit, a
// stack out of bounds, a unit without records that should have some, an
// instrument that accumulates, or one that does not begin with its first
// envelope), and for one without an OUT to leave its quad.
bool read_units(SynChainPlan& p, const uint8_t* commands, int value, bool instrument, StackAccess* access,
                uint8_t* target) {
  const uint8_t* cmd = commands;
  const uint8_t* val = p.bytes + value;
  int depth = 0, record = 0;
  for (; *cmd != SYN_END; ++cmd) {
    if (p.units == SYN_UNITS_PER_CHAIN) return false;
    SynUnitPlan& u = p.unit[p.units];
    u.op = *cmd;
    u.depth = static_cast<uint8_t>(depth);
    u.value = static_cast<int>(val - p.bytes);
    u.row = u.draw = -1;
    if (u.op >= SYN_OPCODES) return false;
    access[p.units] = syn_unit_types[u.op].stack(val, depth);
    const StackAccess& a = access[p.units];
    if (a.lowest < 0 || a.highest >= SYN_STACK_SIZE || a.after < 0 || a.after > SYN_STACK_SIZE) return false;
    depth = a.after;
    if (syn_unit_types[u.op].records != nullptr) {
      int records = syn_unit_records(u.op, val);
      if (records == 0) return false;  // two units' blockers would share a record
      u.record = record;
      record += records;
    }
    if (u.op == SYN_FST) target[p.units] = val[1];
    if (syn_unit_draws(u.op, val) > 0) {
      u.draw = p.draws;
      p.draws += syn_unit_draws(u.op, val);
    }
    if (instrument && u.op == SYN_ACC) return false;
    val += syn_unit_types[u.op].params;
    ++p.units;
  }
  if (instrument && (p.units == 0 || p.unit[0].op != SYN_ENV)) return false;
  // A block run keeps each frame's output quad where the chain's OUT puts it.
  p.last_out = -1;
  for (int k = 0; k < p.units; ++k)
    if (p.unit[k].op == SYN_OUT) p.last_out = k;
  return p.last_out >= 0;
}

// Who must run before whom within a frame: the stack, the stores, the first
// envelope's stage that every gated unit reads, the OUTs in their order.
void find_edges(Graph& g, SynChainPlan& p, const StackAccess* access, const uint8_t* target, bool instrument) {
  std::memset(&g, 0, sizeof g);
  stack_edges(g, p, access);
  live_slots(p, access);
  store_edges(g, p, target);
  if (instrument)
    for (int b = 1; b < p.units; ++b)
      if (syn_unit_types[p.unit[b].op].gated) g.edge(0, b);
  for (int b = 0, last = -1; b < p.units; ++b)
    if (p.unit[b].op == SYN_OUT) {
      if (last >= 0) g.edge(last, b);
      last = b;
    }
}

}  // namespace

SynChainPlan syn_plan_chain(const uint8_t* commands, const uint8_t* bytes, int value, bool instrument) {
  SynChainPlan p;
  std::memset(&p, 0, sizeof p);
  p.lead = -1;
  p.bytes = bytes;
  StackAccess access[SYN_UNITS_PER_CHAIN];
  uint8_t target[SYN_UNITS_PER_CHAIN] = {};
  if (!read_units(p, commands, value, instrument, access, target)) return p;
  Graph g;
  find_edges(g, p, access, target, instrument);
  closure(g, p.units);
  order_steps(p, g);
  if (instrument) {
    p.lead = step_of(p, 0);
    // The generator's place for each draw is worked out once the lead step
    // has said which frames sound.
    for (int n = p.step_start[p.lead]; n < p.step_start[p.lead + 1]; ++n)
      if (p.unit[p.order[n]].draw >= 0) return p;
  }
  if (!assign_rows(p, target)) return p;
  pair_steps(p);
  pair_echoes(p);
  p.ok = true;
  return p;
}

int syn_plan_step_of(const SynChainPlan& p, int unit) { return step_of(p, unit); }

bool syn_plan_can_cut(const SynChainPlan& p, int cut) {
  if (!p.ok || cut <= p.lead || cut <= 0 || cut > step_of(p, p.last_out)) return false;
  // A row a head unit loads must be filled in the head.
  for (int n = 0; n < p.step_start[cut]; ++n) {
    const SynUnitPlan& u = p.unit[p.order[n]];
    for (int l = 0; l < u.loads; ++l)
      for (int m = p.step_start[cut]; m < p.step_start[p.steps]; ++m)
        if (p.unit[p.order[m]].row == u.load[l].row) return false;
  }
  return true;
}

uint32_t syn_plan_cut_slots(const SynChainPlan& p, int cut) {
  // In the order the steps run them; a group runs its units frame by frame
  // in chain order, so the same order holds within it.
  uint32_t slots = 0, written = 0;
  for (int n = p.step_start[cut]; n < p.step_start[p.steps]; ++n) {
    const SynUnitPlan& u = p.unit[p.order[n]];
    SynStackAccess a = syn_unit_types[u.op].stack(p.bytes + u.value, u.depth);
    slots |= a.reads & ~written;
    written |= a.writes;
  }
  return slots;
}

uint32_t syn_plan_cut_rows(const SynChainPlan& p, int cut) {
  uint32_t rows = 0, stored = 0;
  for (int n = p.step_start[cut]; n < p.step_start[p.steps]; ++n) {
    const SynUnitPlan& u = p.unit[p.order[n]];
    for (int l = 0; l < u.loads; ++l)
      if (!(stored >> u.load[l].row & 1)) rows |= 1u << u.load[l].row;
    if (u.row >= 0) stored |= 1u << u.row;
  }
  return rows;
}

namespace {

bool same_unit(const SynChainPlan& a, const SynChainPlan& b, int k) {
  const SynUnitPlan &x = a.unit[k], &y = b.unit[k];
  const SynTestFunc timed = syn_unit_types[x.op].timed;
  if (x.op != y.op || timed == nullptr || !timed(a.bytes + x.value)) return false;
  if (std::memcmp(a.bytes + x.value, b.bytes + y.value, syn_unit_types[x.op].params) != 0) return false;
  if (x.depth != y.depth || x.row != y.row || x.loads != y.loads || x.draw != y.draw || x.quiet != y.quiet ||
      x.live != y.live)
    return false;
  for (int n = 0; n < x.loads; ++n)
    if (x.load[n].word != y.load[n].word || x.load[n].row != y.load[n].row || x.load[n].lag != y.load[n].lag)
      return false;
  return true;
}

bool same_handover(const SynChainPlan& a, const SynChainPlan& b, int cut) {
  if (!syn_plan_can_cut(a, cut) || !syn_plan_can_cut(b, cut)) return false;
  const uint32_t rows = syn_plan_cut_rows(a, cut);
  if (syn_plan_cut_slots(a, cut) != syn_plan_cut_slots(b, cut) || rows != syn_plan_cut_rows(b, cut)) return false;
  for (uint32_t m = rows; m != 0; m &= m - 1) {
    int r = __builtin_ctz(m);
    if (a.row_unit[r] != b.row_unit[r] || a.row_word[r] != b.row_word[r]) return false;
  }
  return true;
}

}  // namespace

int syn_plan_shared_steps(const SynChainPlan& a, const SynChainPlan& b) {
  if (!a.ok || !b.ok || a.lead < 0 || a.lead != b.lead) return 0;
  int shared = 0;
  for (int step = 0; step < std::min(a.steps, b.steps); ++step) {
    bool same = a.step_start[step] == b.step_start[step] && a.step_start[step + 1] == b.step_start[step + 1];
    for (int n = a.step_start[step]; same && n < a.step_start[step + 1]; ++n)
      same = a.order[n] == b.order[n] && same_unit(a, b, a.order[n]);
    if (!same) break;
    shared = step + 1;
  }
  while (shared > a.lead && !same_handover(a, b, shared)) --shared;
  return shared > a.lead ? shared : 0;
}
