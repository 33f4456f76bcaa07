#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "playback.h"

namespace {

// Puts the callback's read position back on frame 0: the next frame it plays
// after the end of the song is the first one.
void rewind_playback() { samplePosition.store(SYNTH_SONG_FRAMES); }

std::vector<int16_t> play(int frames, int extra_bytes = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 4 + extra_bytes + 8, 0xAB);
  synthCallback(synthBuffer, bytes.data(), frames * 4 + extra_bytes);
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2 + 4);
  memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

TEST(SynthCallback, ConvertsByTruncationTowardZero) {
  struct Case {
    float sample;
    int16_t pcm;
  };
  const Case cases[] = {
      {0.5f, 16383},        {-0.5f, -16383},     {1.0f, 32767},         {-1.0f, -32767},
      {0.75f, 24575},       {-0.75f, -24575},    {0.0f, 0},             {-0.0f, 0},
      {0x1p-15f, 0},        {-0x1p-15f, 0},      {1.0f - 0x1p-24f, 32766}, {-(1.0f - 0x1p-24f), -32766},
      {-1e-30f, 0},         {0x1p-14f, 1},       {-0x1p-14f, -1},
  };
  const int n = sizeof cases / sizeof cases[0];
  for (int i = 0; i < n; ++i) {
    synthBuffer[2 * i] = cases[i].sample;       // left
    synthBuffer[2 * i + 1] = -cases[i].sample;  // right
  }
  rewind_playback();
  std::vector<int16_t> out = play(n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(out[2 * i], cases[i].pcm) << "sample " << cases[i].sample;
    EXPECT_EQ(out[2 * i + 1], static_cast<int16_t>(-cases[i].pcm)) << "sample " << -cases[i].sample;
  }
  memset(synthBuffer, 0, sizeof(float) * 2 * n);
}

TEST(SynthCallback, WritesLenOverFourFramesAndAdvancesInStep) {
  for (int i = 0; i < 16; ++i) synthBuffer[i] = 0.001f * (i + 1);
  rewind_playback();
  // 5 whole frames and 3 stray bytes: only the whole frames are written.
  std::vector<int16_t> out = play(5, 3);
  EXPECT_EQ(samplePosition.load(), 5);
  EXPECT_EQ(out[0], static_cast<int16_t>(0.001f * 1 * 32767.0));
  EXPECT_EQ(out[9], static_cast<int16_t>(0.001f * 10 * 32767.0));
  EXPECT_EQ(static_cast<uint16_t>(out[10]), 0xABABu) << "byte 20 onward must stay untouched";
  // The next call continues exactly where this one stopped.
  std::vector<int16_t> next = play(1);
  EXPECT_EQ(next[0], static_cast<int16_t>(0.001f * 11 * 32767.0));
  EXPECT_EQ(samplePosition.load(), 6);
  memset(synthBuffer, 0, sizeof(float) * 16);
}

TEST(SynthCallback, WrapsToTheFirstFrameAfterTheLast) {
  synthBuffer[0] = 0.25f;
  synthBuffer[1] = -0.25f;
  synthBuffer[2 * (SYNTH_SONG_FRAMES - 1)] = 0.5f;
  synthBuffer[2 * (SYNTH_SONG_FRAMES - 1) + 1] = -0.5f;
  // The read position only follows the count through the callback itself, so
  // walk it to the last frame by playing up to there.
  rewind_playback();
  const int chunk = 4096;
  std::vector<uint8_t> bytes(chunk * 4);
  int played = 0;
  while (played < SYNTH_SONG_FRAMES - 1) {
    int n = std::min(chunk, SYNTH_SONG_FRAMES - 1 - played);
    synthCallback(synthBuffer, bytes.data(), n * 4);
    played += n;
  }
  ASSERT_EQ(samplePosition.load(), SYNTH_SONG_FRAMES - 1);
  std::vector<int16_t> out = play(3);
  EXPECT_EQ(out[0], 16383);   // the last frame of the song
  EXPECT_EQ(out[1], -16383);
  EXPECT_EQ(out[2], 8191);    // then frame 0 again
  EXPECT_EQ(out[3], -8191);
  EXPECT_EQ(samplePosition.load(), 2);
  synthBuffer[0] = synthBuffer[1] = 0.0f;
  synthBuffer[2 * (SYNTH_SONG_FRAMES - 1)] = synthBuffer[2 * (SYNTH_SONG_FRAMES - 1) + 1] = 0.0f;
}

}  // namespace
