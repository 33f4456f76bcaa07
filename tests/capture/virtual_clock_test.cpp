/*
 * Checks the arithmetic that turns frame numbers into show time and audio samples, then the
 * parsing of the command line that supplies the rate and range. Frame bounds come from seconds and
 * a fractional rate, and sample totals at 44,100 a second come from the same fraction.
 * VirtualClock adds state to this: asking it for a position can pause it, and from then on it
 * answers with the frozen position. The checks need no display and no files.
 */
#include <gtest/gtest.h>

#include <vector>

#include "capture_args.h"
#include "playback.h"
#include "virtual_clock.h"

namespace {

// The range is half open: end_frame gives the first frame not drawn, and 500 s is cut to the
// show's 168 s, so 168 x 60 = 10080.
TEST(VirtualClock, FramesCoverTheRangeAndStopAtTheShowsEnd) {
  EXPECT_EQ(first_frame(0.0, {60, 1}), 0);
  EXPECT_EQ(end_frame(168.0, {60, 1}), 10080);   // fps x duration frames
  EXPECT_EQ(end_frame(500.0, {60, 1}), 10080);
  EXPECT_EQ(first_frame(1.0, {30, 1}), 30);
  EXPECT_EQ(end_frame(2.5, {30, 1}), 75);
  EXPECT_EQ(frame_clock(90, {60, 1}), 1.5f);
}

// Both bounds round up: frame 30 falls at 1.001 s, the first at or after 1 s, and 5034.97 becomes
// 5035 so that frame 5034 is still drawn.
TEST(VirtualClock, FractionalRatesStepExactlyAndKeepTheAudioSampleExact) {
  const FrameRate ntsc{30000, 1001};
  EXPECT_EQ(first_frame(1.0, ntsc), 30);    // 29.97 frames in the first second
  EXPECT_EQ(end_frame(168.0, ntsc), 5035);  // 168 x 29.97 = 5034.97
  EXPECT_EQ(frame_seconds(30000, ntsc), 1001.0);
  EXPECT_EQ(frame_clock(30000, ntsc), 1001.0f);
  // 1001 seconds hold 30000 frames and 44,144,100 samples, with nothing
  // lost or gained on the way.
  EXPECT_EQ(steady_total(30000, ntsc), int64_t{44100} * 1001);
  EXPECT_EQ(steady_total(1, ntsc), 1471);  // 1471.47 rounded down
  EXPECT_EQ(steady_total(2, ntsc), 2942);  // 2942.94
  EXPECT_EQ(steady_total(100, {50, 1}), 88200);
}

TEST(VirtualClock, PositionIsASteadyDeviceUntilThePauseThenFreezes) {
  VirtualClock clock{{60, 1}};
  EXPECT_EQ(clock_position(clock, 0), 0);
  EXPECT_EQ(clock_position(clock, 60), 44100);
  EXPECT_EQ(clock_position(clock, 61), 44835);
  EXPECT_FALSE(clock.paused);
  // The first frame whose music time reaches the pause stops the audio there.
  int64_t k = 0;
  VirtualClock run{{60, 1}};
  while (!run.paused) clock_position(run, k++);
  int32_t frozen = run.frozen_position;
  EXPECT_GE(frozen, 7346296);
  // The loop leaves k one past the frame that paused, so k - 2 is the last frame before it: 9994 x
  // 735 = 7345590 is short of the threshold, 9995 x 735 = 7346325 reaches it.
  EXPECT_LT(steady_total(k - 2, {60, 1}), 7346296);
  EXPECT_EQ(clock_position(run, k + 100), frozen);
  // pause_total has to find, without stepping a clock, the same total that the stepped clock froze
  // at.
  EXPECT_EQ(pause_total({60, 1}), run.frozen_total);
}

TEST(VirtualClock, PastTheSongsEndTheDeviceStartsOver) {
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES - 1), SYNTH_SONG_FRAMES - 1);
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES), SYNTH_SONG_FRAMES);
  // Positions after the start run from 1 to the song's length, so a full song reads as its length
  // and not as 0.
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES + 1), 1);
  EXPECT_EQ(device_position(2 * SYNTH_SONG_FRAMES + 5), 5);
  // At two frames a second no frame lands between 164.9 and the song's end,
  // so the audio never pauses and starts over, as it would in the demo.
  EXPECT_EQ(pause_total({2, 1}), steady_total(336, {2, 1}));
  VirtualClock clock{{2, 1}};
  // Frame 334 is at 167 s, or 7364700 samples, already past the song's end, so one song length
  // comes off. Frame 333, at 7342650, is still short of the pause.
  EXPECT_EQ(clock_position(clock, 334), 334 * 22050 - SYNTH_SONG_FRAMES);
  EXPECT_FALSE(clock.paused);
}

TEST(VirtualClock, AudioTrackIsTheDevicesSamplesUpToThePauseThenSilence) {
  std::vector<float> song(2 * 8, 0.0f);
  // Each sample differs from its neighbours and the channels have opposite signs, so a shifted
  // frame or swapped channels would show.
  for (int i = 0; i < 16; ++i) song[i] = (i % 2 ? -0.25f : 0.5f) + 0.01f * i;
  // Filled with 99 so that silence has to be written, not just left over.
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
      {{"--fps", "30000/1001"}, true},
      {{"--fps", "60000/1001", "--lossless"}, true},
      {{"--fps", "50/0"}, false},
      {{"--fps", "/1001"}, false},
      {{"--fps", "30000/"}, false},
      {{"--fps", "1.5"}, false},
      {{"--fps", "1", "--from", "1.2", "--to", "1.5"}, false},  // no frame in the range
      {{"--out", "a.mkv", "--frames", "dir"}, false},
      {{"--frames", ""}, false},
      {{"--out", ""}, false},
      {{"--frames", "dir", "--lossless"}, false},
      {{"--lossless", "--out", "a.mp4"}, false},
      {{"--lossless", "--size", "1920x1440"}, false},
  };
  for (const Case& c : cases) {
    // Unlike main's argv this one has no null pointer at its end, so the parser must stop by the
    // count, as when --fps comes last without a value. The casts only fit the signature: the
    // strings are literals and must not be written to.
    std::vector<char*> argv{const_cast<char*>("velquanta-capture")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    CaptureArgs args;
    std::string error;
    bool ok = parse_capture_args(static_cast<int>(argv.size()), argv.data(), args, error);
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    EXPECT_EQ(ok, c.ok) << line << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

// Whole numbers keep the rate exact, which the sample totals rely on; a rate without a slash gets
// the denominator 1.
TEST(CaptureArgs, RateIsKeptAsTheFractionGiven) {
  struct Case {
    const char* text;
    int64_t num, den;
  };
  for (const Case& c : {Case{"60000/1001", 60000, 1001}, Case{"30000/1001", 30000, 1001}, Case{"50", 50, 1}}) {
    char* argv[] = {const_cast<char*>("velquanta-capture"), const_cast<char*>("--fps"), const_cast<char*>(c.text)};
    CaptureArgs args;
    std::string error;
    ASSERT_TRUE(parse_capture_args(3, argv, args, error)) << error;
    EXPECT_EQ(args.fps.num, c.num);
    EXPECT_EQ(args.fps.den, c.den);
  }
}

}  // namespace
