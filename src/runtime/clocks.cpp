/*
 * Brackets each frame with two clocks. frame_prologue turns the audio position into envelope
 * levels and music time; frame_epilogue swaps and, outside the browser, adds the measured duration
 * to timedelta. Pausing the audio freezes music time, but timedelta runs on and ends the show.
 */
#include "clocks.h"

#include <SDL/SDL.h>

#include <cstdlib>

#include "synth.h"

std::atomic<int32_t> samplePosition{0};
float timedelta = 0.0f;
float speedy = 1.0f;
float stringsEnv = 0.0f;
float basariEnv = 0.0f;
float snareEnv = 0.0f;
float melodiaEnv = 0.0f;

void sync_snapshot(int32_t position) {
  // One envelope row covers 256 stereo frames: position 1000 reads row 3.
  const float* row = synth_envelope_buffer[position >> 8];
  stringsEnv = row[18];
  basariEnv = row[6];
  snareEnv = row[4];
  melodiaEnv = row[14];
}

float music_time(int32_t position) {
  return static_cast<float>(position / 44550.0);
}

bool music_paused_at(float T) {
  return static_cast<double>(T) >= MUSIC_PAUSE_TIME;
}

float frame_prologue(uint32_t* start_ticks) {
  *start_ticks = SDL_GetTicks();
  // Loaded once, so the envelopes and T describe the same instant even while the audio thread
  // advances.
  int32_t position = samplePosition.load(std::memory_order_relaxed);
  sync_snapshot(position);
  float T = music_time(position);
  if (music_paused_at(T)) SDL_PauseAudio(1);
  if (timedelta >= SHOW_END_TIME) exit(0);
  return T;
}

void advance_frame_clock(uint32_t start_ticks, uint32_t end_ticks) {
  uint32_t elapsed = end_ticks - start_ticks;  // unsigned: right across the wrap
  timedelta = static_cast<float>(timedelta + elapsed * static_cast<double>(speedy) / 1000.0);
}

void frame_epilogue(uint32_t start_ticks) {
  SDL_GL_SwapBuffers();
#ifdef __EMSCRIPTEN__
  // A browser's swap returns at once: its driver advances the frame clock
  // from one frame's start to the next instead.
  (void)start_ticks;
#else
  advance_frame_clock(start_ticks, SDL_GetTicks());
#endif
}
