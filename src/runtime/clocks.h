// The two clocks of the show and the sync snapshot: every frame derives the
// music time from the playback position, reads four recorded envelope levels
// there, and adds its own duration to the frame clock. The scenes read these;
// the audio callback only advances the position.
#pragma once
#include <atomic>
#include <cstdint>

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

// Frame prologue, piece by piece.
void sync_snapshot(int32_t position);
float music_time(int32_t position);
bool music_paused_at(float T);
// The whole prologue: stores the start ticks, takes the snapshot, pauses the
// audio and ends the process as the clocks say; returns the music time.
float frame_prologue(uint32_t* start_ticks);

// Frame epilogue: swap, then advance the frame clock by the frame's ticks.
void advance_frame_clock(uint32_t start_ticks, uint32_t end_ticks);
void frame_epilogue(uint32_t start_ticks);
