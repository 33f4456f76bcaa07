// What the turtle costs: the whole start-up rewrite, and the heaviest run of
// the show, all 11,119 interpreted symbols of slot 1 with the third tree's
// turn and colour expressions, once as handed to the driver and once until
// the driver has drawn it into a 512x512 view.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lsystem.h"
#include "turtle.h"

namespace {

// Mid-level stand-ins for the sync values and the frame clock.
const double strings_env = 0.5, basari_env = 0.5, snare_env = 0.5, melodia_env = 0.5, td = 105.0;

double minus_turn(int) { return 360.0 / p.divisor + 2.0 * strings_env * melodia_env; }
double plus_turn(int) { return 360.0 / p.divisor + 2.0 * strings_env * snare_env; }
void color(int i, double rgb[3]) {
  rgb[0] = sin(td * 0.002 * i * melodia_env * 0.1) + 0.08;
  rgb[1] = i * 0.0003 + basari_env * 0.01 + 0.4;
  rgb[2] = 2.0 * cos(melodia_env) * (i * 0.01) + 0.21;
}

const turtle_run third_tree = {1, &st2, GL_LINES, 2.0f, 15.0f, TURTLE_NONE, minus_turn, plus_turn, color};

void build_lsystems() {
  lsystem_clear_rules();
  lsystem_define();
  lsystem_iteration();
}

bool open_display() {
  if (!getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) < 0) return false;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(1024, 768, 32, SDL_OPENGL)) return false;
  glViewport(0, 0, 512, 512);
  glTranslatef(0.0f, 1.2f, 0.0f);
  return true;
}

void BM_Rewrite(benchmark::State& state) {
  for (auto _ : state) {
    memset(lsystem_axiom, 0, sizeof lsystem_axiom);
    build_lsystems();
    benchmark::DoNotOptimize(lsystem_axiom[1][11119]);
  }
}

void run_slot1(benchmark::State& state, bool finish) {
  lastframe = 11120;
  clamp_lastframe(1);
  for (auto _ : state) {
    glPushMatrix();
    render_lsystem(third_tree);
    glPopMatrix();
    if (finish) glFinish();
  }
  glFinish();
  state.counters["symbols"] = lastframe;
  state.SetItemsProcessed(state.iterations() * lastframe);
}

void BM_TurtleRunSlot1(benchmark::State& state) { run_slot1(state, false); }
void BM_TurtleRunSlot1Drawn(benchmark::State& state) { run_slot1(state, true); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  build_lsystems();
  benchmark::RegisterBenchmark("BM_Rewrite", BM_Rewrite)->Unit(benchmark::kMillisecond);
  if (open_display()) {
    benchmark::RegisterBenchmark("BM_TurtleRunSlot1", BM_TurtleRunSlot1)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_TurtleRunSlot1Drawn", BM_TurtleRunSlot1Drawn)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  } else {
    fprintf(stderr, "no X display: the turtle run benchmarks are skipped (set DISPLAY to run them)\n");
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
