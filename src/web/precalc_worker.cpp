// The precalculation of a page without shared memory (one that is not
// cross-origin isolated): a plain worker (velquanta-song.js, song_worker.cpp)
// renders the song on a core of its own from the start of the wait, so that
// it is mostly done when the wait ends, and hands the song and the envelope
// recording over as buffers it gives away; they are copied into place here.
// The page's thread goes on drawing meanwhile.
#include <emscripten.h>

#include "playback.h"
#include "precalc.h"
#include "synth.h"

namespace {

// A failed worker ends the show with its reason, as a failed render would.
EM_JS(void, web_song_worker_start, (float* song, float* envelopes), {
  const worker = new Worker("velquanta-song.js");
  const fail = (why) => {
    worker.terminate();
    Module.velquantaSongFailed("the song could not be rendered: " + why);
  };
  worker.onmessage = (e) => {
    const song_floats = new Float32Array(e.data.song);
    const envelope_floats = new Float32Array(e.data.envelopes);
    if (!e.data.song || song_floats.length != Module._velquanta_song_bytes() / 4 ||
        envelope_floats.length != Module._velquanta_envelope_bytes() / 4) {
      fail(String(e.data.error || "the worker's song has the wrong size"));
      return;
    }
    HEAPF32.set(song_floats, song >> 2);
    HEAPF32.set(envelope_floats, envelopes >> 2);
    worker.terminate();
    Module.velquantaSongArrived = true;
  };
  worker.onerror = (e) => {
    e.preventDefault();
    fail(e.message || "velquanta-song.js could not be loaded");
  };
});

EM_JS(int, web_song_arrived, (), { return Module.velquantaSongArrived ? 1 : 0; });

bool started = false;

}  // namespace

void precalc_during_wait() {
  started = true;
  web_song_worker_start(synthBuffer, &synth_envelope_buffer[0][0]);
}

// Without the wait (the fixed clock) the worker starts here.
void precalc_start() {
  if (!started) precalc_during_wait();
}

void precalc_continue() {}

bool precalc_done() {
  return web_song_arrived() != 0;
}

int precalc_progress() {
  return precalc_done() ? SYNTH_TICKS : 0;
}
