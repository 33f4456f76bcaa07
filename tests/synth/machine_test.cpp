// The voice machine: the random generator, Power, note-on, and the chain
// table's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "unit_harness.h"

namespace {

TEST(Random, FromSeedOneTheFirstValueIs16007OverMinusTwoToThe31) {
  RandSeed = 1;
  EXPECT_EQ(FloatRandomNumber(), 16007.0 / -2147483648.0);
  EXPECT_EQ(RandSeed, 16007);
  EXPECT_EQ(FloatRandomNumber(), 16007.0 * 16007.0 / -2147483648.0);
}

TEST(Random, TheSeedWrapsAsASigned32BitInteger) {
  RandSeed = 16007 * 16007;  // 256,224,049
  double v = FloatRandomNumber();
  int64_t product = int64_t{256224049} * 16007;
  int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(product & 0xFFFFFFFF));
  EXPECT_EQ(RandSeed, wrapped);
  EXPECT_EQ(v, wrapped / -2147483648.0);
  // The seed stays odd, so the values stay strictly inside (-1, 1).
  RandSeed = 1;
  for (int i = 0; i < 100000; ++i) {
    double r = FloatRandomNumber();
    ASSERT_TRUE(r > -1.0 && r < 1.0);
    ASSERT_EQ(RandSeed & 1, 1);
  }
  RandSeed = 1;
}

TEST(Random, JumpingAheadEqualsSteppingOneByOne) {
  // Counts 0 and 1, a block's worth, and a whole song's worth of draws and
  // more, from seeds of either sign.
  for (int32_t start : {1, -123456789, 2147483647}) {
    for (uint64_t count : {0ull, 1ull, 421ull, 5000000ull}) {
      RandSeed = start;
      for (uint64_t n = 0; n < count; ++n) FloatRandomNumber();
      EXPECT_EQ(syn_random_jump(start, count), RandSeed) << start << " after " << count;
    }
  }
  // A count beyond 32 bits: the multiplier's powers repeat with a period
  // that divides 2^30, so 2^40 + 5 draws land where 5 do.
  EXPECT_EQ(syn_random_jump(1, (1ull << 40) + 5), syn_random_jump(1, 5));
  RandSeed = 1;
}

TEST(Power, IsTwoToTheX) {
  for (double x : {0.0, 1.0, -1.0, 0.5, -0.5, 10.25, -16.5, -47.8125, 7.0833333}) {
    EXPECT_NEAR(Power(x) / std::exp2(x), 1.0, 1e-15) << x;
  }
  EXPECT_EQ(Power(-12.0), 1.0 / 4096.0);
  EXPECT_EQ(Power(3.0), 8.0);
}

TEST(Power, HasAResultForEveryInput) {
  // Beyond what a 32-bit integer part holds, and at the ends of the double
  // range: infinite, zero or not a number, with no integer conversion that
  // overflows (the sanitizer build checks that).
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, expected;
  } cases[] = {
      {1e300, inf},   {-1e300, 0.0},        {3e9, inf},     {-3e9, 0.0},
      {2147483647.0, inf}, {-2147483648.0, 0.0}, {inf, inf}, {-inf, 0.0},
      {1024.0, inf},  {1023.5, std::exp2(1023.5)}, {-1074.0, std::ldexp(1.0, -1074)}, {-1100.25, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(Power(c.x), c.expected) << c.x;
  EXPECT_TRUE(std::isnan(Power(nan)));
  EXPECT_TRUE(std::isnan(Power(-nan)));
}

TEST(Machine, NoteOnClearsEveryWorkspaceWordAndKeepsTheOutputQuad) {
  SynVoice v{};
  v.release = 3;
  v.note = 40;
  for (int k = 0; k < SYN_UNITS_PER_CHAIN; ++k)
    for (int w = 0; w < SYN_WORDS_PER_UNIT; ++w) v.work[k][w].f = 0.5f + k;
  v.work[5][0].i = SYN_DONE;  // a later ENV's stage
  for (int q = 0; q < 4; ++q) v.out[q] = 0.25f * (q + 1);
  syn_note_on(&v, 62);
  EXPECT_EQ(v.release, 0);
  EXPECT_EQ(v.note, 62);
  for (int k = 0; k < SYN_UNITS_PER_CHAIN; ++k)
    for (int w = 0; w < SYN_WORDS_PER_UNIT; ++w) ASSERT_EQ(v.work[k][w].i, 0) << k << " " << w;
  for (int q = 0; q < 4; ++q) EXPECT_EQ(v.out[q], 0.25f * (q + 1));
}

TEST(Machine, ReleaseCountsUp) {
  SynVoice v{};
  syn_release(&v);
  syn_release(&v);
  EXPECT_EQ(v.release, 2);
  EXPECT_EQ(v.note, 0);
}

TEST(Machine, VoiceBlocksLieBackToBackAsTheUnitsSeeThem) {
  // Release count, note, 256 workspace words, then the output quad.
  EXPECT_EQ(sizeof(SynVoice), (2 + 256 + 4) * 4u);
  EXPECT_EQ(offsetof(SynVoice, work), 8u);
  EXPECT_EQ(offsetof(SynVoice, out), 8u + 1024u);
}

// Stack effect of one unit, from the unit table.
int stack_effect(uint8_t op, uint8_t selector) {
  switch (op) {
    case SYN_ENV: case SYN_VCO: return 1;
    case SYN_PAN: return 1;
    case SYN_OUT: return -2;
    case SYN_ACC: return 2;
    case SYN_FOP: {
      const int fop[9] = {0, -1, -1, -1, 1, 0, 0, 0, -2};
      return fop[selector];
    }
    default: return 0;
  }
}

TEST(Chains, StreamsHold14BalancedChainsOfTheSongsShape) {
  const uint8_t* c = syn_commands.data();
  const uint8_t* v = syn_values.data();
  int units_per_chain[SYN_BLOCKS];
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) {
    int depth = 0, units = 0;
    if (chain < SYN_INSTRUMENTS) {
      EXPECT_EQ(*c, SYN_ENV) << "chain " << chain << " starts with an ENV";
    }
    for (; *c != SYN_END; ++c, ++units) {
      ASSERT_LE(*c, SYN_ACC);
      int count = syn_unit_types[*c].params;
      depth += stack_effect(*c, v[count - 1]);
      ASSERT_GE(depth, 0) << "chain " << chain << " unit " << units << " (" << syn_unit_types[*c].name << ")";
      ASSERT_LE(depth, 4) << "chain " << chain << " unit " << units << " (" << syn_unit_types[*c].name << ")";
      v += count;
    }
    ++c;
    EXPECT_EQ(depth, 0) << "chain " << chain << " leaves the stack empty";
    units_per_chain[chain] = units;
  }
  EXPECT_EQ(c, syn_commands.data() + SYN_COMMAND_BYTES);
  EXPECT_EQ(v, syn_values.data() + SYN_VALUE_BYTES);
  const int expected[SYN_BLOCKS] = {13, 9, 20, 13, 17, 12, 11, 10, 15, 13, 13, 17, 18, 8};
  for (int chain = 0; chain < SYN_BLOCKS; ++chain) EXPECT_EQ(units_per_chain[chain], expected[chain]) << chain;
}

TEST(Chains, RunningAChainAdvancesBothStreamsPastIt) {
  std::memset(syn_voices, 0, sizeof syn_voices);
  const uint8_t* c = syn_commands.data();
  const uint8_t* v = syn_values.data();
  syn_delay_buffer_ofs = 0;
  syn_run_chain(&syn_voices[0], c, v, syn_voices);
  // Chain 0: 13 units, 5+2+7+1+7+1+7+2+1+3+8+1+2 parameter bytes.
  EXPECT_EQ(c - syn_commands.data(), 14);
  EXPECT_EQ(v - syn_values.data(), 47);
  // Its one DLL took record 0 and left the cursor on record 1.
  EXPECT_EQ(syn_delay_buffer_ofs, 1);
  syn_delay_clear();
}

}  // namespace
