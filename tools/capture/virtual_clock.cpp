/*
 * Turns frame numbers into times, sample totals and song positions by arithmetic alone. The only
 * state is in VirtualClock: clock_position must see frames in ascending order, because the first
 * paused one freezes the position for good. pause_total walks a clock of its own to find that
 * sample total, from which audio_track can write silence.
 */
#include "virtual_clock.h"

#include <cmath>

#include "playback.h"
#include "synth.h"

int64_t first_frame(double from, int fps) {
  return static_cast<int64_t>(std::ceil(from * fps));
}

int64_t end_frame(double to, int fps) {
  double end = to < SHOW_END_TIME ? to : static_cast<double>(SHOW_END_TIME);
  return static_cast<int64_t>(std::ceil(end * fps));
}

float frame_clock(int64_t frame, int fps) {
  return static_cast<float>(static_cast<double>(frame) / fps);
}

int64_t steady_total(int64_t frame, int fps) {
  // Multiplying first keeps rounding from piling up: at 24 fps, frames 1 and 2 give 1837 and 3675.
  return frame * 44100 / fps;
}

int32_t device_position(int64_t total) {
  if (total <= SYNTH_SONG_FRAMES) return static_cast<int32_t>(total);
  // Wraps to 1 through SYNTH_SONG_FRAMES, never 0, so a total of exactly two songs is the song's
  // end.
  return static_cast<int32_t>((total - 1) % SYNTH_SONG_FRAMES + 1);
}

int32_t clock_position(VirtualClock& clock, int64_t frame) {
  if (clock.paused) return clock.frozen_position;
  int64_t total = steady_total(frame, clock.fps);
  int32_t position = device_position(total);
  if (music_paused_at(music_time(position))) {
    clock.paused = true;
    clock.frozen_position = position;
    clock.frozen_total = total;
  }
  return position;
}

int64_t pause_total(int fps) {
  VirtualClock clock{fps};
  const int64_t end = end_frame(SHOW_END_TIME, fps);
  for (int64_t k = 0; k < end && !clock.paused; ++k) clock_position(clock, k);
  return clock.paused ? clock.frozen_total : steady_total(end, fps);
}

void audio_track(const float* song, int64_t pause_at, int64_t first, int64_t count, int16_t* out) {
  for (int64_t i = 0; i < count; ++i) {
    int64_t frame = first + i;
    int64_t at = frame % SYNTH_SONG_FRAMES;
    bool playing = frame < pause_at;
    out[2 * i] = playing ? pcm16_sample(song[2 * at]) : 0;
    out[2 * i + 1] = playing ? pcm16_sample(song[2 * at + 1]) : 0;
  }
}
