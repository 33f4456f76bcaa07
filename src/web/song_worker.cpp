// velquanta-song.js: the song rendered in a plain worker, for a page without
// shared memory (precalc_worker.cpp). The fast renderer on this one thread
// gives the desktop's song bit for bit; the song and the envelope recording
// are copied out of the program's memory (which cannot be given away) into
// buffers that are, and posted to the page.
#include <emscripten.h>

#include "synth.h"

namespace {

float song[SYNTH_SONG_FRAMES * 2];

EM_JS(void, post_song, (const float* samples, int sample_count, const float* envelopes, int envelope_count), {
  const song = HEAPF32.slice(samples >> 2, (samples >> 2) + sample_count);
  const table = HEAPF32.slice(envelopes >> 2, (envelopes >> 2) + envelope_count);
  postMessage({ song: song.buffer, envelopes: table.buffer }, [song.buffer, table.buffer]);
});

}  // namespace

int main() {
  synth_render_threads(song, 1);
  post_song(song, SYNTH_SONG_FRAMES * 2, &synth_envelope_buffer[0][0], SYNTH_ENVELOPE_ROWS * SYNTH_ENVELOPE_COLUMNS);
  return 0;
}
