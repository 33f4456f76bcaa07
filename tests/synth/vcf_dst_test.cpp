// The state-variable filter on a step input, the sample-and-hold of DST and
// the wave shaper they share with VCO.
#include <gtest/gtest.h>

#include <cmath>

#include "unit_harness.h"

namespace {

// Frequency byte 32 (f = 1/16), resonance byte 128 (damping 1).
UnitDriver vcf(int type) { return UnitDriver(SYN_VCF, {32, 128, type}); }

TEST(Vcf, FirstFramesOfAStepFollowTheStateVariableUpdate) {
  const double f = 1.0 / 16.0;
  // Frame 1: low = 0, high = 1, band = f. Frame 2: low = f^2,
  // high = 1 - f^2 - f, band = f + f * high.
  const double high2 = 1.0 - f * f - f;
  const struct {
    int type;
    double first, second;
  } cases[] = {
      {1, 0.0, f * f},
      {2, 1.0, static_cast<float>(high2)},
      {4, f, static_cast<float>(f + f * high2)},
      {8, -1.0, static_cast<float>(f * f) - static_cast<double>(static_cast<float>(high2))},
  };
  for (const auto& c : cases) {
    UnitDriver d = vcf(c.type);
    EXPECT_DOUBLE_EQ(d.filter(1.0), c.first) << "type " << c.type;
    EXPECT_DOUBLE_EQ(d.filter(1.0), c.second) << "type " << c.type;
    EXPECT_EQ(d.work()[3].f, static_cast<float>(f));
  }
}

TEST(Vcf, OnAStepLowPassSettlesAtOneAndTheOthersAtZero) {
  const struct {
    int type;
    double settled;
  } cases[] = {{1, 1.0}, {2, 0.0}, {4, 0.0}, {8, 1.0}};
  for (const auto& c : cases) {
    UnitDriver d = vcf(c.type);
    double y = 0.0, biggest = 0.0;
    for (int i = 0; i < 20000; ++i) {
      y = d.filter(1.0);
      biggest = std::fmax(biggest, std::fabs(y));
    }
    EXPECT_NEAR(y, c.settled, 1e-4) << "type " << c.type;
    if (c.type == 4) {
      EXPECT_GT(biggest, 0.1);  // the band-pass rises before it falls
    }
  }
}

TEST(Vcf, SmallerResonanceGivesASharperPeak) {
  double peaks[2];
  int i = 0;
  for (int resonance : {128, 16}) {
    UnitDriver d(SYN_VCF, {32, resonance, 1});
    double peak = 0.0;
    for (int n = 0; n < 5000; ++n) peak = std::fmax(peak, d.filter(1.0));
    peaks[i++] = peak;
  }
  EXPECT_LT(peaks[0], 1.2);
  EXPECT_GT(peaks[1], 1.5);
}

TEST(Vcf, FrequencyModulationAddsBeforeSquaring) {
  UnitDriver d = vcf(4);
  d.work()[4].f = 0.25f;  // (0.25 + 0.25)^2
  EXPECT_DOUBLE_EQ(d.filter(1.0), 0.25);
}

TEST(Vcf, SilentVoicePassesTheInputAndKeepsItsState) {
  UnitDriver d(SYN_VCF, {32, 128, 1}, 0);
  EXPECT_EQ(d.filter(0.75), 0.75);
  for (int w = 0; w < 8; ++w) EXPECT_EQ(d.work()[w].i, 0);
}

TEST(Shape, AtOneHalfItIsAClamp) {
  for (double x : {-3.0, -1.0, -0.4, 0.0, 0.3, 0.999, 1.0, 2.5})
    EXPECT_EQ(syn_shape(x, 0.5), std::fmax(-1.0, std::fmin(1.0, x))) << x;
  // Above one half it bends towards a square, below towards zero; the ends
  // stay at -1 and 1.
  EXPECT_GT(syn_shape(0.25, 0.75), 0.25);
  EXPECT_LT(syn_shape(0.25, 0.25), 0.25);
  EXPECT_EQ(syn_shape(0.25, 0.0), 0.0);
  EXPECT_EQ(syn_shape(1.0, 0.9), 1.0);
  EXPECT_EQ(syn_shape(-4.0, 0.2), -1.0);
}

// Drive, hold rate.
TEST(Dst, HoldByte38TakesANewSampleAboutEvery11Point3Frames) {
  UnitDriver d(SYN_DST, {64, 38});
  int samples = 0;
  const int frames = 11300;
  for (int i = 0; i < frames; ++i) {
    // A ramp input: a new sample is a new value.
    double before = d.work()[0].f;
    double y = d.filter(i / static_cast<double>(frames));
    if (i == 0 || y != before) ++samples;
  }
  EXPECT_NEAR(static_cast<double>(frames) / samples, 1.0 / (38 / 128.0 * 38 / 128.0), 0.02);
}

TEST(Dst, TheFirstFrameOfANoteSamplesAndHoldZeroKeepsItUntilTheNextNoteOn) {
  UnitDriver d(SYN_DST, {64, 0});
  EXPECT_EQ(d.filter(0.5), 0.5);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(d.filter(-0.25 + i * 0.001), 0.5);
  syn_note_on(&d.voice, 60);
  EXPECT_EQ(d.filter(-0.25), -0.25);
}

TEST(Dst, HoldOneAndDriveOneHalfIsTheIdentityInsideAndAClampOutside) {
  UnitDriver d(SYN_DST, {64, 128});
  for (double x : {0.0, 0.5, -0.75, 0.999, 1.5, -2.0})
    EXPECT_EQ(d.filter(x), std::fmax(-1.0, std::fmin(1.0, x))) << x;
}

TEST(Dst, SilentVoicePassesTheInput) {
  UnitDriver d(SYN_DST, {127, 38}, 0);
  EXPECT_EQ(d.filter(3.0), 3.0);
  EXPECT_EQ(d.work()[1].f, 0.0f);
}

}  // namespace
