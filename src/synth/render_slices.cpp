// The plain frame loop of sequencer.cpp, from one tick to another.
#include "render_slices.h"

#include "render.h"
#include "song.h"
#include "synth.h"
#include "units.h"

// Renders whole ticks straight into the song's interleaved stereo buffer. Frame numbers count from
// the song's start, so a slice lands at its own place whatever first is. Notes change only on a
// tick's first frame, ahead of the chains; the voice after the last instrument runs last and
// supplies the two clamped samples.
void synth_render_ticks(float* buffer, int first, int last) {
  const SynSong& song = syn_song;
  if (first == 0) syn_progress_start();
  for (int t = first; t < last && t < song.ticks; ++t) {
    for (int s = 0; s < SYNTH_FRAMES_PER_TICK; ++s) {
      int f = t * SYNTH_FRAMES_PER_TICK + s;
      const uint8_t* cmd = song.commands;
      const uint8_t* val = song.values;
      syn_delay_buffer_ofs = 0;
      SynVoice* voice = &syn_voices[0];
      for (int i = 0; i < SYN_INSTRUMENTS; ++i, ++voice) {
        if (s == 0) syn_apply_note(voice, song.note_byte(i, t));
        syn_run_chain(voice, cmd, val, syn_voices);
        syn_check_finished(voice);
        syn_record_envelope(f, i, voice);
      }
      voice->note = SYN_INSTRUMENTS;
      syn_run_chain(voice, cmd, val, syn_voices);
      buffer[2 * f] = syn_clamp(voice->out[SYN_MAIN_LEFT]);
      buffer[2 * f + 1] = syn_clamp(voice->out[SYN_MAIN_RIGHT]);
    }
    syn_progress_tick(t + 1);
  }
}
