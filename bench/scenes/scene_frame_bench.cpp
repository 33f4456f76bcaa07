// Frame cost under the real GL driver at 1024x768: one whole scene frame
// (scene pass, capture, post pass) of each scene at a music time inside it,
// with the frame clock at the same point of the show, plus the buffer swap.
// The Empty variants keep the frame parameters and leave out the scene's
// content, the cost every frame pays whatever it shows.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "gfx.h"
#include "playback.h"
#include "scene_frame.h"
#include "startup.h"

namespace {

bool open_display() {
  static int state = 0;
  if (state == 0) {
    state = -1;
    if (!getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) < 0) return false;
    if (!SDL_SetVideoMode(1024, 768, 32, SDL_OPENGL)) return false;
    build_lsystems();
    init_gl_state();
    build_shaders();
    state = 1;
  }
  return state > 0;
}

// A music time and frame clock well inside each scene, where its content is
// at or near its fullest.
const float scene_times[SCENE_COUNT] = {12.0f, 50.0f, 66.0f, 95.0f, 108.0f, 125.0f, 146.0f, 160.0f};

void frame_of(benchmark::State& state, bool with_content) {
  if (!open_display()) {
    state.SkipWithError("no X display: set DISPLAY to run the frame benchmarks");
    return;
  }
  const int scene = static_cast<int>(state.range(0));
  scene_frame_params params = scene_table[scene];
  if (!with_content) params.content = nullptr;
  const float T = scene_times[scene];
  timedelta = T;
  stringsEnv = basariEnv = snareEnv = melodiaEnv = 0.5f;
  for (auto _ : state) {
    scene_frame(params, T);
    SDL_GL_SwapBuffers();
  }
  glFinish();
  state.SetLabel(params.name);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SceneFrameEmpty(benchmark::State& state) { frame_of(state, false); }
void BM_SceneFrame(benchmark::State& state) { frame_of(state, true); }

BENCHMARK(BM_SceneFrameEmpty)->DenseRange(0, SCENE_COUNT - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneFrame)->DenseRange(0, SCENE_COUNT - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
