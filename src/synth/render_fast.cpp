// The fast renderer: the same interpreter over the same streams, with the
// instruments on worker threads, a tick at a time.
//
// Within a frame the instruments depend on each other in two ways only: the
// noise oscillators share the random generator, and the global chain sums
// the output quads of all instruments in block order. So the work is cut
// into lanes, each a sequence of ticks: one lane per instrument, and the
// global lane, which runs a tick once every instrument has done it, from
// their recorded quads. Each lane runs its frames exactly as the plain
// renderer does.
//
// The generator: with one noise instrument, or on one or two threads, all
// noise instruments share one lane, in instrument order. On three threads
// and more a pair of them is split: whether a voice draws in a frame
// depends only on whether it sounds, and its first envelope (which decides
// that) does not depend on its noise. So a shadow lane runs the second noise
// instrument on private state just to count its draws per frame; the first
// instrument's lane moves its seed past those after each frame, and the
// second instrument's lane moves its seed past the first one's draws before
// each frame. Both then draw exactly the values the plain renderer draws.
//
// Each lane has its own delay cursor and seed (its context), its own copies
// of its voice blocks and its own Power caches; the lanes' delay records are
// apart by one spare record, so no two threads ever write one cache line of
// state. What lanes hand each other (quads, draw counts) goes through rings
// of a few ticks.
//
// With threads to spare, the longest chains are cut in two: a head lane runs
// the units before the cut and hands the stack it leaves, and the note of
// each frame, to a tail lane that runs the rest a tick behind. A cut is only
// made where no modulation store reaches across it, so both pieces see
// exactly the values the whole chain would.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "block_plan.h"
#include "render.h"
#include "render_block.h"
#include "song.h"
#include "synth.h"
#include "units.h"

namespace {

// Ticks a lane may run ahead of its readers: six ride out a lane that is
// briefly off its core without holding up the rest (four did not); each
// tick of quads costs 1.3 MB.
constexpr int kRingTicks = 6;
static_assert(SYNTH_FRAMES_PER_TICK % SYN_BLOCK_FRAMES == 0, "a tick is a whole number of blocks");
constexpr int kCacheLine = 64;
constexpr int kMaxSplits = 4;  // chains cut in two
constexpr int kMaxLanes = SYN_INSTRUMENTS + 2 + kMaxSplits;  // instruments, a shadow, global, tails
constexpr int kSplitThreads = 19;  // threads from which the long chains are cut: a core for every lane
// The instruments that sound longest in the song (measured): their echoes
// go to a tail lane of their own.
constexpr int kCutInstruments[] = {12, 9, 10};
constexpr int kMaxLinks = kMaxLanes;

enum LaneKind { LANE_VOICES, LANE_SHADOW, LANE_GLOBAL };

// Where each chain starts in the streams and in the delay-line store.
// Also where the chain's first DLL unit stands (or its end): what comes
// before it is constant while the voice is silent.
struct ChainStart {
  int command, value, record;
  int quiet_units, quiet_command, quiet_value;
};

// A lane works on private copies of its voice blocks (adjacent blocks share
// cache lines) and owns its Power caches.
struct alignas(kCacheLine) Lane {
  LaneKind kind;
  int members[SYN_INSTRUMENTS];
  int count;
  int record[SYN_INSTRUMENTS];  // each member's first delay record
  int needs[kMaxLinks];         // lanes that must have done a tick first
  int need_count;
  int readers[kMaxLinks];       // lanes that read this lane's ring slots
  int reader_count;
  int skip_before;  // lane whose draws of a frame come before this one's, or -1
  int skip_after;   // lane whose draws of a frame come after this one's, or -1
  // The piece of the chain this lane runs (a lane with a cut chain has one
  // member): units first to first + units - 1; a tail's and the global
  // lanes' stream positions.
  int first_unit, units;
  int command, value;
  int hand_out;  // handover ring this head writes, or -1
  int hand_in;   // handover ring this tail reads, or -1
  int depth;     // stack values at the cut
  int32_t seed;
  int cursor;
  SynContext context;  // points at seed and cursor
  // Lanes whose chains all have a plan run them a block of frames at a
  // time (render_block.h); their draws take the generator from a scratch
  // seed set before each one.
  bool blocked;
  bool draws_noise;  // a member draws, or the lane skips another's draws
  int32_t draw_seed;
  SynContext draw_context;
  SynVoice voices[SYN_INSTRUMENTS];
  SynPowerCache cache[SYN_INSTRUMENTS][SYN_UNITS_PER_CHAIN];
  // The stack before each member's first DLL while its voice is silent, once
  // a silent frame has run there since the voice last sounded or had a note
  // event: those units then only repeat what they did.
  bool quiet_ready[SYN_INSTRUMENTS];
  double quiet_stack[SYN_INSTRUMENTS][SYN_STACK_SIZE];
  int quiet_depth[SYN_INSTRUMENTS];
};

// Output quads of every instrument and random draws of every lane, for the
// ticks in flight.
float quads[kRingTicks][SYN_INSTRUMENTS][SYNTH_FRAMES_PER_TICK][4];
uint8_t draws[kMaxLanes][kRingTicks][SYNTH_FRAMES_PER_TICK];
// The global chain's view of blocks 0 to 12: only their quads are read.
SynVoice mirror[SYN_INSTRUMENTS];
Lane lanes[kMaxLanes];
// What a head hands its tail: the stack at the cut (by depth, so that only
// the rows in use are touched) and the note of every frame.
double hand_stack[kMaxSplits][kRingTicks][SYN_STACK_SIZE][SYNTH_FRAMES_PER_TICK];
int32_t hand_note[kMaxSplits][kRingTicks][SYNTH_FRAMES_PER_TICK];
// The global chain's tail works on its own copy of the global block.
SynVoice global_tail;
std::atomic<int> done[kMaxLanes];  // ticks each lane has finished
float converted[SYN_VALUE_BYTES + SYN_VALUE_PADDING];
SynChainPlan plans[SYN_BLOCKS];
// The block rows of each instrument's lane, the shadow's and the global
// lane's.
constexpr int kShadowRows = SYN_INSTRUMENTS, kGlobalRows = SYN_INSTRUMENTS + 1;
SynBlockRows block_rows[SYN_INSTRUMENTS + 2];

struct Schedule {
  int lanes;
  float* buffer;
  ChainStart start[SYN_BLOCKS];
  int free_record;  // first delay record no chain uses
  int splits;
};
Schedule schedule;

bool has_noise(const uint8_t* cmd, const uint8_t* val) {
  for (; *cmd != SYN_END; ++cmd) {
    if (*cmd == SYN_VCO && (val[6] & SYN_NOISE)) return true;
    val += syn_param_count[*cmd];
  }
  return false;
}

// Chain starts from one walk over the streams; the noise instruments in
// order. Each instrument's delay records start one past the previous one's
// DC record, so that no two threads write the same record.
int find_chains(int* noisy) {
  const uint8_t* cmd = syn_commands.data();
  const uint8_t* val = syn_values.data();
  int record = 0, noise_count = 0;
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    ChainStart& s = schedule.start[chain];
    s.command = static_cast<int>(cmd - syn_commands.data());
    s.value = static_cast<int>(val - syn_values.data());
    s.record = record;
    if (chain < SYN_INSTRUMENTS && has_noise(cmd, val)) noisy[noise_count++] = chain;
    int lines = 0;
    s.quiet_units = -1;
    for (int k = 0;; ++cmd, ++k) {
      if (s.quiet_units < 0 && (*cmd == SYN_DLL || *cmd == SYN_END)) {
        s.quiet_units = k;
        s.quiet_command = static_cast<int>(cmd - syn_commands.data());
        s.quiet_value = static_cast<int>(val - syn_values.data());
      }
      if (*cmd == SYN_END) break;
      if (*cmd == SYN_DLL) lines += val[7];
      val += syn_param_count[*cmd];
    }
    ++cmd;
    record += lines + (lines > 0 ? 2 : 0);
  }
  schedule.free_record = record;
  return noise_count;
}

int add_lane(LaneKind kind) {
  int l = schedule.lanes++;
  Lane& lane = lanes[l];
  lane.kind = kind;
  lane.skip_before = lane.skip_after = -1;
  lane.hand_in = lane.hand_out = -1;
  lane.units = SYN_UNITS_PER_CHAIN;
  lane.seed = 1;
  return l;
}

void add_member(int l, int instrument, int record) {
  Lane& lane = lanes[l];
  lane.record[lane.count] = record;
  lane.voices[lane.count] = syn_voices[instrument];
  for (SynPowerCache& c : lane.cache[lane.count]) c = {std::nan(""), 0.0};
  lane.members[lane.count++] = instrument;
}

void link(int from, int to) {
  lanes[to].needs[lanes[to].need_count++] = from;
  lanes[from].readers[lanes[from].reader_count++] = to;
}

// How many values a unit leaves on the stack, less what it takes.
int stack_effect(uint8_t op, uint8_t first_byte) {
  switch (op) {
    case SYN_ENV: case SYN_VCO: case SYN_PAN: return 1;
    case SYN_ACC: return 2;
    case SYN_OUT: return -2;
    case SYN_FOP:  // drops, a duplicate, the stereo add; the rest keep the depth
      if (first_byte >= 1 && first_byte <= 3) return -1;
      return first_byte == 4 ? 1 : first_byte == 8 ? -2 : 0;
    default: return 0;
  }
}

// Cuts the chain that lane `head` runs before its nth DLL unit, into a new
// tail lane of the same kind; returns the tail, or -1 where a modulation
// store reaches across the cut.
int cut_chain(int head, int chain, int nth) {
  const ChainStart& start = schedule.start[chain];
  const uint8_t* cmd = syn_commands.data() + start.command;
  const uint8_t* val = syn_values.data() + start.value;
  int cut = -1, depth = 0, lines = 0, tail_command = 0, tail_value = 0;
  for (int k = 0; *cmd != SYN_END; ++k, val += syn_param_count[*cmd], ++cmd) {
    if (*cmd == SYN_DLL && nth-- == 0) {
      cut = k;
      tail_command = static_cast<int>(cmd - syn_commands.data());
      tail_value = static_cast<int>(val - syn_values.data());
      break;
    }
    depth += stack_effect(*cmd, val[0]);
    if (*cmd == SYN_DLL) lines += val[7];
  }
  if (cut < 0) return -1;
  cmd = syn_commands.data() + start.command;
  val = syn_values.data() + start.value;
  for (int k = 0; *cmd != SYN_END; ++k, val += syn_param_count[*cmd], ++cmd)
    if (*cmd == SYN_FST && (k < cut) != (val[1] / SYN_WORDS_PER_UNIT < cut)) return -1;
  if (schedule.splits == kMaxSplits) return -1;
  Lane& h = lanes[head];
  int t = add_lane(h.kind);
  Lane& tail = lanes[t];
  if (h.kind == LANE_VOICES) add_member(t, chain, start.record + lines);
  tail.record[0] = start.record + lines;
  tail.first_unit = cut;
  tail.command = tail_command;
  tail.value = tail_value;
  tail.depth = h.depth = depth;
  tail.hand_in = h.hand_out = schedule.splits++;
  h.units = cut;
  link(head, t);
  return t;
}

// The lanes and who waits for whom.
void plan(bool split_noise, bool cut_long) {
  std::memset(lanes, 0, sizeof lanes);
  schedule.lanes = 0;
  schedule.splits = 0;
  int noisy[SYN_INSTRUMENTS];
  int noise_count = find_chains(noisy);
  split_noise = split_noise && noise_count == 2;
  int lane_of[SYN_INSTRUMENTS];
  int noise_lane = -1;
  for (int i = 0; i < SYN_INSTRUMENTS; ++i) {
    bool noise = std::find(noisy, noisy + noise_count, i) != noisy + noise_count;
    int l = noise && !split_noise && noise_lane >= 0 ? noise_lane : add_lane(LANE_VOICES);
    if (noise && noise_lane < 0) noise_lane = l;
    add_member(l, i, schedule.start[i].record);
    lane_of[i] = l;
  }
  if (split_noise) {
    int first = lane_of[noisy[0]], second = lane_of[noisy[1]];
    int shadow = add_lane(LANE_SHADOW);
    add_member(shadow, noisy[1], schedule.free_record);
    link(shadow, first);
    link(first, second);
    lanes[first].skip_after = shadow;
    lanes[second].skip_before = first;
  }
  if (cut_long)
    for (int i : kCutInstruments)
      if (lanes[lane_of[i]].count == 1 && std::find(noisy, noisy + noise_count, i) == noisy + noise_count)
        cut_chain(lane_of[i], i, 0);
  int global = add_lane(LANE_GLOBAL);
  const ChainStart& start = schedule.start[SYN_GLOBAL_BLOCK];
  lanes[global].command = start.command;
  lanes[global].value = start.value;
  lanes[global].record[0] = start.record;
  // The global chain: the left reverberator in the head, the right one in
  // the tail (which stays the last lane).
  int tail = cut_long ? cut_chain(global, SYN_GLOBAL_BLOCK, 1) : -1;
  for (int l = 0; l < global; ++l) {
    if (lanes[l].kind != LANE_VOICES || lanes[l].hand_out >= 0) continue;  // no quads
    link(l, global);
    if (tail >= 0) link(l, tail);
  }
}

void run_voices_tick(Lane& lane, int l, int t) {
  int slot = t % kRingTicks;
  const bool shadow = lane.kind == LANE_SHADOW;
  SynContext* c = &lane.context;
  for (int s = 0; s < SYNTH_FRAMES_PER_TICK; ++s) {
    int f = t * SYNTH_FRAMES_PER_TICK + s;
    bool record = (f & 255) == 255 || f == SYNTH_SONG_FRAMES - 1;
    if (lane.skip_before >= 0) syn_random_skip(&lane.seed, draws[lane.skip_before][slot][s]);
    c->draws = 0;
    for (int m = 0; m < lane.count; ++m) {
      int i = lane.members[m];
      SynVoice* voice = &lane.voices[m];
      if (s == 0) syn_note_event(voice, i, t);
      // A tail starts at its cut, every other member at its chain's start.
      const ChainStart& start = schedule.start[i];
      const uint8_t* cmd = syn_commands.data() + (lane.hand_in >= 0 ? lane.command : start.command);
      const uint8_t* val = syn_values.data() + (lane.hand_in >= 0 ? lane.value : start.value);
      lane.cursor = lane.record[m];
      double stack[SYN_STACK_SIZE];
      double* sp = stack;
      if (lane.hand_in >= 0) {
        // A tail: the voice sounds as its head saw it, on the head's stack.
        voice->note = hand_note[lane.hand_in][slot][s];
        for (int d = 0; d < lane.depth; ++d) *sp++ = hand_stack[lane.hand_in][slot][d][s];
      }
      if (lane.hand_out >= 0) hand_note[lane.hand_out][slot][s] = voice->note;
      int end = lane.first_unit + lane.units;
      if (lane.hand_in < 0) {
        // A silent voice's gated units push zeros or nothing and the small
        // ones compute from those and the parameters alone, so up to the
        // first DLL each silent frame repeats the one before.
        int quiet = std::min(start.quiet_units, end);
        bool silent = voice->note == 0;
        if (s == 0 || !silent) lane.quiet_ready[m] = false;
        if (lane.quiet_ready[m]) {
          int depth = lane.quiet_depth[m];
          std::memcpy(stack, lane.quiet_stack[m], sizeof(double) * depth);
          sp = stack + depth;
          cmd = syn_commands.data() + start.quiet_command;
          val = syn_values.data() + start.quiet_value;
        } else {
          sp = syn_run_units(voice, cmd, val, 0, quiet, sp, converted, mirror, lane.cache[m], c);
          if (silent) {
            int depth = static_cast<int>(sp - stack);
            lane.quiet_depth[m] = depth;
            std::memcpy(lane.quiet_stack[m], stack, sizeof(double) * depth);
            lane.quiet_ready[m] = true;
          }
        }
        if (end > quiet) syn_run_units(voice, cmd, val, quiet, end - quiet, sp, converted, mirror, lane.cache[m], c);
      } else {
        syn_run_units(voice, cmd, val, lane.first_unit, lane.units, sp, converted, mirror, lane.cache[m], c);
      }
      if (lane.hand_out >= 0)
        for (int d = 0; d < lane.depth; ++d) hand_stack[lane.hand_out][slot][d][s] = stack[d];
      // The head keeps the first envelope, the tail the output quad.
      if (lane.hand_in < 0) syn_check_finished(voice);
      if (shadow) continue;
      if (lane.hand_in < 0 && record) syn_record_envelope(f, i, voice);
      if (lane.hand_out >= 0) continue;
      std::memcpy(quads[slot][i][s], voice->out, sizeof voice->out);
    }
    draws[l][slot][s] = static_cast<uint8_t>(c->draws);
    if (lane.skip_after >= 0) syn_random_skip(&lane.seed, draws[lane.skip_after][slot][s]);
  }
}

SynBlockRun block_run(Lane& lane, int m, int chain, SynBlockRows* rows, int frames) {
  SynBlockRun r{};
  r.plan = &plans[chain];
  r.voice = &lane.voices[m];
  r.cache = lane.cache[m];
  r.context = &lane.draw_context;
  r.values = converted;
  r.record = lane.record[m];
  r.rows = rows;
  r.frames = frames;
  return r;
}

// The generator's place before each member's first draw of every frame of
// the block, now that the lead steps have said which frames sound, and the
// lane's draws of each frame for the lanes that skip them.
void place_draws(Lane& lane, int l, int slot, int first, SynBlockRun* run) {
  int32_t seed = lane.seed;
  for (int s = 0; s < run[0].frames; ++s) {
    int f = first + s;
    if (lane.skip_before >= 0) syn_random_skip(&seed, draws[lane.skip_before][slot][f]);
    int count = 0;
    for (int m = 0; m < lane.count; ++m) {
      run[m].rows->seed[s] = seed;
      int d = s < run[m].sounding ? run[m].plan->draws : 0;
      syn_random_skip(&seed, d);
      count += d;
    }
    draws[l][slot][f] = static_cast<uint8_t>(count);
    if (lane.skip_after >= 0) syn_random_skip(&seed, draws[lane.skip_after][slot][f]);
  }
  lane.seed = seed;
}

// A tick of a blocked lane: every member's lead steps, the draws, then the
// rest of every member (a shadow only needs to know when its voice sounds).
void run_voices_tick_blocked(Lane& lane, int l, int t) {
  int slot = t % kRingTicks;
  const bool shadow = lane.kind == LANE_SHADOW;
  for (int m = 0; m < lane.count; ++m) syn_note_event(&lane.voices[m], lane.members[m], t);
  SynBlockRun run[SYN_INSTRUMENTS];
  static thread_local float unused[SYN_BLOCK_FRAMES][4];  // a shadow's quads
  for (int first = 0; first < SYNTH_FRAMES_PER_TICK; first += SYN_BLOCK_FRAMES) {
    for (int m = 0; m < lane.count; ++m) {
      int i = lane.members[m];
      run[m] = block_run(lane, m, i, &block_rows[shadow ? kShadowRows : i], SYN_BLOCK_FRAMES);
      run[m].quads = shadow ? unused : quads[slot][i] + first;
      syn_block_begin(run[m]);
      syn_block_lead(run[m], t * SYNTH_FRAMES_PER_TICK + first, shadow ? -1 : i);
    }
    if (lane.draws_noise) place_draws(lane, l, slot, first, run);
    if (shadow) continue;
    for (int m = 0; m < lane.count; ++m) syn_block_rest(run[m]);
  }
}

// The global chain of a tick, a block at a time, from the recorded quads.
void run_global_tick_blocked(Lane& lane, int t) {
  int slot = t % kRingTicks;
  SynVoice* voice = &syn_voices[SYN_GLOBAL_BLOCK];
  voice->note = SYN_INSTRUMENTS;
  float mix[SYN_BLOCK_FRAMES][4];
  for (int first = 0; first < SYNTH_FRAMES_PER_TICK; first += SYN_BLOCK_FRAMES) {
    SynBlockRun r = block_run(lane, 0, SYN_GLOBAL_BLOCK, &block_rows[kGlobalRows], SYN_BLOCK_FRAMES);
    r.voice = voice;
    r.quads = mix;
    r.acc = quads[slot][0][first];
    r.acc_stride = SYNTH_FRAMES_PER_TICK * 4;
    syn_block_begin(r);
    syn_block_lead(r, 0, -1);
    syn_block_rest(r);
    float* out = schedule.buffer + 2 * (static_cast<size_t>(t) * SYNTH_FRAMES_PER_TICK + first);
    for (int s = 0; s < SYN_BLOCK_FRAMES; ++s) {
      out[2 * s] = syn_clamp(mix[s][SYN_MAIN_LEFT]);
      out[2 * s + 1] = syn_clamp(mix[s][SYN_MAIN_RIGHT]);
    }
  }
  syn_progress_tick(t + 1);
}

// The global chain (or its head or tail) of one tick. Each global lane reads
// the quads through its own view of blocks 0 to 12.
void run_global_tick(Lane& lane, int t) {
  int slot = t % kRingTicks;
  SynVoice* voice = lane.hand_in >= 0 ? &global_tail : &syn_voices[SYN_GLOBAL_BLOCK];
  SynVoice* view = lane.voices;
  int cursor = 0;
  int32_t seed = 1;
  SynContext context = {&seed, &cursor, 0};
  float* out = schedule.buffer + 2 * static_cast<size_t>(t) * SYNTH_FRAMES_PER_TICK;
  for (int s = 0; s < SYNTH_FRAMES_PER_TICK; ++s) {
    for (int i = 0; i < SYN_INSTRUMENTS; ++i) std::memcpy(view[i].out, quads[slot][i][s], sizeof view[i].out);
    const uint8_t* cmd = syn_commands.data() + lane.command;
    const uint8_t* val = syn_values.data() + lane.value;
    cursor = lane.record[0];
    voice->note = SYN_INSTRUMENTS;
    double stack[SYN_STACK_SIZE];
    double* sp = stack;
    if (lane.hand_in >= 0)
      for (int d = 0; d < lane.depth; ++d) *sp++ = hand_stack[lane.hand_in][slot][d][s];
    syn_run_units(voice, cmd, val, lane.first_unit, lane.units, sp, converted, view, lane.cache[0], &context);
    if (lane.hand_out >= 0) {
      for (int d = 0; d < lane.depth; ++d) hand_stack[lane.hand_out][slot][d][s] = stack[d];
      continue;
    }
    out[2 * s] = syn_clamp(voice->out[SYN_MAIN_LEFT]);
    out[2 * s + 1] = syn_clamp(voice->out[SYN_MAIN_RIGHT]);
  }
  if (lane.hand_out < 0) syn_progress_tick(t + 1);
}

// A lane can take its next tick when the lanes it needs have done it and
// every reader has taken what it left in that ring slot.
bool ready(int l) {
  const Lane& lane = lanes[l];
  int t = done[l].load(std::memory_order_acquire);
  if (t == SYNTH_TICKS) return false;
  for (int n = 0; n < lane.need_count; ++n)
    if (done[lane.needs[n]].load(std::memory_order_acquire) <= t) return false;
  for (int r = 0; r < lane.reader_count; ++r)
    if (t - done[lane.readers[r]].load(std::memory_order_acquire) >= kRingTicks) return false;
  return true;
}

void run_tick(int l) {
  int t = done[l].load(std::memory_order_relaxed);
  Lane& lane = lanes[l];
  if (lane.kind == LANE_GLOBAL) {
    if (lane.blocked) run_global_tick_blocked(lane, t);
    else run_global_tick(lane, t);
  } else {
    if (lane.blocked) run_voices_tick_blocked(lane, l, t);
    else run_voices_tick(lane, l, t);
  }
  done[l].store(t + 1, std::memory_order_release);
}

// A worker with nothing to do yields for a while, then naps, so that on a
// machine with fewer free cores than threads the waiting never starves the
// lanes it waits for.
void wait_a_little(int& idle) {
  if (++idle < 256) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// With a thread for every lane, each keeps to its own (its state stays in
// that core's caches) and waits for its inputs by polling.
void own_lane_worker(int l) {
  int idle = 0;
  while (done[l].load(std::memory_order_relaxed) < SYNTH_TICKS) {
    if (ready(l)) {
      run_tick(l);
      idle = 0;
    } else {
      wait_a_little(idle);
    }
  }
}

// With fewer threads than lanes, a worker claims a ready lane (the last
// lane, which waits for all others, whenever it can; else the one furthest
// behind), runs a tick of it and lets it go, until the last lane has done
// the song. Claiming and letting go hand the lane's state from one thread
// to the next.
std::atomic<bool> taken[kMaxLanes];

int pick_lane() {
  const int last = schedule.lanes - 1;
  if (!taken[last].load(std::memory_order_relaxed) && ready(last)) return last;
  int pick = -1;
  for (int c = 0; c < last; ++c)
    if (!taken[c].load(std::memory_order_relaxed) && ready(c) &&
        (pick < 0 || done[c].load(std::memory_order_relaxed) < done[pick].load(std::memory_order_relaxed)))
      pick = c;
  return pick;
}

void shared_worker() {
  const int last = schedule.lanes - 1;
  int idle = 0;
  while (done[last].load(std::memory_order_acquire) < SYNTH_TICKS) {
    int l = pick_lane();
    if (l >= 0 && !taken[l].exchange(true, std::memory_order_acquire)) {
      // Another worker may have run the tick between the look and the claim.
      if (ready(l)) {
        run_tick(l);
        idle = 0;
      }
      taken[l].store(false, std::memory_order_release);
      continue;
    }
    wait_a_little(idle);
  }
}

// The part of a block that a tail lane ran: its units' words and the quad.
void copy_tail(SynVoice* block, const SynVoice& tail, const Lane& lane) {
  std::memcpy(block->work[lane.first_unit], tail.work[lane.first_unit],
              sizeof(SynWord) * SYN_WORDS_PER_UNIT * (SYN_UNITS_PER_CHAIN - lane.first_unit));
  std::memcpy(block->out, tail.out, sizeof block->out);
}

}  // namespace

void synth_render_threads(float* buffer, int threads) {
  threads = std::max(1, threads);
  syn_progress_start();
  for (int j = 0; j < SYN_VALUE_BYTES + SYN_VALUE_PADDING; ++j) converted[j] = syn_values[j] * 0.0078125f;
  int32_t seed = RandSeed;
  // Splitting the noise pair costs a shadow run: worth it with threads to spare.
  plan(threads > 2, threads >= kSplitThreads);
  for (int chain = 0; chain < SYN_BLOCKS; ++chain)
    plans[chain] = syn_plan_chain(schedule.start[chain].command, schedule.start[chain].value, chain < SYN_INSTRUMENTS);
  for (int l = 0; l < schedule.lanes; ++l) {
    Lane& lane = lanes[l];
    lane.seed = seed;
    lane.context = {&lane.seed, &lane.cursor, 0};
    lane.draw_context = {&lane.draw_seed, &lane.cursor, 0};
    lane.blocked = lane.hand_in < 0 && lane.hand_out < 0;
    if (lane.kind == LANE_GLOBAL) lane.blocked = lane.blocked && plans[SYN_GLOBAL_BLOCK].ok;
    lane.draws_noise = lane.skip_before >= 0 || lane.skip_after >= 0;
    for (int m = 0; m < lane.count; ++m) {
      lane.blocked = lane.blocked && plans[lane.members[m]].ok;
      lane.draws_noise = lane.draws_noise || plans[lane.members[m]].draws > 0;
    }
  }
  for (int l = 0; l < schedule.lanes; ++l)
    if (lanes[l].kind == LANE_GLOBAL)
      for (SynPowerCache& c : lanes[l].cache[0]) c = {std::nan(""), 0.0};
  global_tail = syn_voices[SYN_GLOBAL_BLOCK];
  std::memset(mirror, 0, sizeof mirror);
  schedule.buffer = buffer;

  for (std::atomic<int>& d : done) d.store(0);
  for (std::atomic<bool>& t : taken) t.store(false);

  threads = std::min(threads, schedule.lanes);
  bool own_lanes = threads == schedule.lanes;
  std::vector<std::thread> pool;
  for (int k = 1; k < threads; ++k) {
    if (own_lanes) pool.emplace_back(own_lane_worker, k);
    else pool.emplace_back(shared_worker);
  }
  if (own_lanes) own_lane_worker(0);
  else shared_worker();
  for (std::thread& th : pool) th.join();

  // The blocks and the generator end as the plain renderer leaves them.
  for (int l = 0; l < schedule.lanes; ++l) {
    const Lane& lane = lanes[l];
    if (lane.kind == LANE_GLOBAL && lane.hand_in >= 0) copy_tail(&syn_voices[SYN_GLOBAL_BLOCK], global_tail, lane);
    if (lane.kind != LANE_VOICES) continue;
    for (int m = 0; m < lane.count; ++m) {
      // Tails come after their heads: they bring the rest of the block.
      if (lane.hand_in >= 0) copy_tail(&syn_voices[lane.members[m]], lane.voices[m], lane);
      else syn_voices[lane.members[m]] = lane.voices[m];
    }
    // Every lane with noise ends on the seed after the song's last draw.
    if (lane.seed != seed) RandSeed = lane.seed;
  }
}

// The cores this process may run on (a CPU affinity mask may allow fewer
// than the machine has).
static int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

void synth_render(float* buffer) {
  synth_render_threads(buffer, usable_cores());
}
