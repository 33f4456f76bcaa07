// One whole-song render, checked against what the song is known to do: the
// length and range of the soundtrack, the clamp rate, the tail, and the
// envelope table the visuals read.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "song.h"
#include "synth.h"

namespace {

constexpr int kSamples = SYNTH_SONG_FRAMES * 2;

float env(int row, int column) { return synth_envelope_buffer[row][column]; }

// The most frequent nonzero value of a column.
float held_level(int column) {
  std::map<float, int> counts;
  for (int r = 0; r < SYNTH_ENVELOPE_ROWS; ++r)
    if (env(r, column) != 0.0f) ++counts[env(r, column)];
  float best = 0.0f;
  int most = 0;
  for (const auto& c : counts)
    if (c.second > most) {
      most = c.second;
      best = c.first;
    }
  return best;
}

// Highest level of a column over the rows of ticks [from, to).
float peak(int column, int from, int to) {
  float p = 0.0f;
  for (int r = from * SYNTH_FRAMES_PER_TICK >> 8; r < (to * SYNTH_FRAMES_PER_TICK >> 8); ++r)
    p = std::fmax(p, env(r, column));
  return p;
}

class SongRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One sample pair past the song, to see that nothing is written there.
    buffer = new std::vector<float>(kSamples + 2, 7.0f);
    synth_render(buffer->data());
  }
  static void TearDownTestSuite() { delete buffer; }
  static std::vector<float>* buffer;
};
std::vector<float>* SongRender::buffer = nullptr;

TEST_F(SongRender, SoundtrackAndEnvelopeTable) {
  const std::vector<float>& b = *buffer;
  // The demo's render takes the fast path; the golden hashes hold it to the
  // plain renderer's song.
  EXPECT_TRUE(synth_last_plan.fast) << synth_last_plan.plain_because;
  // Exactly 7,358,400 frames, every value in [-1, 1].
  EXPECT_EQ(b[kSamples], 7.0f);
  EXPECT_EQ(b[kSamples + 1], 7.0f);
  long clamped = 0;
  double energy = 0.0;
  for (int i = 0; i < kSamples; ++i) {
    ASSERT_TRUE(b[i] >= -1.0f && b[i] <= 1.0f) << "sample " << i << " is " << b[i];
    if (std::fabs(b[i]) == 1.0f) ++clamped;
    energy += static_cast<double>(b[i]) * b[i];
  }
  // The loud passages go beyond full scale for about 0.2 % of the samples.
  double clamped_share = static_cast<double>(clamped) / kSamples;
  EXPECT_GT(clamped_share, 0.0015);
  EXPECT_LT(clamped_share, 0.0025);
  EXPECT_GT(std::sqrt(energy / kSamples), 0.1);
  // The song does not end in silence: its last frame is at about 1 %.
  for (int c = 0; c < 2; ++c) {
    float last = std::fabs(b[kSamples - 2 + c]);
    EXPECT_GT(last, 0.003f);
    EXPECT_LT(last, 0.03f);
  }
  // Instruments 9, 10 and 12 start at tick 0; nothing else sounds there.
  for (int i = 0; i < SYN_INSTRUMENTS; ++i) {
    bool starts = i == 9 || i == 10 || i == 12;
    EXPECT_EQ(env(0, 2 * i) > 0.0f, starts) << "instrument " << i;
  }
  // Every voice has finished by the last row.
  for (int c = 0; c < SYNTH_ENVELOPE_COLUMNS; ++c) EXPECT_EQ(env(SYNTH_ENVELOPE_ROWS - 1, c), 0.0f) << c;
  // Odd columns and columns 26 to 31 are never written; the levels stay in
  // [0, 1] and every instrument records something.
  for (int c = 0; c < SYNTH_ENVELOPE_COLUMNS; ++c) {
    bool written = c % 2 == 0 && c < 26;
    float top = 0.0f;
    for (int r = 0; r < SYNTH_ENVELOPE_ROWS; ++r) {
      ASSERT_GE(env(r, c), 0.0f);
      ASSERT_LE(env(r, c), 1.0f);
      if (!written) {
        ASSERT_EQ(env(r, c), 0.0f) << "row " << r << " column " << c;
      }
      top = std::fmax(top, env(r, c));
    }
    if (written) {
      EXPECT_GT(top, 0.0f) << "column " << c;
    }
  }
  // The sync columns: snare holds 0.7578125, hi-hat 0.1015625, melody
  // 0.3125; the string pad's 12-tick notes peak near 0.816, its 28-tick
  // notes near the end reach 1 and settle at 0.6875.
  EXPECT_EQ(held_level(4), 0.7578125f);
  EXPECT_EQ(held_level(6), 0.1015625f);
  EXPECT_EQ(held_level(14), 0.3125f);
  EXPECT_NEAR(peak(18, 8, 28), 0.816f, 0.005f);
  EXPECT_NEAR(peak(18, 96, 124), 0.816f, 0.005f);
  EXPECT_NEAR(peak(18, 1024, 1052), 1.0f, 0.001f);
  EXPECT_NEAR(env((1024 + 27) * SYNTH_FRAMES_PER_TICK >> 8, 18), 0.6875f, 1e-6f);
  // Within the attack of the first note (ticks 0 to 12) the level rises
  // steadily by about 1/92,682 per frame.
  int r0 = SYNTH_FRAMES_PER_TICK >> 8;
  EXPECT_NEAR((env(r0 + 100, 18) - env(r0, 18)) / (100 * 256.0), 1.0 / 92682.0, 1e-8);
}

}  // namespace
