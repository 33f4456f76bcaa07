// Soundtrack playback and the two clocks: the audio callback streams the
// precomputed song; every frame derives the music time from the playback
// position and adds its own duration to the frame clock.
#pragma once
#include <atomic>
#include <cstdint>

#include "synth.h"

// The whole song, interleaved left, right.
extern float synthBuffer[SYNTH_SONG_FRAMES * 2];
// Stereo frames handed to the device; written by the audio thread only.
extern std::atomic<int32_t> samplePosition;

extern float timedelta;  // frame clock, seconds of measured frame time
extern float speedy;     // frame-clock rate factor, always 1

// Sync values: recorded envelope levels at the playback position.
extern float stringsEnv;
extern float basariEnv;
extern float snareEnv;
extern float melodiaEnv;

// Music time stops at this value: the audio is paused from here on.
constexpr double MUSIC_PAUSE_TIME = 164.9;
// The show ends when the frame clock reaches this.
constexpr float SHOW_END_TIME = 168.0f;

void synthCallback(void* userdata, uint8_t* stream, int len);
// One sample as the device gets it: sample x 32767, truncated toward zero.
// The truncation of the exact product is what counts, so it is formed in double.
inline int16_t pcm16_sample(float value) {
  return static_cast<int16_t>(static_cast<double>(value) * 32767.0);
}

// Frame prologue steps.
void sync_snapshot(int32_t position);
float music_time(int32_t position);
bool music_paused_at(float T);
// The whole prologue: stores the start ticks, takes the snapshot, pauses the
// audio and ends the process as the clocks say; returns the music time.
float frame_prologue(uint32_t* start_ticks);

// Frame epilogue: swap, then advance the frame clock by the frame's ticks.
void advance_frame_clock(uint32_t start_ticks, uint32_t end_ticks);
void frame_epilogue(uint32_t start_ticks);
