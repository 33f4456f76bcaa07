#include "virtual_clock.h"

#include <cmath>

#include "playback.h"
#include "synth.h"

// The first frame whose start is at or after t. The product is rounded, so
// the guess is checked against the frames' own exact start times.
static int64_t first_at_or_after(double t, FrameRate rate) {
  int64_t k = static_cast<int64_t>(std::ceil(t * rate.num / rate.den));
  while (k > 0 && frame_seconds(k - 1, rate) >= t) --k;
  while (frame_seconds(k, rate) < t) ++k;
  return k;
}

int64_t first_frame(double from, FrameRate rate) {
  return first_at_or_after(from, rate);
}

int64_t end_frame(double to, FrameRate rate) {
  return first_at_or_after(to < SHOW_END_TIME ? to : static_cast<double>(SHOW_END_TIME), rate);
}

float frame_clock(int64_t frame, FrameRate rate) {
  return static_cast<float>(frame_seconds(frame, rate));
}

double frame_seconds(int64_t frame, FrameRate rate) {
  return static_cast<double>(frame * rate.den) / rate.num;
}

int64_t steady_total(int64_t frame, FrameRate rate) {
  return frame * 44100 * rate.den / rate.num;
}

int32_t device_position(int64_t total) {
  if (total <= SYNTH_SONG_FRAMES) return static_cast<int32_t>(total);
  return static_cast<int32_t>((total - 1) % SYNTH_SONG_FRAMES + 1);
}

int32_t first_paused_position() {
  static const int32_t first = [] {
    int32_t p = static_cast<int32_t>(MUSIC_PAUSE_TIME * 44550.0) - 2;
    while (!music_paused_at(music_time(p))) ++p;
    return p;
  }();
  return first;
}

int32_t clock_position(VirtualClock& clock, int64_t frame) {
  if (clock.paused) return clock.frozen_position;
  int64_t total = steady_total(frame, clock.rate);
  // Frames far apart may step over the stretch between the pause and the
  // song's end: no frame saw the pause, and the device would start the song
  // over. The show still ends paused, the audio stopped where the pause
  // falls, so the frame sees that position.
  if (total > SYNTH_SONG_FRAMES) total = first_paused_position();
  int32_t position = device_position(total);
  if (music_paused_at(music_time(position))) {
    clock.paused = true;
    clock.frozen_position = position;
    clock.frozen_total = total;
  }
  return position;
}

int64_t pause_total(FrameRate rate) {
  VirtualClock clock{rate};
  const int64_t end = end_frame(SHOW_END_TIME, rate);
  for (int64_t k = 0; k < end && !clock.paused; ++k) clock_position(clock, k);
  return clock.paused ? clock.frozen_total : steady_total(end, rate);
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
