// The precalculation without worker threads (a page that is not
// cross-origin isolated has no shared memory): the song is rendered on the
// page's own thread, a few ticks in each browser frame, so that the page
// stays responsive and draws its progress between slices.
#include <emscripten.h>

#include "playback.h"
#include "precalc.h"
#include "synth.h"

namespace {

// Time for the render in each browser frame: the page still draws about
// thirty frames a second.
constexpr double kSliceMs = 25.0;
int next_tick = 0;

}  // namespace

void precalc_start() {
  next_tick = 0;
}

void precalc_continue() {
  const double until = emscripten_get_now() + kSliceMs;
  while (next_tick < SYNTH_TICKS && emscripten_get_now() < until) {
    synth_render_ticks(synthBuffer, next_tick, next_tick + 1);
    ++next_tick;
  }
}

bool precalc_done() {
  return next_tick >= SYNTH_TICKS;
}

int precalc_progress() {
  return synth_progress();
}
