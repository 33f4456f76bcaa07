// The fast renderer: the same interpreter over the same streams, with the
// instruments on worker threads, a tick at a time.
//
// Within a frame the instruments depend on each other in two ways only: the
// noise oscillators share the random generator (so every instrument with a
// noise oscillator runs in one group, in instrument order), and the global
// chain sums the output quads of all of them in block order (so it runs
// after the instruments' tick, from their recorded quads). A group runs its
// instruments frame by frame exactly as the plain renderer does; the global
// chain follows, tick by tick, on whichever thread is free.
#include <algorithm>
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

constexpr int kRingTicks = 4;  // ticks of quads the instruments may run ahead
constexpr int kCacheLine = 64;

// Where each chain starts in the streams and in the delay-line store.
struct ChainStart {
  int command, value, record;
};

// One group of instruments, run by one thread at a time on private copies
// of its voice blocks (adjacent blocks share cache lines).
struct alignas(kCacheLine) Group {
  int members[SYN_INSTRUMENTS];
  int count;
  int ticks_done;
  bool busy;
  SynVoice voices[SYN_INSTRUMENTS];
  SynPowerCache cache[SYN_INSTRUMENTS][SYN_UNITS_PER_CHAIN];
};

// Output quads of every instrument for the ticks in flight.
float ring[kRingTicks][SYN_INSTRUMENTS][SYNTH_FRAMES_PER_TICK][4];
// The global chain's view of blocks 0 to 12: only their quads are read.
SynVoice mirror[SYN_INSTRUMENTS];
SynPowerCache global_cache[SYN_UNITS_PER_CHAIN];
Group groups[SYN_INSTRUMENTS];
float converted[SYN_VALUE_BYTES + SYN_VALUE_PADDING];

struct Schedule {
  std::mutex lock;
  std::condition_variable changed;
  int groups;
  int global_done;
  bool global_busy;
  float* buffer;
  ChainStart start[SYN_BLOCKS];
};
Schedule schedule;

bool has_noise(const uint8_t* cmd, const uint8_t* val) {
  for (; *cmd != SYN_END; ++cmd) {
    if (*cmd == SYN_VCO && (val[6] & SYN_NOISE)) return true;
    val += syn_param_count[*cmd];
  }
  return false;
}

// Walks the streams once: chain starts, and the groups. Each instrument's
// delay records start one past the previous one's DC record, so that no
// two threads write the same record.
void plan() {
  const uint8_t* cmd = syn_commands.data();
  const uint8_t* val = syn_values.data();
  int record = 0;
  int noise_group = -1;
  schedule.groups = 0;
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    ChainStart& s = schedule.start[chain];
    s.command = static_cast<int>(cmd - syn_commands.data());
    s.value = static_cast<int>(val - syn_values.data());
    s.record = record;
    bool noise = has_noise(cmd, val);
    int lines = 0;
    for (; *cmd != SYN_END; ++cmd) {
      if (*cmd == SYN_DLL) lines += val[7];
      val += syn_param_count[*cmd];
    }
    ++cmd;
    record += lines + (lines > 0 ? 2 : 0);
    if (chain == SYN_GLOBAL_BLOCK) break;
    int g = noise && noise_group >= 0 ? noise_group : schedule.groups++;
    if (noise && noise_group < 0) noise_group = g;
    groups[g].members[groups[g].count++] = chain;
  }
}

void run_group_tick(Group& g, int t) {
  const ChainStart* start = schedule.start;
  float(*quads)[SYNTH_FRAMES_PER_TICK][4] = ring[t % kRingTicks];
  for (int s = 0; s < SYNTH_FRAMES_PER_TICK; ++s) {
    int f = t * SYNTH_FRAMES_PER_TICK + s;
    bool record = (f & 255) == 255 || f == SYNTH_SONG_FRAMES - 1;
    for (int m = 0; m < g.count; ++m) {
      int i = g.members[m];
      SynVoice* voice = &g.voices[m];
      if (s == 0) syn_note_event(voice, i, t);
      const uint8_t* cmd = syn_commands.data() + start[i].command;
      const uint8_t* val = syn_values.data() + start[i].value;
      syn_delay_buffer_ofs = start[i].record;
      syn_run_chain_cached(voice, cmd, val, converted, mirror, g.cache[m]);
      syn_check_finished(voice);
      // Only the last frame of each row stays in the table.
      if (record) syn_record_envelope(f, i, voice);
      std::memcpy(quads[i][s], voice->out, sizeof voice->out);
    }
  }
}

void run_global_tick(int t) {
  const ChainStart& start = schedule.start[SYN_GLOBAL_BLOCK];
  float(*quads)[SYNTH_FRAMES_PER_TICK][4] = ring[t % kRingTicks];
  SynVoice* voice = &syn_voices[SYN_GLOBAL_BLOCK];
  float* out = schedule.buffer + 2 * static_cast<size_t>(t) * SYNTH_FRAMES_PER_TICK;
  for (int s = 0; s < SYNTH_FRAMES_PER_TICK; ++s) {
    for (int i = 0; i < SYN_INSTRUMENTS; ++i) std::memcpy(mirror[i].out, quads[i][s], sizeof mirror[i].out);
    const uint8_t* cmd = syn_commands.data() + start.command;
    const uint8_t* val = syn_values.data() + start.value;
    syn_delay_buffer_ofs = start.record;
    voice->note = SYN_INSTRUMENTS;
    syn_run_chain_cached(voice, cmd, val, converted, mirror, global_cache);
    out[2 * s] = syn_clamp(voice->out[SYN_MAIN_LEFT]);
    out[2 * s + 1] = syn_clamp(voice->out[SYN_MAIN_RIGHT]);
  }
}

// A worker: takes the global chain's next tick when every group has done
// it, else the tick of the group furthest behind that has room in the ring.
void worker() {
  std::unique_lock<std::mutex> hold(schedule.lock);
  for (;;) {
    if (schedule.global_done == SYNTH_TICKS) return;
    int t = schedule.global_done;
    if (!schedule.global_busy) {
      bool ready = true;
      for (int g = 0; g < schedule.groups; ++g) ready = ready && groups[g].ticks_done > t;
      if (ready) {
        schedule.global_busy = true;
        hold.unlock();
        run_global_tick(t);
        syn_progress_tick(t + 1);
        hold.lock();
        schedule.global_done = t + 1;
        schedule.global_busy = false;
        schedule.changed.notify_all();
        continue;
      }
    }
    Group* pick = nullptr;
    for (int g = 0; g < schedule.groups; ++g) {
      Group& c = groups[g];
      if (c.busy || c.ticks_done == SYNTH_TICKS || c.ticks_done >= t + kRingTicks) continue;
      if (pick == nullptr || c.ticks_done < pick->ticks_done) pick = &c;
    }
    if (pick == nullptr) {
      schedule.changed.wait(hold);
      continue;
    }
    pick->busy = true;
    int tick = pick->ticks_done;
    hold.unlock();
    run_group_tick(*pick, tick);
    hold.lock();
    pick->ticks_done = tick + 1;
    pick->busy = false;
    schedule.changed.notify_all();
  }
}

}  // namespace

void synth_render_threads(float* buffer, int threads) {
  syn_progress_start();
  for (int j = 0; j < SYN_VALUE_BYTES + SYN_VALUE_PADDING; ++j) converted[j] = syn_values[j] * 0.0078125f;
  std::memset(groups, 0, sizeof groups);
  plan();
  for (int g = 0; g < schedule.groups; ++g)
    for (int m = 0; m < groups[g].count; ++m) {
      groups[g].voices[m] = syn_voices[groups[g].members[m]];
      for (SynPowerCache& c : groups[g].cache[m]) c = {std::nan(""), 0.0};
    }
  for (SynPowerCache& c : global_cache) c = {std::nan(""), 0.0};
  std::memset(mirror, 0, sizeof mirror);
  schedule.global_done = 0;
  schedule.global_busy = false;
  schedule.buffer = buffer;

  threads = std::max(1, std::min(threads, schedule.groups + 1));
  std::vector<std::thread> pool;
  for (int k = 1; k < threads; ++k) pool.emplace_back(worker);
  worker();
  for (std::thread& th : pool) th.join();

  // The blocks end as the plain renderer leaves them.
  for (int g = 0; g < schedule.groups; ++g)
    for (int m = 0; m < groups[g].count; ++m) syn_voices[groups[g].members[m]] = groups[g].voices[m];
}

void synth_render(float* buffer) {
  unsigned cores = std::thread::hardware_concurrency();
  synth_render_threads(buffer, cores == 0 ? 1 : static_cast<int>(cores));
}
