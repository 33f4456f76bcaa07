// The fast renderer's plan: the chains' starts, one lane per chain, the
// draw lane, the twins, and the cuts that split a long chain into pieces.
#include <cmath>
#include <cstring>

#include "fast_render.h"

namespace syn_fast {

// Chain starts from one walk over the streams, and the noise instruments in
// order. Each chain's delay records start one past the previous chain's DC
// record, so that no two threads write the same record.
bool find_chains(Work& w) {
  const uint8_t* cmd = w.song->commands;
  const uint8_t* val = w.song->values;
  int record = 0;
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    ChainStart& s = w.start[chain];
    s.command = static_cast<int>(cmd - w.song->commands);
    s.value = static_cast<int>(val - w.song->values);
    s.record = record;
    int lines = 0;
    for (; *cmd != SYN_END; ++cmd) {
      if (*cmd >= SYN_OPCODES) return false;
      lines += syn_unit_records(*cmd, val);
      val += syn_unit_types[*cmd].params;
    }
    ++cmd;
    record += lines + (lines > 0 ? 2 : 0);
  }
  w.value_bytes = static_cast<size_t>(val - w.song->values);
  return record <= SYN_DELAY_RECORDS;
}

int add_lane(Work& w, SynthLaneKind kind, int chain) {
  int l = w.lanes++;
  Lane& lane = w.lane[l];
  lane.kind = kind;
  lane.chain = chain;
  lane.context = {&lane.seed, &lane.cursor};
  if (kind != SYNTH_LANE_DRAWS) lane.voice = syn_voices[chain];
  return l;
}

void link(Work& w, int from, int to) {
  w.lane[to].needs[w.lane[to].need_count++] = from;
  w.lane[from].readers[w.lane[from].reader_count++] = to;
}

// A piece's costs over the song (its voice sounds for `share` of it) and
// while its voice sounds, with what it hands over or takes over at a cut.
void price_piece(const Work& w, Lane& lane, double share, double hand) {
  lane.cost = piece_cost(w, lane.chain, lane.step_from, lane.step_to, share) + hand;
  lane.peak = piece_cost(w, lane.chain, lane.step_from, lane.step_to, 1.0) + hand;
}

// Cuts the piece that lane `head` runs before step `at`: the steps from
// there on go to a new lane, which also takes over what the piece handed on.
int cut_chain(Work& w, int head, int at, double share) {
  Lane& h = w.lane[head];
  int t = add_lane(w, h.kind, h.chain);
  Lane& tail = w.lane[t];
  tail.step_from = at;
  tail.step_to = h.step_to;
  tail.noise = h.noise;
  tail.hand_out = h.hand_out;
  tail.hand_in = h.hand_out = new_cut(w, w.plan[h.chain], at);
  h.step_to = at;
  const double hand = handover_cost(w.plan[h.chain], at);
  price_piece(w, h, share, hand);
  price_piece(w, tail, share, hand);
  return t;
}

// Whether two instruments strike and release their notes on the same ticks
// all song long, and their voices stand alike in the steps they share.
bool same_timing(const Work& w, int a, int b, int steps) {
  for (int t = 0; t < w.song->ticks; ++t)
    if (syn_note_kind(w.song->note_byte(a, t)) != syn_note_kind(w.song->note_byte(b, t))) return false;
  const SynVoice &x = syn_voices[a], &y = syn_voices[b];
  if ((x.note == 0) != (y.note == 0) || (x.release == 0) != (y.release == 0)) return false;
  const SynChainPlan& p = w.plan[a];
  for (int n = 0; n < p.step_start[steps]; ++n)
    if (std::memcmp(x.work[p.order[n]], y.work[p.order[n]], sizeof x.work[0]) != 0) return false;
  return true;
}

// Each instrument lane (not a noise one) whose leading steps another,
// earlier one gives as well starts after them, from the cut that the
// other's head hands its own tail.
void take_over_twins(Work& w, const double* share) {
  int cut_of[SYN_INSTRUMENTS], cut_at[SYN_INSTRUMENTS];
  for (int i = 0; i < SYN_INSTRUMENTS; ++i) {
    cut_of[i] = -1;
    cut_at[i] = 0;
    w.twin_of[i] = -1;
  }
  // add_chain_lanes has added the instruments' lanes first, lane i for chain i.
  for (int b = 1; b < SYN_INSTRUMENTS; ++b) {
    if (w.plan[b].draws > 0) continue;
    for (int a = 0; a < b; ++a) {
      if (w.plan[a].draws > 0 || w.twin_of[a] >= 0) continue;
      const int steps = syn_plan_shared_steps(w.plan[a], w.plan[b]);
      if (steps == 0 || (cut_of[a] >= 0 && steps != cut_at[a]) || !same_timing(w, a, b, steps)) continue;
      if (cut_of[a] < 0) {
        cut_chain(w, a, steps, share[a]);
        cut_of[a] = w.lane[a].hand_out;
        cut_at[a] = steps;
      }
      Lane& lane = w.lane[b];
      lane.step_from = steps;
      lane.hand_in = cut_of[a];
      lane.twin = true;
      price_piece(w, lane, share[b], 0.0);
      w.twin_of[b] = a;
      w.twin_steps[b] = steps;
      break;
    }
  }
}

// A piece's cost over the song less what those play-backs would skip of it.
double song_cost(const Work& w, const Lane& lane, const double* replayed) {
  if (lane.kind != SYNTH_LANE_INSTRUMENT) return lane.cost;
  const SynChainPlan& p = w.plan[lane.chain];
  const int from = std::max(lane.step_from, p.lead + 1), to = std::min(lane.step_to, repeat_cut(w, lane.chain));
  return lane.cost - (from < to ? piece_cost(w, lane.chain, from, to, 1.0) * replayed[lane.chain] : 0.0);
}

// The lanes keep within a few ticks of each other, so while a voice sounds
// its costliest piece sets the pace of all of them, however little it costs
// over the whole song. While a piece costs more while its voice sounds than
// a little over an even share of the work on `threads` threads, it is cut
// between the two of its steps where the two pieces come out most even
// while it sounds. So is a piece that costs more than an even share over
// the whole song, once the records have played their notes back: the global
// chain, which sounds all song long and has nothing to play back, does on
// many cores. The rings' memory runs out before the cuts do, so the first
// cuts go to the pieces that hold the rest up longest: the costliest while
// sounding, weighted gently towards those heard all song long.
void cut_long_chains(Work& w, int threads, const double* share) {
  double replayed[SYN_BLOCKS] = {};
  for (int chain = 0; chain < SYN_INSTRUMENTS; ++chain) replayed[chain] = replayed_share(w, chain);
  double total = 0.0, song_total = 0.0;
  for (int l = 0; l < w.lanes; ++l) {
    total += w.lane[l].cost;
    song_total += song_cost(w, w.lane[l], replayed);
  }
  const double limit = kPeakShare * total / threads, song_limit = song_total / threads;
  auto urgency = [&](const Lane& lane) { return lane.peak * std::sqrt(std::sqrt(share[lane.chain])); };
  bool tried[kMaxLanes] = {};
  while (w.cuts < kMaxCuts) {
    int worst = -1;
    for (int l = 0; l < w.lanes; ++l) {
      const Lane& lane = w.lane[l];
      if (lane.kind == SYNTH_LANE_DRAWS || tried[l]) continue;
      if (lane.peak <= limit && song_cost(w, lane, replayed) <= song_limit) continue;
      if (worst < 0 || urgency(lane) > urgency(w.lane[worst])) worst = l;
    }
    if (worst < 0) return;
    tried[worst] = true;
    const Lane& lane = w.lane[worst];
    const SynChainPlan& p = w.plan[lane.chain];
    int best = -1;
    double best_head = 0.0, best_tail = 0.0;
    for (int at = lane.step_from + 1; at < std::min(lane.step_to, p.steps); ++at) {
      if (!syn_plan_can_cut(p, at) || w.cut_bytes + cut_bytes(p, at) > kCutBytes) continue;
      double hand = handover_cost(p, at);
      double head = piece_cost(w, lane.chain, lane.step_from, at, 1.0) + hand;
      double tail = piece_cost(w, lane.chain, at, lane.step_to, 1.0) + hand;
      if (best < 0 || std::max(head, tail) < std::max(best_head, best_tail)) {
        best = at;
        best_head = head;
        best_tail = tail;
      }
    }
    // A cut that saves little only adds the handover.
    if (best < 0 || std::max(best_head, best_tail) > 0.8 * lane.peak) continue;
    cut_chain(w, worst, best, share[lane.chain]);
    tried[worst] = false;
  }
}

// A lane for every chain, the noise instruments' from after their leads,
// with what each sounds for (`share`) of the song.
void add_chain_lanes(Work& w, double* share) {
  w.noise_count = 0;
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    share[chain] = chain < SYN_INSTRUMENTS ? sounding_share(*w.song, w.plan[chain], chain) : 1.0;
    const SynChainPlan& p = w.plan[chain];
    int l = add_lane(w, chain < SYN_INSTRUMENTS ? SYNTH_LANE_INSTRUMENT : SYNTH_LANE_GLOBAL, chain);
    Lane& lane = w.lane[l];
    lane.step_to = p.steps;
    if (chain < SYN_INSTRUMENTS && p.draws > 0) {
      lane.noise = w.noise_count;
      lane.step_from = p.lead + 1;
      lane.hand_in = w.draw_cut[w.noise_count] = new_cut(w, p, lane.step_from);
      w.draw_factor[w.noise_count] = static_cast<uint32_t>(syn_random_jump(1, static_cast<uint64_t>(p.draws)));
      w.noisy[w.noise_count++] = chain;
    }
    price_piece(w, lane, share[chain], 0.0);
  }
}

// The draw lane, which runs the noise instruments' leads; -1 without noise.
int add_draw_lane(Work& w, const double* share) {
  if (w.noise_count == 0) return -1;
  const int draw_lane = add_lane(w, SYNTH_LANE_DRAWS, 0);
  for (int n = 0; n < w.noise_count; ++n) {
    int chain = w.noisy[n];
    w.draws.voice[n] = syn_voices[chain];
    w.lane[draw_lane].cost += piece_cost(w, chain, 0, w.plan[chain].lead + 1, share[chain]);
  }
  w.draws.seed = RandSeed;
  return draw_lane;
}

// Who waits for whom: noise lanes for the draw lane, each piece for the one
// before, the global lanes for whoever leaves each instrument's quads: the
// last piece of its chain, which holds its last OUT.
void link_lanes(Work& w, int draw_lane) {
  for (int l = 0; l < w.lanes; ++l) {
    Lane& lane = w.lane[l];
    if (lane.kind == SYNTH_LANE_DRAWS) continue;
    if (lane.noise >= 0) {
      link(w, draw_lane, l);
      const SynChainPlan& p = w.plan[lane.chain];
      for (int n = p.step_start[lane.step_from]; n < p.step_start[std::min(lane.step_to, p.steps)]; ++n)
        lane.draws = lane.draws || p.unit[p.order[n]].draw >= 0;
    }
    if (lane.hand_in >= 0)
      for (int h = 0; h < w.lanes; ++h)
        if (w.lane[h].hand_out == lane.hand_in) link(w, h, l);
    if (lane.hand_out >= 0) continue;
    if (lane.kind == SYNTH_LANE_INSTRUMENT) {
      w.quad_lane[lane.chain] = l;
      lane.ring = kQuadTicks;
    }
    if (lane.kind == SYNTH_LANE_GLOBAL) w.output_lane = l;
  }
  for (int l = 0; l < w.lanes; ++l)
    if (w.lane[l].kind == SYNTH_LANE_GLOBAL)
      for (int i = 0; i < SYN_INSTRUMENTS; ++i) link(w, w.quad_lane[i], l);
}

// The lanes and who waits for whom: a lane a chain, the twins, the draw
// lane, the cuts of the long chains, the records, the links.
void plan_lanes(Work& w, int threads) {
  double share[SYN_BLOCKS];
  add_chain_lanes(w, share);
  take_over_twins(w, share);
  const int draw_lane = add_draw_lane(w, share);
  cut_long_chains(w, threads, share);
  plan_repeats(w);
  link_lanes(w, draw_lane);
}

// What keeps the fast renderer from a song, or null when nothing does. It
// needs delay records for every chain apart (each chain's start one past the
// previous chain's DC record), every chain planned a block at a time, and
// every noise instrument's lead piece able to hand on to the rest of its
// chain; the song meets all three.
const char* plan_chains(Work& w) {
  if (!find_chains(w)) return "the chains need more delay records than the store holds, or a command past the unit table";
  for (int chain = 0; chain < SYN_BLOCKS; ++chain)
    w.plan[chain] = syn_plan_chain(w.song->commands + w.start[chain].command, w.song->values, w.start[chain].value,
                                   chain < SYN_INSTRUMENTS);
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    const SynChainPlan& p = w.plan[chain];
    if (!p.ok) return chain == SYN_GLOBAL_BLOCK ? "the global chain cannot run a block at a time"
                                                : "an instrument chain cannot run a block at a time";
    if (chain < SYN_INSTRUMENTS && p.draws > 0 && !syn_plan_can_cut(p, p.lead + 1))
      return "a noise instrument's lead cannot hand on to the rest of its chain";
  }
  return nullptr;
}

}  // namespace syn_fast
