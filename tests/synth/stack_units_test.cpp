// FOP, FST, PAN, OUT and ACC: the units that move values between the stack,
// the workspaces and the output quads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "unit_harness.h"

namespace {

TEST(Fop, TheEightOperationsOnAKnownStack) {
  // Stack written top first: a = 2, b = 3, c = 5, d = 7.
  const struct {
    int code;
    std::vector<double> after;  // top first
  } cases[] = {
      {1, {3, 5, 7}},          // drop
      {2, {5, 5, 7}},          // add and drop
      {3, {6, 5, 7}},          // multiply and drop
      {4, {2, 2, 3, 5, 7}},    // duplicate
      {5, {3, 2, 5, 7}},       // swap
      {6, {5, 3, 5, 7}},       // add
      {7, {6, 3, 5, 7}},       // multiply
      {8, {7, 10}},            // stereo add and drop: c+a, d+b
  };
  for (const auto& c : cases) {
    UnitDriver d(SYN_FOP, {c.code});
    for (double x : {7.0, 5.0, 3.0, 2.0}) *d.sp++ = x;
    d.step();
    ASSERT_EQ(d.depth(), static_cast<int>(c.after.size())) << "code " << c.code;
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(d.sp[-1 - static_cast<int>(i)], c.after[i]) << "code " << c.code;
  }
}

TEST(UnitTable, EveryRowsStackAccessIsWhatItsUnitDoes) {
  // Each unit type (and each FOP code) on a stack of four, sounding: the
  // depth it leaves is the one its row gives the planner, and it writes
  // only the slots the row names.
  const std::vector<std::vector<int>> bytes_of[SYN_OPCODES] = {
      {},
      {{0, 64, 100, 20, 128}},
      {{64, 64, 0, 64, 64, 128, 1}, {64, 64, 0, 64, 64, 128, 8}},
      {{64, 64, 1}},
      {{64, 128}},
      {{64, 128, 64, 64, 0, 0, 0, 1}},
      {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}},
      {{128, 8 * 5 + 3}},
      {{64}},
      {{64, 64}},
      {{0}},
  };
  const int32_t seed = RandSeed;  // the noise oscillator draws
  for (int op = 1; op < SYN_OPCODES; ++op) {
    const SynUnitType& type = syn_unit_types[op];
    for (const std::vector<int>& b : bytes_of[op]) {
      ASSERT_EQ(static_cast<int>(b.size()), type.params) << type.name;
      UnitDriver d(static_cast<uint8_t>(op), {});
      for (size_t j = 0; j < b.size(); ++j) {
        d.bytes[j] = static_cast<uint8_t>(b[j]);
        d.value[j] = d.bytes[j] * 0.0078125f;
      }
      const double marks[4] = {0.5, -0.25, 0.125, 0.75};
      for (double x : marks) *d.sp++ = x;
      SynStackAccess access = type.stack(d.bytes, 4);
      d.step();
      EXPECT_EQ(d.depth(), access.after) << type.name << " " << b[0];
      for (int n = 0; n < 4 && n < d.depth(); ++n) {
        if (!(access.writes >> n & 1)) {
          EXPECT_EQ(d.stack[n], marks[n]) << type.name << " " << b[0] << " slot " << n;
        }
      }
    }
  }
  RandSeed = seed;
  syn_delay_clear();
}

TEST(Fst, StoresAmountTimesTheTopIntoAnyWordOfTheBlock) {
  const struct {
    int amount;
    double factor;
  } cases[] = {{0, -1.0}, {64, 0.0}, {96, 0.5}, {128, 1.0}};
  for (const auto& c : cases) {
    UnitDriver d(SYN_FST, {c.amount, 8 * 5 + 3});
    *d.sp++ = 0.75;
    d.step();
    EXPECT_EQ(d.depth(), 1);
    EXPECT_EQ(d.sp[-1], 0.75);
    EXPECT_EQ(d.voice.work[5][3].f, static_cast<float>(0.75 * c.factor)) << c.amount;
  }
}

// ENV that jumps to 1 and holds it: attack 0, decay 0, sustain 1.
std::pair<uint8_t, std::vector<int>> env(int gain) { return {SYN_ENV, {0, 0, 128, 0, gain}}; }

TEST(Fst, ALaterDestinationActsInTheSameFrameAnEarlierOneInTheNext) {
  SynVoice v{};
  syn_note_on(&v, 60);
  // FST at position 1 feeds the gain of the ENV at position 2 (word 18).
  ChainDriver later(&v, {env(128), {SYN_FST, {128, 18}}, env(0), {SYN_OUT, {128, 0}}});
  later.frame();
  EXPECT_EQ(v.out[SYN_MAIN_LEFT], 1.0f);   // the second ENV, gain 0 + 1
  EXPECT_EQ(v.out[SYN_MAIN_RIGHT], 1.0f);  // the first ENV
  SynVoice w{};
  syn_note_on(&w, 60);
  // FST at position 2 feeds the gain of the ENV at position 0 (word 2).
  ChainDriver earlier(&w, {env(0), env(128), {SYN_FST, {128, 2}}, {SYN_OUT, {128, 0}}});
  earlier.frame();
  EXPECT_EQ(w.out[SYN_MAIN_RIGHT], 0.0f);
  earlier.frame();
  EXPECT_EQ(w.out[SYN_MAIN_RIGHT], 1.0f);
}

TEST(Pan, SplitsByThePanningLeftOnTop) {
  const struct {
    int panning;
    double left, right;
  } cases[] = {{64, 0.5, 0.5}, {0, 1.0, 0.0}, {128, 0.0, 1.0}, {32, 0.75, 0.25}};
  for (const auto& c : cases) {
    UnitDriver d(SYN_PAN, {c.panning});
    *d.sp++ = 2.0;
    d.step();
    ASSERT_EQ(d.depth(), 2);
    EXPECT_EQ(d.sp[-1], 2.0 * c.left) << c.panning;
    EXPECT_EQ(d.sp[-2], 2.0 * c.right) << c.panning;
  }
}

TEST(Out, WritesMainAndAuxPairsAndGainZeroStillFeedsAux) {
  UnitDriver d(SYN_OUT, {0, 64});
  *d.sp++ = 0.5;   // right
  *d.sp++ = -1.0;  // left
  d.step();
  EXPECT_EQ(d.depth(), 0);
  EXPECT_EQ(d.voice.out[SYN_AUX_LEFT], -0.5f);
  EXPECT_EQ(d.voice.out[SYN_AUX_RIGHT], 0.25f);
  EXPECT_EQ(d.voice.out[SYN_MAIN_LEFT], 0.0f);
  EXPECT_EQ(d.voice.out[SYN_MAIN_RIGHT], 0.0f);
}

TEST(Acc, SumsTheChosenPairOfBlocks0To12InBlockOrder) {
  SynVoice blocks[SYN_BLOCKS] = {};
  // In block order 2^60 + 1 - 2^60 is 0 in double; any other order gives 1.
  const float big = std::ldexp(1.0f, 60);
  blocks[0].out[SYN_MAIN_LEFT] = big;
  blocks[1].out[SYN_MAIN_LEFT] = 1.0f;
  blocks[2].out[SYN_MAIN_LEFT] = -big;
  for (int b = 0; b < SYN_INSTRUMENTS; ++b) {
    blocks[b].out[SYN_MAIN_RIGHT] = 1.0f;
    blocks[b].out[SYN_AUX_LEFT] = 0.5f * b;
    blocks[b].out[SYN_AUX_RIGHT] = -0.25f;
  }
  blocks[SYN_GLOBAL_BLOCK].out[SYN_MAIN_RIGHT] = 100.0f;  // never counted
  for (int source : {0, 8}) {
    UnitDriver d(SYN_ACC, {source});
    SynUnitCall u{};
    u.value = d.value;
    u.byte = d.bytes;
    u.work = d.voice.work[0];
    u.voice = &d.voice;
    u.blocks = blocks;
    u.context = &syn_globals;
    d.sp = syn_unit_types[SYN_ACC].frame(u, d.sp);
    ASSERT_EQ(d.depth(), 2);
    if (source == 0) {
      EXPECT_EQ(d.sp[-1], 0.0);
      EXPECT_EQ(d.sp[-2], 13.0);
    } else {
      EXPECT_EQ(d.sp[-1], 0.5 * 78);
      EXPECT_EQ(d.sp[-2], -0.25 * 13);
    }
  }
}

TEST(Machine, ANoteOnClearsFstModulationsAndLaterEnvelopeStagesButNotTheQuad) {
  SynVoice v{};
  syn_note_on(&v, 60);
  // A slowly released ENV feeds, through the FST, the gain of a second ENV
  // that finishes in the first frame of its release.
  ChainDriver chain(&v, {{SYN_ENV, {0, 0, 128, 64, 128}},
                         {SYN_FST, {128, 18}},
                         {SYN_ENV, {0, 0, 128, 0, 128}},
                         {SYN_OUT, {128, 128}}});
  chain.frame();
  syn_release(&v);
  chain.frame();
  ASSERT_EQ(v.work[2][0].i & 0xFF, SYN_DONE);
  ASSERT_GT(v.work[2][2].f, 0.99f);
  float quad[4];
  for (int q = 0; q < 4; ++q) quad[q] = v.out[q];
  syn_note_on(&v, 62);
  EXPECT_EQ(v.work[2][2].f, 0.0f);
  EXPECT_EQ(v.work[2][0].i, SYN_ATTACK);
  EXPECT_EQ(v.work[2][1].f, 0.0f);
  EXPECT_EQ(v.work[0][1].f, 0.0f);
  for (int q = 0; q < 4; ++q) EXPECT_EQ(v.out[q], quad[q]);
  // The first frame after it starts both envelopes again; the second one's
  // gain is 1 plus the FST's 1 of the same frame.
  chain.frame();
  EXPECT_EQ(v.out[SYN_MAIN_LEFT], 2.0f);
  EXPECT_EQ(v.out[SYN_MAIN_RIGHT], 1.0f);
}

}  // namespace
