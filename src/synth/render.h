// What the two renderers share: the clamp of the output, the envelope
// recording and the progress count.
#pragma once
#include "machine.h"

// Clamps to [-1, 1]; a value that is not a number gives +1. Inline: both
// renderers take it for every sample.
inline float syn_clamp(float v) {
  if (!(v < 1.0f)) return 1.0f;
  if (v <= -1.0f) return -1.0f;
  return v;
}

// Frame f's level of the instrument's first envelope into its table row.
void syn_record_envelope(int frame, int instrument, const SynVoice* voice);
// The same from a level given (one the fast renderer recorded before).
void syn_record_level(int frame, int instrument, float level);

// The last render was the plain renderer's, for the reason given.
void syn_plan_plain(const char* because);

void syn_progress_start();
void syn_progress_tick(int ticks);

// Both renderers over any song (the built-in one is syn_song): the plain
// one frame by frame, the fast one on up to `threads` threads. The fast one
// gives the plain one's song, envelope rows and final seed bit for bit.
void syn_render_reference(const SynSong& song, float* buffer);
// The plain one over ticks first to last - 1 only; slices from tick 0 on,
// one after the other, give the whole render.
void syn_render_reference_ticks(const SynSong& song, float* buffer, int first, int last);
void syn_render_fast(const SynSong& song, float* buffer, int threads);
