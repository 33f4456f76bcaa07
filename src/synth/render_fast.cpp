// The fast renderer: the same units over the same streams, each chain a
// block of frames at a time (render_block.h), with the instruments on
// worker threads, a tick at a time.
//
// Within a frame the instruments depend on each other in two ways only: the
// noise oscillators share the random generator, and the global chain sums
// the output quads of all instruments in block order. So the work is cut
// into lanes, each a sequence of ticks: one lane per instrument, and the
// global lane, which runs a tick once every instrument has done it, from
// their recorded quads.
//
// The generator: with one noise instrument, or on one or two threads, all
// noise instruments share one lane, in instrument order. On three threads
// and more a pair of them is split: whether a voice draws in a frame
// depends only on whether it sounds, and its first envelope (which decides
// that) does not depend on its noise. So a shadow lane runs just the second
// noise instrument's lead step on private state to learn when it sounds;
// each noise lane then knows how many values the other draws in every frame
// and where in the sequence each of its own draws falls, and draws exactly
// the values the plain renderer draws.
//
// Each lane has its own copies of its voice blocks and its own Power
// caches; the lanes' delay records are apart by one spare record, so no two
// threads ever write one cache line of state. What lanes hand each other
// (quads, draw counts) goes through rings of a few ticks.
//
// With threads to spare, the longest chains are cut in two: a head lane runs
// the units before the cut and hands the stack it leaves, and the note of
// each frame, to a tail lane that runs the rest a tick behind. A cut is only
// made where no step spans it and no modulation store reaches across it, so
// both pieces see exactly the values the whole chain would.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
// Threads from which the long chains are cut: with fewer, the pieces would
// only wait for each other (measured).
constexpr int kSplitThreads = 8;
// The instruments that sound longest in the song (measured): their filters
// and echoes go to a tail lane of their own.
constexpr int kCutInstruments[] = {12, 9, 10};
constexpr int kMaxLinks = kMaxLanes;

enum LaneKind { LANE_VOICES, LANE_SHADOW, LANE_GLOBAL };

// Where each chain starts in the streams and in the delay-line store.
struct ChainStart {
  int command, value, record;
};

// A lane works on private copies of its voice blocks (adjacent blocks share
// cache lines) and owns its Power caches.
struct alignas(kCacheLine) Lane {
  LaneKind kind;
  int members[SYN_INSTRUMENTS];
  int count;
  int record[SYN_INSTRUMENTS];  // where each member's copy of its chain has its delay records
  int rows[SYN_INSTRUMENTS];    // each member's block rows
  int needs[kMaxLinks];         // lanes that must have done a tick first
  int need_count;
  int readers[kMaxLinks];       // lanes that read this lane's ring slots
  int reader_count;
  int skip_before;  // lane whose draws of a frame come before this one's, or -1
  int skip_after;   // lane whose draws of a frame come after this one's, or -1
  bool draws_noise;  // a member draws, or the lane skips another's draws
  // The piece of the chain this lane runs (a lane with a cut chain has one
  // member): units first_unit to first_unit + units - 1.
  int first_unit, units;
  int hand_out;  // handover ring this head writes, or -1
  int hand_in;   // handover ring this tail reads, or -1
  int depth;     // stack values at the cut
  int32_t seed;  // the generator after the lane's draws so far
  // The units' context: its seed is set before each draw; block runs give
  // echoes their records directly, so the cursor is not used.
  int32_t draw_seed;
  int cursor;
  SynContext context;
  SynVoice voices[SYN_INSTRUMENTS];
  SynPowerCache cache[SYN_INSTRUMENTS][SYN_UNITS_PER_CHAIN];
};

// Output quads of every instrument and random draws of every lane, for the
// ticks in flight.
float quads[kRingTicks][SYN_INSTRUMENTS][SYNTH_FRAMES_PER_TICK][4];
uint8_t draws[kMaxLanes][kRingTicks][SYNTH_FRAMES_PER_TICK];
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
// Block rows, one set for every lane member.
SynBlockRows block_rows[kMaxLanes];

struct Schedule {
  int lanes;
  float* buffer;
  ChainStart start[SYN_BLOCKS];
  int free_record;  // first delay record no chain uses
  int splits;
  int rows;         // block rows given out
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
    for (; *cmd != SYN_END; ++cmd) {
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
  lane.rows[lane.count] = schedule.rows++;
  lane.voices[lane.count] = syn_voices[instrument];
  for (SynPowerCache& c : lane.cache[lane.count]) c = {std::nan(""), 0.0};
  lane.members[lane.count++] = instrument;
}

void link(int from, int to) {
  lanes[to].needs[lanes[to].need_count++] = from;
  lanes[from].readers[lanes[from].reader_count++] = to;
}

// Cuts the chain that lane `head` runs before its nth unit of type op, into
// a new tail lane of the same kind; returns the tail, or -1 where the chain
// cannot be cut there.
int cut_chain(int head, int chain, uint8_t op, int nth) {
  const SynChainPlan& p = plans[chain];
  int cut = -1;
  for (int k = 0; k < p.units && cut < 0; ++k)
    if (p.unit[k].op == op && nth-- == 0) cut = k;
  if (cut < 0 || !syn_plan_can_cut(p, cut) || schedule.splits == kMaxSplits) return -1;
  Lane& h = lanes[head];
  int t = add_lane(h.kind);
  Lane& tail = lanes[t];
  const ChainStart& start = schedule.start[chain];
  if (h.kind == LANE_VOICES) add_member(t, chain, start.record);
  else tail.rows[0] = schedule.rows++;
  tail.record[0] = start.record;
  tail.first_unit = cut;
  tail.depth = h.depth = p.unit[cut].depth;
  tail.hand_in = h.hand_out = schedule.splits++;
  h.units = cut;
  link(head, t);
  return t;
}

// The lanes and who waits for whom, given the noise instruments in order.
void plan(const int* noisy, int noise_count, bool split_noise, bool cut_long) {
  std::memset(lanes, 0, sizeof lanes);
  schedule.lanes = 0;
  schedule.splits = 0;
  schedule.rows = 0;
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
        cut_chain(lane_of[i], i, SYN_VCF, 0);
  int global = add_lane(LANE_GLOBAL);
  lanes[global].record[0] = schedule.start[SYN_GLOBAL_BLOCK].record;
  lanes[global].rows[0] = schedule.rows++;
  for (SynPowerCache& c : lanes[global].cache[0]) c = {std::nan(""), 0.0};
  // The global chain: the left reverberator in the head, the right one in
  // the tail (which stays the last lane).
  int tail = cut_long ? cut_chain(global, SYN_GLOBAL_BLOCK, SYN_DLL, 1) : -1;
  for (int l = 0; l < global; ++l) {
    if (lanes[l].kind != LANE_VOICES || lanes[l].hand_out >= 0) continue;  // no quads
    link(l, global);
    if (tail >= 0) link(l, tail);
  }
}

SynBlockRun block_run(Lane& lane, int m, int chain, SynVoice* voice) {
  SynBlockRun r{};
  r.plan = &plans[chain];
  r.voice = voice;
  r.cache = lane.cache[m];
  r.context = &lane.context;
  r.values = converted;
  r.record = lane.record[m];
  r.rows = &block_rows[lane.rows[m]];
  r.frames = SYN_BLOCK_FRAMES;
  r.unit_from = lane.first_unit;
  r.unit_to = lane.first_unit + lane.units;
  return r;
}

// A head leaves its tail the stack at the cut and the note of every frame of
// the block that starts at frame `first` of the tick.
void hand_over(const Lane& lane, const SynBlockRun& r, int slot, int first) {
  for (int d = 0; d < lane.depth; ++d)
    for (int s = 0; s < r.frames; ++s) hand_stack[lane.hand_out][slot][d][first + s] = r.rows->stack[s][d];
  for (int s = 0; s < r.frames; ++s) hand_note[lane.hand_out][slot][first + s] = s < r.sounding ? r.note : 0;
}

// A tail starts from that stack and learns from the notes when the voice
// sounds.
void take_over(const Lane& lane, SynBlockRun& r, int slot, int first) {
  for (int d = 0; d < lane.depth; ++d)
    for (int s = 0; s < r.frames; ++s) r.rows->stack[s][d] = hand_stack[lane.hand_in][slot][d][first + s];
  const int32_t* note = hand_note[lane.hand_in][slot] + first;
  r.note = note[0];
  r.sounding = 0;
  while (r.sounding < r.frames && note[r.sounding] != 0) ++r.sounding;
  r.note_after = note[r.frames - 1] == 0 ? 0 : r.note;
  r.led = false;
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

// A tick of an instrument lane: every member's lead steps (a tail takes
// over from its head instead), the draws, then the rest of every member.
// A shadow only needs to know when its voice sounds.
void run_voices_tick(Lane& lane, int l, int t) {
  int slot = t % kRingTicks;
  const bool shadow = lane.kind == LANE_SHADOW;
  // A tail takes its note events from the song as well: a note-on clears
  // its units' words too.
  for (int m = 0; m < lane.count; ++m) syn_note_event(&lane.voices[m], lane.members[m], t);
  SynBlockRun run[SYN_INSTRUMENTS];
  static thread_local float unused[SYN_BLOCK_FRAMES][4];  // a shadow's quads
  for (int first = 0; first < SYNTH_FRAMES_PER_TICK; first += SYN_BLOCK_FRAMES) {
    for (int m = 0; m < lane.count; ++m) {
      int i = lane.members[m];
      SynBlockRun& r = run[m];
      r = block_run(lane, m, i, &lane.voices[m]);
      r.quads = shadow ? unused : quads[slot][i] + first;
      if (lane.hand_in >= 0) take_over(lane, r, slot, first);
      syn_block_begin(r);
      if (lane.hand_in < 0) syn_block_lead(r, t * SYNTH_FRAMES_PER_TICK + first, shadow ? -1 : i);
    }
    if (lane.draws_noise) place_draws(lane, l, slot, first, run);
    if (shadow) continue;
    for (int m = 0; m < lane.count; ++m) {
      syn_block_rest(run[m]);
      if (lane.hand_out >= 0) hand_over(lane, run[m], slot, first);
    }
  }
}

// The global chain (or its head or tail) of a tick, from the recorded quads.
void run_global_tick(Lane& lane, int t) {
  int slot = t % kRingTicks;
  SynVoice* voice = lane.hand_in >= 0 ? &global_tail : &syn_voices[SYN_GLOBAL_BLOCK];
  voice->note = SYN_INSTRUMENTS;
  float mix[SYN_BLOCK_FRAMES][4];
  for (int first = 0; first < SYNTH_FRAMES_PER_TICK; first += SYN_BLOCK_FRAMES) {
    SynBlockRun r = block_run(lane, 0, SYN_GLOBAL_BLOCK, voice);
    r.quads = mix;
    r.acc = quads[slot][0][first];
    r.acc_stride = SYNTH_FRAMES_PER_TICK * 4;
    if (lane.hand_in >= 0) take_over(lane, r, slot, first);
    syn_block_begin(r);
    syn_block_lead(r, 0, -1);
    syn_block_rest(r);
    if (lane.hand_out >= 0) {
      hand_over(lane, r, slot, first);
      continue;
    }
    float* out = schedule.buffer + 2 * (static_cast<size_t>(t) * SYNTH_FRAMES_PER_TICK + first);
    for (int s = 0; s < SYN_BLOCK_FRAMES; ++s) {
      out[2 * s] = syn_clamp(mix[s][SYN_MAIN_LEFT]);
      out[2 * s + 1] = syn_clamp(mix[s][SYN_MAIN_RIGHT]);
    }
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
  if (lane.kind == LANE_GLOBAL) run_global_tick(lane, t);
  else run_voices_tick(lane, l, t);
  done[l].store(t + 1, std::memory_order_release);
}

// A worker with nothing to do yields for a while, then naps, so that on a
// machine with fewer free cores than threads the waiting never starves the
// lanes it waits for.
void wait_a_little(int& idle) {
  if (++idle < 256) std::this_thread::yield();
  else std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// A worker claims a ready lane (the last lane, which waits for all others,
// whenever it can; else the one furthest behind), runs a tick of it and
// lets it go, until the last lane has done the song. Claiming and letting
// go hand the lane's state from one thread to the next. Lanes go to
// whichever thread is free: that keeps every core busy better than giving
// each lane a thread of its own, even with a thread for every lane.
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
  int noisy[SYN_INSTRUMENTS];
  int noise_count = find_chains(noisy);
  for (int chain = 0; chain < SYN_BLOCKS; ++chain)
    plans[chain] = syn_plan_chain(syn_commands.data() + schedule.start[chain].command, syn_values.data(),
                                  schedule.start[chain].value, chain < SYN_INSTRUMENTS);
  // A chain that cannot run a block at a time (the song has none) leaves
  // the whole song to the plain renderer.
  for (const SynChainPlan& p : plans)
    if (!p.ok) {
      synth_render_reference(buffer);
      return;
    }
  syn_progress_start();
  for (int j = 0; j < SYN_VALUE_BYTES + SYN_VALUE_PADDING; ++j) converted[j] = syn_values[j] * 0.0078125f;
  int32_t seed = RandSeed;
  // Splitting the noise pair costs a shadow run: worth it with threads to spare.
  plan(noisy, noise_count, threads > 2, threads >= kSplitThreads);
  for (int l = 0; l < schedule.lanes; ++l) {
    Lane& lane = lanes[l];
    lane.seed = seed;
    lane.context = {&lane.draw_seed, &lane.cursor};
    lane.draws_noise = lane.skip_before >= 0 || lane.skip_after >= 0;
    for (int m = 0; m < lane.count; ++m) lane.draws_noise = lane.draws_noise || plans[lane.members[m]].draws > 0;
  }
  global_tail = syn_voices[SYN_GLOBAL_BLOCK];
  schedule.buffer = buffer;

  for (std::atomic<int>& d : done) d.store(0);
  for (std::atomic<bool>& t : taken) t.store(false);

  threads = std::min(threads, schedule.lanes);
  std::vector<std::thread> pool;
  for (int k = 1; k < threads; ++k) pool.emplace_back(shared_worker);
  shared_worker();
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
