// The music synthesizer: renders the whole song once, before playback, and
// records every instrument's first envelope level for the visuals.
#pragma once
#include <cstdint>

constexpr int SYNTH_FRAMES_PER_TICK = 6300;
constexpr int SYNTH_TICKS = 1168;
constexpr int SYNTH_SONG_FRAMES = SYNTH_FRAMES_PER_TICK * SYNTH_TICKS;  // 7,358,400
constexpr int SYNTH_ENVELOPE_ROWS = (SYNTH_SONG_FRAMES + 255) >> 8;      // 28,744
constexpr int SYNTH_ENVELOPE_COLUMNS = 32;

// Row r holds the levels after frame 256 r + 255; instrument i in column 2 i.
extern float synth_envelope_buffer[SYNTH_ENVELOPE_ROWS][SYNTH_ENVELOPE_COLUMNS];

// Renders the song into buffer (SYNTH_SONG_FRAMES interleaved stereo float
// frames) and fills synth_envelope_buffer. Expects the static state as at
// program start.
void synth_render(float* buffer);
