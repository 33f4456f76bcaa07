// The delay unit: one repeat through a line, the DC blocker, records taken
// in chain order, modulation, and tails that outlive the note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "unit_harness.h"

namespace {

class Dll : public ::testing::Test {
 protected:
  void SetUp() override { syn_delay_clear(); }
  void TearDown() override { syn_delay_clear(); }
};

// Runs a DLL (pregain, dry, feedback, damp, rate, depth, index, lines) on
// an input sequence, one frame each, with the cursor reset every frame.
std::vector<double> run(UnitDriver& d, const std::vector<double>& input) {
  std::vector<double> out;
  for (double x : input) {
    syn_delay_buffer_ofs = 0;
    out.push_back(d.filter(x));
  }
  return out;
}

TEST_F(Dll, OneLineWithoutFeedbackRepeatsItsInputOnceScaledByPregainSquared) {
  // Delay index 17: 12,600 frames. Pregain byte 96 (0.75), dry byte 64 (0.5).
  UnitDriver d(SYN_DLL, {96, 64, 0, 0, 0, 0, 17, 1});
  const int L = 12600;
  std::vector<double> input(3 * L, 0.0);
  input[0] = 1.0;
  std::vector<double> y = run(d, input);
  const double c = SYN_DC_COEFFICIENT;
  // Undo the DC blocker: acc[n] - acc[n-1] = y[n] - c y[n-1].
  EXPECT_EQ(y[0], 0.5);
  EXPECT_NEAR(y[1] - c * y[0], -0.5, 1e-7);
  for (int n = 2; n < 3 * L; ++n) {
    double step = y[n] - c * static_cast<float>(y[n - 1]);
    double expected = n == L ? 0.5625 : n == L + 1 ? -0.5625 : 0.0;
    ASSERT_NEAR(step, expected, 1e-7) << "frame " << n;
  }
  // The line's own record, the DC pair in the record after it.
  EXPECT_EQ(syn_delay_buffer[0].write, 0);
  EXPECT_EQ(syn_delay_buffer[1].dc_out, static_cast<float>(y.back()));
}

TEST_F(Dll, FeedbackIsDampedButTheOutputTapIsNot) {
  // Feedback byte 64 (0.5), damp byte 64 (0.5), delay index 17.
  UnitDriver d(SYN_DLL, {128, 0, 64, 64, 0, 0, 17, 1});
  const int L = 12600;
  std::vector<double> input(L + 1, 0.0);
  input[0] = 1.0;
  std::vector<double> y = run(d, input);
  // Frame L read 1 back (undamped); the damping state became 0.5 and the
  // line took 0.5 x 0.5 for the next round.
  EXPECT_NEAR(y[L] - SYN_DC_COEFFICIENT * static_cast<float>(y[L - 1]), 1.0, 1e-7);
  EXPECT_EQ(syn_delay_buffer[0].damp, 0.5f);
  EXPECT_EQ(syn_delay_buffer[0].memory[0], 0.25f);
}

TEST_F(Dll, ModulationShortensTheDelayByTheRoundedOffset) {
  // Rate 0: the phase stays 0, so m = (1 + sin 0) depth^4 1024 = 1024 x
  // (64/128)^4 = 64 frames shorter.
  UnitDriver d(SYN_DLL, {128, 0, 0, 0, 0, 64, 17, 1});
  const int L = 12600;
  std::vector<double> input(L, 0.0);
  input[0] = 1.0;
  std::vector<double> y = run(d, input);
  const double c = SYN_DC_COEFFICIENT;
  for (int n = 1; n < L; ++n) {
    double step = y[n] - c * static_cast<float>(y[n - 1]);
    if (n == L - 64) {
      EXPECT_NEAR(step, 1.0, 1e-7);
    } else if (n != L - 63) {
      ASSERT_NEAR(step, 0.0, 1e-7) << n;
    }
  }
}

TEST_F(Dll, TwoUnitsInOneChainTakeConsecutiveRecordsInChainOrder) {
  SynVoice v{};
  v.note = 60;
  ChainDriver chain(&v, {{SYN_ENV, {0, 0, 128, 0, 128}},
                         {SYN_DLL, {128, 0, 0, 0, 0, 0, 17, 1}},
                         {SYN_DLL, {128, 0, 0, 0, 0, 0, 16, 1}},
                         {SYN_PAN, {64}},
                         {SYN_OUT, {128, 0}}});
  chain.frame();
  EXPECT_EQ(syn_delay_buffer_ofs, 2);
  // Unit one wrote the ENV's 1 into record 0; unit two got unit one's DC
  // output (1) and wrote it into record 1, whose DC pair belongs to unit two
  // and lives in record 2.
  EXPECT_EQ(syn_delay_buffer[0].memory[0], 1.0f);
  EXPECT_EQ(syn_delay_buffer[0].write, 1);
  EXPECT_EQ(syn_delay_buffer[1].memory[0], 0.0f);
  EXPECT_EQ(syn_delay_buffer[1].write, 1);
  EXPECT_EQ(syn_delay_buffer[1].dc_in, 0.0f);
  EXPECT_EQ(syn_delay_buffer[2].dc_in, 0.0f);
  // Unit one's first output is 0 (nothing delayed yet, dry 0): the second
  // line took 0. After 12,600 frames unit one returns the 1.
  for (int i = 1; i <= 12600; ++i) chain.frame();
  EXPECT_EQ(syn_delay_buffer[1].dc_in, 1.0f);
  EXPECT_NE(syn_delay_buffer[1].memory[12600], 0.0f);
  // Unit two's 25,200-frame line has not returned anything yet.
  EXPECT_EQ(syn_delay_buffer[2].dc_in, 0.0f);
}

TEST_F(Dll, TailsKeepSoundingAfterTheNoteEndsAndSurviveTheNextNoteOn) {
  SynVoice v{};
  syn_note_on(&v, 60);
  // ENV attack 0, decay 0, sustain 1, release 0: one frame of 1, then
  // released to 0 and finished.
  ChainDriver chain(&v, {{SYN_ENV, {0, 0, 128, 0, 128}},
                         {SYN_DLL, {128, 0, 0, 0, 0, 0, 17, 1}},
                         {SYN_PAN, {0}},
                         {SYN_OUT, {128, 0}}});
  chain.frame();
  syn_release(&v);
  chain.frame();
  syn_check_finished(&v);
  ASSERT_EQ(v.note, 0);
  double echo = 0.0;
  for (int i = 2; i <= 12600; ++i) {
    if (i == 12000) syn_note_on(&v, 64);  // a new note does not clear the line
    chain.frame();
    if (i == 12600) echo = v.out[SYN_MAIN_LEFT];
  }
  EXPECT_NEAR(echo, 1.0, 0.1);
}

TEST_F(Dll, TheFirstFrameReadsZerosFromEveryLine) {
  UnitDriver d(SYN_DLL, {8, 0, 113, 64, 0, 0, 0, 8});
  syn_delay_buffer_ofs = 0;
  EXPECT_EQ(d.filter(1.0), 0.0);
  EXPECT_EQ(syn_delay_buffer_ofs, 8);
  // Every line took the input times pregain squared.
  for (int j = 0; j < 8; ++j) EXPECT_EQ(syn_delay_buffer[j].memory[0], 1.0f / 256.0f) << j;
}

TEST_F(Dll, AReverbLineIsTwentyFourFramesLongerOnTheRight) {
  for (int j = 0; j < 8; ++j) EXPECT_EQ(syn_delay_times[j + 8] - syn_delay_times[j], 24);
  const int ticks[4] = {4, 2, 3, 10};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(syn_delay_times[16 + j], 6300 * ticks[j]);
}

}  // namespace

// Read offsets that move slowly and fast, shallow and deep, across the
// phase's wrap and the sine's turning points, standing still, and with no
// depth at all.
struct Modulation {
  double rate, depth;
  float phase;
};
const Modulation kModulations[] = {
    {0.28125, 0.46875, 0.0f},    // the song's melodic echo: slow and moderate
    {0.3515625, 0.6328125, 0.9f},  // deeper, starting just before the wrap
    {0.3515625, 0.7734375, 0.245f},  // the distorted echo's, over the top of the sine
    {0.296875, 0.6328125, 0.745f},   // the melody's, over the bottom of the sine
    {0.0, 0.5, 0.25f},           // a phase that stands still off zero
    {0.9, 0.99, 0.0f},           // fast and deep: the offset moves every frame
    {0.05, 1.0, 0.5f},           // very slow, the deepest
    {0.5, 0.0, 0.125f},          // no depth: offset 0, the phase still moves
};

// The block renderer takes a run of read offsets at once and skips the sine
// where the offset cannot have moved: the offsets and the phase it leaves
// must be those of the unit frame by frame.
TEST(DllOffsets, ARunOfOffsetsEqualsTheUnitFrameByFrame) {
  constexpr int kFrames = 20000;
  for (const Modulation& c : kModulations) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " depth " << c.depth);
    // Records are large; only their phase matters here.
    static SynDelayLine plain, run;
    plain.phase = run.phase = c.phase;
    std::vector<int> expected(kFrames), got(kFrames);
    int largest = 0;
    for (int s = 0; s < kFrames; ++s) {
      expected[s] = syn_delay_modulation(&plain, c.rate, c.depth);
      largest = std::max(largest, expected[s]);
    }
    int got_largest = 0;
    for (int s = 0; s < kFrames; s += 420) {
      int n = std::min(420, kFrames - s);
      got_largest = std::max(got_largest, syn_delay_offsets(&run, c.rate, c.depth, &got[s], n));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got_largest, largest);
    EXPECT_EQ(run.phase, plain.phase);
  }
}

// The phase moves in runs that skip its rounding where the rounding cannot
// change what the step adds: every frame's unrounded phase and the phase
// stored must be those of stepping it, through every binade from zero up,
// the wraps, the binades where the step rounds halfway (the song's rates
// 36, 38 and 45 have them), a phase that rounds up to 1, a step too small
// to move the phase, and steps that are not whole multiples of 2^-52 (no
// runs at all).
TEST(DllOffsets, ThePhaseInRunsEqualsSteppingIt) {
  const double kRates[] = {36 / 128.0, 38 / 128.0, 45 / 128.0, 1 / 128.0, 255 / 128.0, 0.5, 0.3};
  for (double rate : kRates) {
    std::vector<float> starts = {0.0f, 0.7f};
    // A phase whose next frame rounds up to 1, where there is one.
    for (float q = 1.0f; q > 0.99f && starts.size() == 2; q = std::nextafter(q, 0.0f))
      if (static_cast<float>(syn_delay_next_phase(q, syn_delay_phase_step(rate))) == 1.0f) starts.push_back(q);
    for (float start : starts) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << " from " << start);
      const double step = syn_delay_phase_step(rate);
      SynPhaseWalk walk = syn_phase_walk(step, start);
      float phase = start;
      int mismatches = 0;
      for (int s = 0; s < 400000 && mismatches < 5; ++s) {
        const double expected = syn_delay_next_phase(phase, step);
        phase = static_cast<float>(expected);
        const double got = syn_phase_next(walk);
        if (std::memcmp(&got, &expected, sizeof got) != 0 || std::memcmp(&walk.phase, &phase, sizeof phase) != 0) {
          ADD_FAILURE() << "frame " << s << ": " << got << " / " << walk.phase << " against " << expected << " / "
                        << phase;
          ++mismatches;
        }
      }
    }
  }
}

// A one-line echo whose offset moves takes a block's offsets first, then
// runs its line and DC blocker over the block: every output bit and the
// state it leaves (the line, its write position and damping, the blocker,
// the phase) must be those of the unit frame by frame, past the line's
// first wrap.
TEST(DllOffsets, AMovingEchoOverBlocksEqualsTheUnitFrameByFrame) {
  constexpr int kFrames = 30000;  // past the 25,200 frames of the line
  const uint8_t byte[8] = {0, 0, 0, 0, 0, 0, 16, 1};
  for (const Modulation& c : kModulations) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " depth " << c.depth);
    const float value[8] = {0.75f, 0.5f, 0.8125f, 0.296875f, static_cast<float>(c.rate), static_cast<float>(c.depth)};
    // Two records of the store each, as a unit takes them: the line, and
    // the one after it that holds the blocker.
    SynDelayLine* plain = &syn_delay_buffer[0];
    SynDelayLine* block = &syn_delay_buffer[2];
    for (SynDelayLine* r : {plain, block}) {
      r[0] = SynDelayLine{};
      r[1] = SynDelayLine{};
      r[0].phase = c.phase;
    }
    std::vector<double> expected(kFrames), got(kFrames);
    uint32_t seed = 12345;
    for (int s = 0; s < kFrames; ++s) {
      seed = seed * 1664525u + 1013904223u;
      got[s] = (static_cast<int32_t>(seed) / 2147483648.0) * (s % 5000 < 2500 ? 1.0 : 0.0);
      expected[s] = syn_delay_frame(value, byte, plain, got[s]);
    }
    for (int s = 0; s < kFrames; s += 420) {
      const int n = std::min(420, kFrames - s);
      int m[420];
      syn_delay_offsets(block, c.rate, c.depth, m, n);
      syn_delay_block(value, byte, block, &got[s], 1, m, n);
    }
    EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), sizeof(double) * kFrames));
    EXPECT_EQ(0, std::memcmp(plain, block, 2 * sizeof(SynDelayLine)));
  }
  // The store as the next test expects it.
  syn_delay_note_used(4);
  syn_delay_clear();
}
