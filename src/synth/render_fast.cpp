// The fast renderer: the same units over the same streams, each chain a
// block of frames at a time (render_block.h), the chains on worker threads,
// a tick at a time, with the plain renderer's song, envelope rows and final
// seed bit for bit. src/synth/README.md tells how it works; this file plans
// a render, runs the workers and hands the voices back as the plain
// renderer leaves them.
#include <sched.h>

#include <cstring>
#include <system_error>
#include <thread>

#include "fast_render.h"

namespace syn_fast {
namespace {

// The part of a block that a later piece ran: its units' words, and the
// quad when it holds the chain's last OUT.
void copy_piece(SynVoice* block, const Lane& lane, const SynChainPlan& p) {
  for (int n = p.step_start[lane.step_from]; n < p.step_start[lane.step_to]; ++n)
    std::memcpy(block->work[p.order[n]], lane.voice.work[p.order[n]], sizeof(SynWord) * SYN_WORDS_PER_UNIT);
  if (lane.hand_out < 0) std::memcpy(block->out, lane.voice.out, sizeof block->out);
}

// The plan as the render reports it (synth_last_plan).
void report_plan(const Work& w, int asked, int threads) {
  SynthPlan& plan = synth_last_plan;
  plan = SynthPlan{};
  plan.fast = true;
  plan.threads_asked = asked;
  plan.threads = threads;
  plan.lanes = w.lanes;
  plan.cuts = w.cuts;
  plan.noise = w.noise_count;
  static_assert(kMaxLanes <= SYNTH_PLAN_LANES, "the report has a row for every lane");
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    SynthPlanLane& row = plan.lane[l];
    row = {lane.kind, lane.chain, lane.step_from, lane.step_to, lane.hand_in, lane.hand_out, lane.hand_out >= 0 ? 1 : 0,
           lane.twin, 0, lane.cost};
    if (lane.kind == SYNTH_LANE_DRAWS) {
      // The noise instruments' cuts come one after the other, first of all.
      row.chain = -1;
      row.hand_out = w.noise_count > 0 ? w.draw_cut[0] : -1;
      row.hand_outs = w.noise_count;
    }
    auto count = [&row](const LaneRecords& m) {
      for (const NoteRecord& r : m.notes) row.records += r.data != nullptr ? 1 : 0;
    };
    if (lane.kind == SYNTH_LANE_DRAWS)
      for (int n = 0; n < w.noise_count; ++n) count(w.draws.repeats[n]);
    else count(lane.repeats);
    plan.records += row.records;
    plan.twins += lane.twin ? 1 : 0;
  }
}

}  // namespace
}  // namespace syn_fast


namespace syn_fast {
namespace {

// The plan, and the memory the lanes share: the value stream as floats, the
// draw lane's notes for every block, the quads' rings.
void prepare(Work& w, int threads) {
  const SynSong& song = *w.song;
  for (size_t j = 0; j < w.value_bytes + SYN_VALUE_PADDING; ++j) w.values.push_back(song.values[j] * 0.0078125f);
  plan_lanes(w, threads);
  plan_populate(w);
  const int blocks = song.ticks * kBlocksPerTick;
  w.sounding.assign(static_cast<size_t>(blocks) * w.noise_count, 0);
  w.block_seed.assign(blocks, 0);
  w.quads.assign(static_cast<size_t>(kQuadTicks) * SYN_INSTRUMENTS * SYNTH_FRAMES_PER_TICK * 4);
  w.heard.assign(static_cast<size_t>(kQuadTicks) * SYN_INSTRUMENTS * kBlocksPerTick, 3);
}

// As many threads as there are lanes at most; where the system refuses a
// thread (no memory for its stack, a process limit), the ones that did
// start share the lanes, down to the calling thread alone, with the same
// result. The threads that ran.
int run_workers(Work& w, int threads) {
  threads = std::min(threads, w.lanes);
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (int k = 1; k < threads; ++k) {
    try {
      pool.emplace_back(worker, std::ref(w), k);
    } catch (const std::system_error&) {
      break;
    }
  }
  worker(w, 0);
  for (std::thread& th : pool) th.join();
  return static_cast<int>(pool.size()) + 1;
}

// The blocks and the generator end as the plain renderer leaves them:
// first pieces first, then the others bring the rest of their blocks.
void hand_voices_back(const Work& w) {
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    if (lane.kind != SYNTH_LANE_DRAWS && lane.hand_in < 0) syn_voices[lane.chain] = lane.voice;
  }
  for (int n = 0; n < w.noise_count; ++n) syn_voices[w.noisy[n]] = w.draws.voice[n];
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    if (lane.kind != SYNTH_LANE_DRAWS && lane.hand_in >= 0) copy_piece(&syn_voices[lane.chain], lane, w.plan[lane.chain]);
  }
  // A twin's own first piece holds its note and releases; the words of the
  // steps it took over are those of the head it took them from.
  for (int l = 0; l < w.lanes; ++l) {
    const Lane& lane = w.lane[l];
    if (!lane.twin) continue;
    syn_voices[lane.chain].note = lane.voice.note;
    syn_voices[lane.chain].release = lane.voice.release;
    const int a = w.twin_of[lane.chain];
    for (int h = 0; h < w.lanes; ++h)
      if (w.lane[h].kind == SYNTH_LANE_INSTRUMENT && w.lane[h].chain == a && w.lane[h].step_to <= w.twin_steps[lane.chain])
        copy_piece(&syn_voices[lane.chain], w.lane[h], w.plan[a]);
  }
  if (w.noise_count > 0) RandSeed = w.draws.seed;
}

}  // namespace
}  // namespace syn_fast

void syn_render_fast(const SynSong& song, float* buffer, int threads) {
  using namespace syn_fast;
  threads = std::max(1, threads);
  std::unique_ptr<Work> work(new Work());
  Work& w = *work;
  w.song = &song;
  w.buffer = buffer;
  w.last_frame = song.ticks * SYNTH_FRAMES_PER_TICK - 1;
  if (song.ticks <= 0) {
    syn_plan_plain("the song has no ticks");
    return;
  }
  // A song the fast renderer cannot take goes to the plain renderer, and the
  // plan says so.
  if (const char* because = plan_chains(w)) {
    syn_render_reference(song, buffer);
    syn_plan_plain(because);
    return;
  }
  syn_progress_start();
  prepare(w, threads);
  const int ran = run_workers(w, threads);
  report_plan(w, threads, ran);
  hand_voices_back(w);
}

void synth_render_threads(float* buffer, int threads) { syn_render_fast(syn_song, buffer, threads); }

// The cores this process may run on (a CPU affinity mask may allow fewer
// than the machine has).
static int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

void synth_render(float* buffer) { synth_render_threads(buffer, usable_cores()); }
