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
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "render.h"
#include "song.h"
#include "synth.h"
#include "units.h"

namespace {

constexpr int kRingTicks = 4;  // ticks a lane may run ahead of its readers
constexpr int kCacheLine = 64;
constexpr int kMaxLanes = SYN_INSTRUMENTS + 2;  // instruments, a shadow, global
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
  int record[SYN_INSTRUMENTS];  // each member's first delay record
  int needs[kMaxLinks];         // lanes that must have done a tick first
  int need_count;
  int readers[kMaxLinks];       // lanes that read this lane's ring slots
  int reader_count;
  int skip_before;  // lane whose draws of a frame come before this one's, or -1
  int skip_after;   // lane whose draws of a frame come after this one's, or -1
  bool busy;  // taken by a shared worker
  int32_t seed;
  int cursor;
  SynContext context;  // points at seed and cursor
  SynVoice voices[SYN_INSTRUMENTS];
  SynPowerCache cache[SYN_INSTRUMENTS][SYN_UNITS_PER_CHAIN];
};

// Output quads of every instrument and random draws of every lane, for the
// ticks in flight.
float quads[kRingTicks][SYN_INSTRUMENTS][SYNTH_FRAMES_PER_TICK][4];
uint8_t draws[kMaxLanes][kRingTicks][SYNTH_FRAMES_PER_TICK];
// The global chain's view of blocks 0 to 12: only their quads are read.
SynVoice mirror[SYN_INSTRUMENTS];
SynPowerCache global_cache[SYN_UNITS_PER_CHAIN];
Lane lanes[kMaxLanes];
std::atomic<int> done[kMaxLanes];  // ticks each lane has finished
float converted[SYN_VALUE_BYTES + SYN_VALUE_PADDING];

struct Schedule {
  std::mutex lock;
  std::condition_variable changed;
  int lanes;
  float* buffer;
  ChainStart start[SYN_BLOCKS];
  int free_record;  // first delay record no chain uses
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

// The lanes and who waits for whom.
void plan(bool split_noise) {
  std::memset(lanes, 0, sizeof lanes);
  schedule.lanes = 0;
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
  int global = add_lane(LANE_GLOBAL);
  for (int l = 0; l < global; ++l)
    if (lanes[l].kind == LANE_VOICES) link(l, global);
}

void run_voices_tick(Lane& lane, int l, int t) {
  const ChainStart* start = schedule.start;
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
      const uint8_t* cmd = syn_commands.data() + start[i].command;
      const uint8_t* val = syn_values.data() + start[i].value;
      lane.cursor = lane.record[m];
      syn_run_chain_cached(voice, cmd, val, converted, mirror, lane.cache[m], c);
      syn_check_finished(voice);
      if (shadow) continue;
      // Only the last frame of each row stays in the table.
      if (record) syn_record_envelope(f, i, voice);
      std::memcpy(quads[slot][i][s], voice->out, sizeof voice->out);
    }
    draws[l][slot][s] = static_cast<uint8_t>(c->draws);
    if (lane.skip_after >= 0) syn_random_skip(&lane.seed, draws[lane.skip_after][slot][s]);
  }
}

void run_global_tick(int t) {
  const ChainStart& start = schedule.start[SYN_GLOBAL_BLOCK];
  int slot = t % kRingTicks;
  SynVoice* voice = &syn_voices[SYN_GLOBAL_BLOCK];
  int cursor = 0;
  int32_t seed = 1;
  SynContext context = {&seed, &cursor, 0};
  float* out = schedule.buffer + 2 * static_cast<size_t>(t) * SYNTH_FRAMES_PER_TICK;
  for (int s = 0; s < SYNTH_FRAMES_PER_TICK; ++s) {
    for (int i = 0; i < SYN_INSTRUMENTS; ++i) std::memcpy(mirror[i].out, quads[slot][i][s], sizeof mirror[i].out);
    const uint8_t* cmd = syn_commands.data() + start.command;
    const uint8_t* val = syn_values.data() + start.value;
    cursor = start.record;
    voice->note = SYN_INSTRUMENTS;
    syn_run_chain_cached(voice, cmd, val, converted, mirror, global_cache, &context);
    out[2 * s] = syn_clamp(voice->out[SYN_MAIN_LEFT]);
    out[2 * s + 1] = syn_clamp(voice->out[SYN_MAIN_RIGHT]);
  }
  syn_progress_tick(t + 1);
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
  if (lanes[l].kind == LANE_GLOBAL) run_global_tick(t);
  else run_voices_tick(lanes[l], l, t);
  done[l].store(t + 1, std::memory_order_release);
}

// With a thread for every lane, each keeps to its own (its state stays in
// that core's caches) and waits for its inputs by polling.
void own_lane_worker(int l) {
  while (done[l].load(std::memory_order_relaxed) < SYNTH_TICKS) {
    if (ready(l)) run_tick(l);
    else std::this_thread::yield();
  }
}

// With fewer threads, a worker takes the global lane whenever it can (it
// waits for all others), else the ready lane furthest behind, until the
// global lane has done the song.
void shared_worker() {
  const int global = schedule.lanes - 1;
  std::unique_lock<std::mutex> hold(schedule.lock);
  for (;;) {
    if (done[global].load() == SYNTH_TICKS) return;
    int pick = !lanes[global].busy && ready(global) ? global : -1;
    for (int c = 0; pick < 0 && c < global; ++c)
      if (!lanes[c].busy && ready(c) && (pick < 0 || done[c].load() < done[pick].load())) pick = c;
    if (pick < 0) {
      schedule.changed.wait(hold);
      continue;
    }
    lanes[pick].busy = true;
    hold.unlock();
    run_tick(pick);
    hold.lock();
    lanes[pick].busy = false;
    schedule.changed.notify_all();
  }
}

}  // namespace

void synth_render_threads(float* buffer, int threads) {
  threads = std::max(1, threads);
  syn_progress_start();
  for (int j = 0; j < SYN_VALUE_BYTES + SYN_VALUE_PADDING; ++j) converted[j] = syn_values[j] * 0.0078125f;
  int32_t seed = RandSeed;
  // Splitting the noise pair costs a shadow run: worth it with threads to spare.
  plan(threads > 2);
  for (int l = 0; l < schedule.lanes; ++l) {
    lanes[l].seed = seed;
    lanes[l].context = {&lanes[l].seed, &lanes[l].cursor, 0};
  }
  for (SynPowerCache& c : global_cache) c = {std::nan(""), 0.0};
  std::memset(mirror, 0, sizeof mirror);
  schedule.buffer = buffer;

  for (std::atomic<int>& d : done) d.store(0);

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
    if (lane.kind != LANE_VOICES) continue;
    for (int m = 0; m < lane.count; ++m) syn_voices[lane.members[m]] = lane.voices[m];
    // Every lane with noise ends on the seed after the song's last draw.
    if (lane.seed != seed) RandSeed = lane.seed;
  }
}

void synth_render(float* buffer) {
  unsigned cores = std::thread::hardware_concurrency();
  synth_render_threads(buffer, cores == 0 ? 1 : static_cast<int>(cores));
}
