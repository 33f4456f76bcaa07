// The whole song, rendered by the reference renderer and by the fast one on
// every thread count from 1 to the cores the process may use (the curve
// should never rise), and as the demo renders it. Counters: real-time factor (seconds of song per
// second of rendering), nanoseconds per frame and per unit, the process's
// peak resident memory, and the resident memory the synthesizer's static
// state (voice blocks, delay lines, envelope table) adds.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "synth.h"

namespace {

float song[SYNTH_SONG_FRAMES * 2];
constexpr double kSongSeconds = static_cast<double>(SYNTH_SONG_FRAMES) / SYNTH_SAMPLE_RATE;
constexpr double kUnitsPerFrame = 189.0;

double resident_mb() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0.0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// CPU seconds of every thread of the process so far.
double process_cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec * 1e-6;
}

double peak_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024.0;
}

// What the synthesizer's state costs in resident memory: measured over the
// first render of the process, with the song buffer already resident.
double state_mb = -1.0;
// The reference renderer's time in this run (it runs first), for the
// speed-up of every other render side by side with it.
double reference_seconds = 0.0;

void reference(float* buffer, int) { synth_render_reference(buffer); }

void render(benchmark::State& state, void (*renderer)(float*, int), int threads) {
  if (state_mb < 0.0) std::memset(song, 0, sizeof song);
  double seconds = 0.0, cpu = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    double before = resident_mb();
    synth_reset();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    double cpu_start = process_cpu_seconds();
    renderer(song, threads);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += process_cpu_seconds() - cpu_start;
    if (state_mb < 0.0) state_mb = resident_mb() - before;
  }
  double per_render = seconds / state.iterations();
  if (renderer == reference) reference_seconds = per_render;
  if (reference_seconds > 0.0) state.counters["x_reference"] = reference_seconds / per_render;
  state.counters["realtime_x"] = kSongSeconds / per_render;
  state.counters["ns_per_frame"] = per_render * 1e9 / SYNTH_SONG_FRAMES;
  state.counters["ns_per_unit"] = per_render * 1e9 / SYNTH_SONG_FRAMES / kUnitsPerFrame;
  state.counters["threads"] = threads;
  // All threads' CPU time per render: on a machine shared with other work
  // the wall time also shows how much of it this process was given.
  state.counters["cpu_s"] = cpu / state.iterations();
  state.counters["peak_rss_MB"] = peak_mb();
  state.counters["synth_state_MB"] = state_mb;
}

// The cores the process may run on: what synth_render takes as its thread
// count (run under taskset to measure a smaller machine).
int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

void BM_ReferenceSong(benchmark::State& state) { render(state, reference, 1); }

void BM_FastSong(benchmark::State& state) { render(state, synth_render_threads, static_cast<int>(state.range(0))); }

void BM_DemoSong(benchmark::State& state) {
  render(state, [](float* buffer, int) { synth_render(buffer); }, usable_cores());
}

BENCHMARK(BM_ReferenceSong)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// The thread curve: every count from 1 to the cores the process may use.
BENCHMARK(BM_FastSong)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime()->Apply([](benchmark::internal::Benchmark* b) {
  for (int t = 1; t <= usable_cores(); ++t) b->Arg(t);
});
BENCHMARK(BM_DemoSong)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
