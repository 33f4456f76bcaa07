// The sequencer: note events from the pattern lists, and the plain frame
// loop that runs every chain of every frame in song order.
#include <cstring>

#include "render.h"
#include "song.h"
#include "synth.h"
#include "units.h"

// Turns pattern bytes into note events and renders a song frame by frame on the calling thread.
// Each frame runs the instruments in order, then the global chain, whose output is clamped into
// the buffer. Voices carry over from frame to frame, so ticks must be rendered in order.
uint8_t syn_note_byte(int instrument, int tick) {
  int pattern = syn_pattern_lists[instrument][tick / SYN_PATTERN_ROWS];
  return syn_patterns[pattern][tick % SYN_PATTERN_ROWS];
}

const SynSong syn_song = {syn_commands.data(), syn_values.data(), SYNTH_TICKS, syn_note_byte};

void syn_note_event(SynVoice* voice, int instrument, int tick) { syn_apply_note(voice, syn_note_byte(instrument, tick)); }

// A hold leaves the voice untouched; any other byte releases the running note first, and only a
// strike then starts a new one.
void syn_apply_note(SynVoice* voice, uint8_t b) {
  SynNoteKind kind = syn_note_kind(b);
  if (kind == SYN_HOLDS) return;
  syn_release(voice);
  if (kind == SYN_STRIKES) syn_note_on(voice, b);
}

void synth_render_reference(float* buffer) { syn_render_reference(syn_song, buffer); }

void synth_render_ticks(float* buffer, int first, int last) { syn_render_reference_ticks(syn_song, buffer, first, last); }

void syn_render_reference(const SynSong& song, float* buffer) { syn_render_reference_ticks(song, buffer, 0, song.ticks); }

void syn_render_reference_ticks(const SynSong& song, float* buffer, int first, int last) {
  if (first == 0) {
    syn_progress_start();
    syn_plan_plain("the plain renderer was asked for");
  }
  for (int t = first; t < last && t < song.ticks; ++t) {
    for (int s = 0; s < SYNTH_FRAMES_PER_TICK; ++s) {
      int f = t * SYNTH_FRAMES_PER_TICK + s;
      const uint8_t* cmd = song.commands;
      const uint8_t* val = song.values;
      // The delay offset and both streams start over every frame, so each chain meets the same
      // ones again.
      syn_delay_buffer_ofs = 0;
      SynVoice* voice = &syn_voices[0];
      for (int i = 0; i < SYN_INSTRUMENTS; ++i, ++voice) {
        if (s == 0) syn_apply_note(voice, song.note_byte(i, t));
        syn_run_chain(voice, cmd, val, syn_voices);
        syn_check_finished(voice);
        syn_record_envelope(f, i, voice);
      }
      // The loop has left voice one past the last instrument, on the global chain's own; a note
      // other than 0 keeps its units sounding.
      voice->note = SYN_INSTRUMENTS;
      syn_run_chain(voice, cmd, val, syn_voices);
      buffer[2 * f] = syn_clamp(voice->out[SYN_MAIN_LEFT]);
      buffer[2 * f + 1] = syn_clamp(voice->out[SYN_MAIN_RIGHT]);
    }
    syn_progress_tick(t + 1);
  }
}

// The tick loop clears none of this, so a repeated render from tick 0 needs this call first.
void synth_reset() {
  std::memset(syn_voices, 0, sizeof syn_voices);
  syn_delay_clear();
  std::memset(synth_envelope_buffer, 0, sizeof synth_envelope_buffer);
  RandSeed = 1;
  syn_progress_start();
}
