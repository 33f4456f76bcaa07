/*
 * Pins the integer arithmetic that ties a frame number to show time and to audio samples, and the
 * parsing of the capture's arguments. Frame ranges come from a rate held as a fraction; a frame
 * then gives a running sample total, which becomes a position in the song until the pause freezes
 * it. A VirtualClock remembers that pause between calls, so the tests step it through rising frame
 * numbers. The argument tests check which command lines are accepted, which container a file name
 * selects and how a rate is stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_args.h"
#include "playback.h"
#include "virtual_clock.h"

namespace {

TEST(VirtualClock, FramesCoverTheRangeAndStopAtTheShowsEnd) {
  EXPECT_EQ(first_frame(0.0, {60, 1}), 0);
  EXPECT_EQ(end_frame(168.0, {60, 1}), 10080);   // fps x duration frames
  // An end time past the show is cut to 168 s: 168 x 60 = 10080, not 30000.
  EXPECT_EQ(end_frame(500.0, {60, 1}), 10080);
  EXPECT_EQ(first_frame(1.0, {30, 1}), 30);
  EXPECT_EQ(end_frame(2.5, {30, 1}), 75);
  EXPECT_EQ(frame_clock(90, {60, 1}), 1.5f);
}

TEST(VirtualClock, FractionalRatesStepExactlyAndKeepTheAudioSampleExact) {
  const FrameRate ntsc{30000, 1001};
  // Frame 29 starts at about 0.968 s and frame 30 at 1.001 s, so rounding goes up to the first
  // frame that starts at or after 1.0 s.
  EXPECT_EQ(first_frame(1.0, ntsc), 30);    // 29.97 frames in the first second
  EXPECT_EQ(end_frame(168.0, ntsc), 5035);  // 168 x 29.97 = 5034.97
  // A range edge on a frame's own start takes that frame, whatever the
  // rounding of the product: frame 30 starts at 1.001 s.
  EXPECT_EQ(first_frame(1.001, ntsc), 30);
  // As an end, the same edge leaves frame 30 out, so two ranges that meet at 1.001 s neither share
  // nor lose a frame.
  EXPECT_EQ(end_frame(1.001, ntsc), 30);
  EXPECT_EQ(first_frame(1.0009999, ntsc), 30);
  // Any allowance for rounding has to stay tiny: 1.0010001 s is only about 0.000003 of a frame
  // past frame 30's start, yet must give 31.
  EXPECT_EQ(first_frame(1.0010001, ntsc), 31);
  EXPECT_EQ(frame_seconds(30000, ntsc), 1001.0);
  EXPECT_EQ(frame_clock(30000, ntsc), 1001.0f);
  // 1001 seconds hold 30000 frames and 44,144,100 samples, with nothing
  // lost or gained on the way.
  EXPECT_EQ(steady_total(30000, ntsc), int64_t{44100} * 1001);
  // Totals are worked out from frame 0, not by adding rounded steps: twice 1471 is also 2942, but
  // by frame 100 such a sum would be 47 samples short.
  EXPECT_EQ(steady_total(1, ntsc), 1471);  // 1471.47 rounded down
  EXPECT_EQ(steady_total(2, ntsc), 2942);  // 2942.94
  EXPECT_EQ(steady_total(100, {50, 1}), 88200);
}

TEST(VirtualClock, PositionIsASteadyDeviceUntilThePauseThenFreezes) {
  VirtualClock clock{{60, 1}};
  EXPECT_EQ(clock_position(clock, 0), 0);
  EXPECT_EQ(clock_position(clock, 60), 44100);
  // 44100 / 60 = 735 samples a frame, and 61 x 735 = 44835.
  EXPECT_EQ(clock_position(clock, 61), 44835);
  EXPECT_FALSE(clock.paused);
  // The first frame whose music time reaches the pause stops the audio there.
  int64_t k = 0;
  // A fresh clock, run from frame 0 without gaps so that the pause falls on the earliest frame
  // that can reach it.
  VirtualClock run{{60, 1}};
  while (!run.paused) clock_position(run, k++);
  int32_t frozen = run.frozen_position;
  EXPECT_GE(frozen, 7346296);
  // The loop leaves k one past the pausing frame, so k - 2 is the last frame still playing. At 735
  // samples a frame that is 9994, with 7,345,590 samples; frame 9995 would have 7,346,325.
  EXPECT_LT(steady_total(k - 2, {60, 1}), 7346296);
  EXPECT_EQ(clock_position(run, k + 100), frozen);
  // The total computed from the rate alone has to agree with the one the clock recorded while
  // stepping, or sound and picture would stop at different points.
  EXPECT_EQ(pause_total({60, 1}), run.frozen_total);
}

TEST(VirtualClock, PastTheSongsEndTheDeviceStartsOver) {
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES - 1), SYNTH_SONG_FRAMES - 1);
  // A total equal to the song's length stays at the end instead of becoming 0; the wrap shows only
  // from the next sample. A plain remainder would fail here.
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES), SYNTH_SONG_FRAMES);
  EXPECT_EQ(device_position(SYNTH_SONG_FRAMES + 1), 1);
  EXPECT_EQ(device_position(2 * SYNTH_SONG_FRAMES + 5), 5);
}

TEST(VirtualClock, TheFirstPausedPositionIsWhereTheMusicTimeReachesThePause) {
  // 7,346,295 / 44550 is 164.9 exactly, but a float just below it.
  EXPECT_EQ(first_paused_position(), 7346296);
}

// At a low rate frames step over the 0.27 s between the pause and the
// song's end (at two a second: 7,342,650 samples by frame 333, 7,364,700 by
// 334, past the song's 7,358,400). Such a frame sees the audio paused where
// the pause falls, never the song's start again, and the track stops there.
TEST(VirtualClock, AtEveryRateTheShowEndsPausedWithoutStartingTheSongOver) {
  // The gap lasts about 0.274 s, so rates below roughly 3.6 a second can step over it: 7/2 steps
  // 0.286 s, while 4 steps 0.25 s.
  const FrameRate rates[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 2}, {24000, 1001}, {60, 1}, {1000, 1}};
  for (const FrameRate& rate : rates) {
    const std::string name = std::to_string(rate.num) + "/" + std::to_string(rate.den);
    VirtualClock clock{rate};
    int32_t last = 0;
    const int64_t end = end_frame(SHOW_END_TIME, rate);
    for (int64_t k = 0; k < end; ++k) {
      const int32_t position = clock_position(clock, k);
      // A wrapped position would show as a drop: at two a second, frame 334 would give 7,364,700 -
      // 7,358,400 = 6,300 after 7,342,650.
      ASSERT_GE(position, last) << name << ": frame " << k << " goes back in the song";
      last = position;
    }
    EXPECT_TRUE(clock.paused) << name;
    EXPECT_GE(clock.frozen_position, first_paused_position()) << name;
    EXPECT_LE(pause_total(rate), SYNTH_SONG_FRAMES) << name;
  }
  // Two a second: frame 334 is the first past the song's end.
  VirtualClock clock{{2, 1}};
  EXPECT_EQ(clock_position(clock, 333), 333 * 22050);
  EXPECT_FALSE(clock.paused);
  EXPECT_EQ(clock_position(clock, 334), first_paused_position());
  EXPECT_TRUE(clock.paused);
  EXPECT_EQ(pause_total({2, 1}), first_paused_position());
}

TEST(VirtualClock, AudioTrackIsTheDevicesSamplesUpToThePauseThenSilence) {
  // Eight stereo frames, interleaved, with a different nonzero value in every slot, so a swapped
  // channel or a shifted frame shows. The output starts at 99, so the silence has to be written
  // and not just left alone.
  std::vector<float> song(2 * 8, 0.0f);
  for (int i = 0; i < 16; ++i) song[i] = (i % 2 ? -0.25f : 0.5f) + 0.01f * i;
  std::vector<int16_t> out(2 * 6, 99);
  audio_track(song.data(), 5, 2, 6, out.data());  // frames 2..7, paused after 5 played
  // Output index 0 holds song frame 2, hence the f - 2: frame 4 is read from song[8] and song[9]
  // and lands in out[4] and out[5].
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
  // Some values pass or fail by their company: 1920x1080 is accepted alone but refused with
  // --frames, and --lossless is accepted with a rate but refused with a .mp4 name.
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
      // Rates from one a second.
      {{"--fps", "1"}, true},
      {{"--fps", "1001/1001"}, true},
      {{"--fps", "1/2"}, false},
      {{"--fps", "999/1000"}, false},
      {{"--fps", "1/1000000"}, false},
      // Times in decimal only.
      {{"--from", "17.5"}, true},
      {{"--from", ".5"}, true},
      {{"--from", "17."}, true},
      {{"--from", "0x10"}, false},
      {{"--from", "1e1"}, false},
      {{"--from", "+3"}, false},
      {{"--from", "."}, false},
      {{"--to", "inf"}, false},
      {{"--to", "nan"}, false},
      // Sizes the encoders take, up to ffmpeg's largest picture.
      {{"--size", "2x2"}, true},
      {{"--size", "16384x16128"}, true},
      {{"--size", "16384x16130"}, false},
      {{"--size", "16386x16"}, false},
      {{"--size", "16x16386"}, false},
      {{"--size", "100000x100000"}, false},
      {{"--size", "0x0"}, false},
      // The container by the extension, and what it holds.
      {{"--out", "a.mp4"}, true},
      {{"--out", "a.MOV"}, true},
      {{"--out", "a.webm"}, true},
      {{"--out", "video"}, true},
      {{"--out", "-x.mkv"}, true},
      {{"--out", "a.avi"}, false},
      {{"--out", "a.wav"}, false},
      {{"--out", "a.mp3"}, false},
      {{"--out", "a.mkv.part"}, false},
      {{"--lossless", "--out", "a.mov"}, false},
      {{"--lossless", "--out", "a.webm"}, false},
      {{"--lossless", "--out", "a.MKV"}, true},
      {{"--chapters", "list.txt"}, true},
      {{"--chapters", ""}, false},
      {{"--frames", "dir", "--chapters", "list.txt"}, false},
  };
  for (const Case& c : cases) {
    // The program name fills slot 0, as in a real argv. No null pointer closes the list, so its
    // end is known from the count alone.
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
      // A refusal needs a message without a line break, even at its end.
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

TEST(CaptureArgs, TheContainerFollowsTheExtension) {
  struct Case {
    const char* name;
    const char* muxer;  // nullptr: refused
  };
  // Only the last path component counts, in either letter case. A name without an extension gets
  // matroska, and so does ".mp4", whose leading dot starts the name and not an extension.
  const Case cases[] = {{"show.mkv", "matroska"}, {"show.mp4", "mp4"},     {"dir.v/show.MOV", "mov"},
                        {"show.webm", "webm"},    {"-", "matroska"},       {"dir.mp4/video", "matroska"},
                        {".mp4", "matroska"},     {"show.avi", nullptr},   {"show.ogg", nullptr}};
  for (const Case& c : cases) {
    const Container* container = container_for(c.name);
    if (!c.muxer) {
      EXPECT_EQ(container, nullptr) << c.name;
    } else {
      // Stops the test before the pointer is read on the next line.
      ASSERT_NE(container, nullptr) << c.name;
      EXPECT_STREQ(container->muxer, c.muxer) << c.name;
    }
  }
  EXPECT_EQ(name_stem("dir.v/show.MP4"), "dir.v/show");
  EXPECT_EQ(name_stem("dir.v/show"), "dir.v/show");
}

TEST(CaptureArgs, RateIsKeptAsTheFractionGiven) {
  struct Case {
    const char* text;
    int64_t num, den;
  };
  // A whole number gets the denominator 1. Keeping both integers, instead of a decimal such as
  // 29.97, is what lets the sample totals come out exact.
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
