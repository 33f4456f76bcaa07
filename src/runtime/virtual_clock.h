// The fixed virtual clock of an offline capture: frame k is drawn at frame
// clock k x den / num seconds, and the playback position is where a perfectly
// steady audio device would be by then, until the music time reaches the
// pause. Everything is counted in whole frames and samples, so a rate like
// 30000/1001 never drifts.
#pragma once
#include <cstdint>

// Frames a second as a fraction: 60000/1001 is NTSC's 59.94.
struct FrameRate {
  int64_t num = 60;
  int64_t den = 1;
};

struct VirtualClock {
  FrameRate rate;
  bool paused = false;
  int32_t frozen_position = 0;  // where the audio stopped, once paused
  int64_t frozen_total = 0;     // frames the device had played by then
};

// First and one-past-last frame whose frame clock lies in [from, to), and
// before the end of the show.
int64_t first_frame(double from, FrameRate rate);
int64_t end_frame(double to, FrameRate rate);

float frame_clock(int64_t frame, FrameRate rate);
// Frame k's start in the video, in seconds.
double frame_seconds(int64_t frame, FrameRate rate);
// Frames of audio played by frame k's clock at 44,100 a second, rounded down.
int64_t steady_total(int64_t frame, FrameRate rate);
// The playback position after that many frames: past the end of the song the
// device starts over, as the audio callback does.
int32_t device_position(int64_t total);

// The first playback position whose music time reaches the pause time.
int32_t first_paused_position();
// The position frame k sees; pauses the clock for good once the music time
// of a frame reaches the pause time. A frame past the song's end that no
// frame before reached the pause in sees the first paused position: the
// device never starts the song over.
int32_t clock_position(VirtualClock& clock, int64_t frame);

// The audio a viewer hears: the song as the device gets it until the pause,
// then silence. Writes frames [first, first + count) of that track,
// interleaved stereo.
void audio_track(const float* song, int64_t pause_total, int64_t first, int64_t count, int16_t* out);
// Frames played before a capture at this rate pauses the audio (the whole
// show's length for a range too short to reach the pause).
int64_t pause_total(FrameRate rate);
