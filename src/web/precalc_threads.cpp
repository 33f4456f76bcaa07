// The threaded precalculation: one thread runs the synthesizer, which starts
// its own workers; the page's thread goes on drawing the progress. The
// page starts a worker for each core before the program runs (the pool the
// toolchain keeps), so no thread waits for a worker to load.
#include <emscripten/threading.h>

#include <atomic>
#include <thread>

#include "playback.h"
#include "precalc.h"
#include "synth.h"

namespace {

std::atomic<bool> finished{false};

// One thread is the render's own; the others come from the pool. The
// memory the build reserves holds the stacks of WEB_RENDER_THREADS.
int synth_threads() {
  const int cores = emscripten_num_logical_cores();
  return cores < 1 ? 1 : cores < WEB_RENDER_THREADS ? cores : WEB_RENDER_THREADS;
}

void render_song() {
  synth_render_threads(synthBuffer, synth_threads());
  finished.store(true, std::memory_order_release);
}

}  // namespace

// The render takes every core after the wait, as on the desktop.
void precalc_during_wait() {}

void precalc_start() {
  std::thread(render_song).detach();
}

void precalc_continue() {}

bool precalc_done() {
  return finished.load(std::memory_order_acquire);
}

int precalc_progress() {
  return synth_progress();
}
