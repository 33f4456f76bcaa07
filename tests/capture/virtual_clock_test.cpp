#include <gtest/gtest.h>

#include <vector>

#include "capture_args.h"
#include "playback.h"
#include "virtual_clock.h"

namespace {

TEST(VirtualClock, FramesCoverTheRangeAndStopAtTheShowsEnd) {
  EXPECT_EQ(first_frame(0.0, 60), 0);
  EXPECT_EQ(end_frame(168.0, 60), 10080);   // fps x duration frames
  EXPECT_EQ(end_frame(500.0, 60), 10080);
  EXPECT_EQ(first_frame(1.0, 30), 30);
  EXPECT_EQ(end_frame(2.5, 30), 75);
  EXPECT_EQ(frame_clock(90, 60), 1.5f);
}

TEST(VirtualClock, PositionIsASteadyDeviceUntilThePauseThenFreezes) {
  VirtualClock clock{60};
  EXPECT_EQ(clock_position(clock, 0), 0);
  EXPECT_EQ(clock_position(clock, 60), 44100);
  EXPECT_EQ(clock_position(clock, 61), 44835);
  EXPECT_FALSE(clock.paused);
  // The first frame whose music time reaches the pause stops the audio there.
  int64_t k = 0;
  VirtualClock run{60};
  while (!run.paused) clock_position(run, k++);
  int32_t frozen = run.frozen_position;
  EXPECT_GE(frozen, 7346296);
  EXPECT_LT(steady_total(k - 2, 60), 7346296);
  EXPECT_EQ(clock_position(run, k + 100), frozen);
  EXPECT_EQ(pause_total(60), run.frozen_total);
}

TEST(VirtualClock, PastTheSongsEndTheDeviceStartsOver) {
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES - 1), SYNTH_SONG_FRAMES - 1);
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES), SYNTH_SONG_FRAMES);
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES + 1), 1);
  EXPECT_EQ(device_position(2 * SYNTH_SONG_FRAMES + 5), 5);
  // At two frames a second no frame lands between 164.9 and the song's end,
  // so the audio never pauses and starts over, as it would in the demo.
  EXPECT_EQ(pause_total(2), steady_total(336, 2));
  VirtualClock clock{2};
  EXPECT_EQ(clock_position(clock, 334), 334 * 22050 - SYNTH_SONG_FRAMES);
  EXPECT_FALSE(clock.paused);
}

TEST(VirtualClock, AudioTrackIsTheDevicesSamplesUpToThePauseThenSilence) {
  std::vector<float> song(2 * 8, 0.0f);
  for (int i = 0; i < 16; ++i) song[i] = (i % 2 ? -0.25f : 0.5f) + 0.01f * i;
  std::vector<int16_t> out(2 * 6, 99);
  audio_track(song.data(), 5, 2, 6, out.data());  // frames 2..7, paused after 5 played
  for (int f = 2; f < 5; ++f) {
    EXPECT_EQ(out[2 * (f - 2)], pcm16_sample(song[2 * f]));
    EXPECT_EQ(out[2 * (f - 2) + 1], pcm16_sample(song[2 * f + 1]));
  }
  for (int f = 5; f < 8; ++f) {
    EXPECT_EQ(out[2 * (f - 2)], 0);
    EXPECT_EQ(out[2 * (f - 2) + 1], 0);
  }
}

TEST(CaptureArgs, RejectsBadArgumentsWithOneLine) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  };
  const Case cases[] = {
      {{}, true},
      {{"--fps", "30", "--from", "10", "--to", "20"}, true},
      {{"--size", "1920x1080"}, true},
      {{"--frames", "dir"}, true},
      {{"--bogus"}, false},
      {{"--fps", "0"}, false},
      {{"--fps", "-3"}, false},
      {{"--fps", "ten"}, false},
      {{"--fps"}, false},
      {{"--from", "20", "--to", "10"}, false},
      {{"--from", "168"}, false},
      {{"--size", "1920"}, false},
      {{"--size", "1921x1080"}, false},
      {{"--frames", "dir", "--size", "1920x1080"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("velquanta-capture")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    CaptureArgs args;
    std::string error;
    bool ok = parse_capture_args(static_cast<int>(argv.size()), argv.data(), args, error);
    EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "(none)" : c.args[0]) << " " << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
