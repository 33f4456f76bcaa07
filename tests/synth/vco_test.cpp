// The oscillator: pitch and its two scales, the stored phase, the four
// waveforms, and a silent voice that neither advances nor draws.
#include <gtest/gtest.h>

#include <cmath>

#include "unit_harness.h"

namespace {

constexpr double kRate = 44100.0;

// Transpose, detune, phase, color, shape, gain, flags.
UnitDriver vco(int flags, int note = 69, int color = 64, int phase = 0, int transpose = 64) {
  return UnitDriver(SYN_VCO, {transpose, 64, phase, color, 64, 128, flags}, note);
}

TEST(Vco, Note69At220HzAndOneSemitonePerStep) {
  double increment = Power(69 * SYN_SEMITONE) * SYN_AUDIO_SCALE;
  EXPECT_NEAR(increment * kRate / 220.0, 1.0, 1e-6);
  double up = Power(70 * SYN_SEMITONE) * SYN_AUDIO_SCALE;
  EXPECT_NEAR(up / increment, std::exp2(1.0 / 12.0), 1e-7);
  // The first frame of a note reads the wave at one increment.
  UnitDriver d = vco(SYN_SINE);
  EXPECT_NEAR(d.source(), std::sin(SYN_TWO_PI * increment), 1e-12);
  EXPECT_EQ(d.work()[0].f, static_cast<float>(increment));
}

TEST(Vco, TheStoredFloatPhaseKeepsThePitchWithinAFewPartsPerMillion) {
  UnitDriver d = vco(SYN_SINE);
  const int frames = 5 * 44100;
  int wraps = 0;
  float last = 0.0f;
  for (int i = 0; i < frames; ++i) {
    d.source();
    if (d.work()[0].f < last) ++wraps;
    last = d.work()[0].f;
  }
  double cycles = wraps + last;
  EXPECT_NEAR(cycles / (220.0 * frames / kRate), 1.0, 5e-6);
}

TEST(Vco, LowFrequencyModeIgnoresTheNote) {
  UnitDriver a = vco(SYN_SINE | SYN_LFO, 30), b = vco(SYN_SINE | SYN_LFO, 90);
  EXPECT_EQ(a.source(), b.source());
  EXPECT_EQ(a.work()[0].f, static_cast<float>(LFO_NORMALIZE));
  EXPECT_NEAR(LFO_NORMALIZE * kRate, 1.764, 1e-6);
  // An octave up by transpose (12 semitones) doubles it.
  UnitDriver c = vco(SYN_SINE | SYN_LFO, 30, 64, 0, 76);
  c.source();
  EXPECT_NEAR(c.work()[0].f / LFO_NORMALIZE, 2.0, 1e-6);
}

// One slow cycle of a waveform, from the read position p of each frame.
struct Cycle {
  double peak = -2.0, peak_at = 0.0, high_fraction = 0.0;
};

Cycle one_cycle(int flags, int color) {
  UnitDriver d = vco(flags | SYN_LFO, 60, color);
  int frames = static_cast<int>(1.0 / LFO_NORMALIZE);
  Cycle c;
  int high = 0;
  for (int i = 0; i < frames; ++i) {
    double y = d.source();
    double p = d.work()[0].f;
    if (y > c.peak) {
      c.peak = y;
      c.peak_at = p;
    }
    if (y > 0.0) ++high;
  }
  c.high_fraction = static_cast<double>(high) / frames;
  return c;
}

TEST(Vco, TheTriangleSawPeaksAtTheColor) {
  for (int color : {32, 64, 96}) {
    Cycle c = one_cycle(SYN_TRISAW, color);
    EXPECT_NEAR(c.peak, 1.0, 1e-3) << color;
    EXPECT_NEAR(c.peak_at, color / 128.0, 1e-3) << color;
  }
  // A color above 1 never reaches +1: a ramp up to 2 / c - 1.
  Cycle c = one_cycle(SYN_TRISAW, 160);
  EXPECT_NEAR(c.peak, 2.0 / (160 / 128.0) - 1.0, 1e-3);
}

TEST(Vco, ThePulseIsHighForTheColorsShareOfTheCycle) {
  for (int color : {16, 64, 100}) {
    EXPECT_NEAR(one_cycle(SYN_PULSE, color).high_fraction, color / 128.0, 1e-3) << color;
  }
}

TEST(Vco, NoiseDrawsFromTheSharedGenerator) {
  RandSeed = 1;
  UnitDriver d = vco(SYN_NOISE);
  EXPECT_EQ(d.source(), 16007.0 / -2147483648.0);
  EXPECT_EQ(RandSeed, 16007);
  RandSeed = 1;
}

TEST(Vco, SilentVoicePushesZeroWithoutAdvancingOrDrawing) {
  RandSeed = 1;
  UnitDriver d = vco(SYN_NOISE, 0);
  d.work()[0].f = 0.25f;
  EXPECT_EQ(d.source(), 0.0);
  EXPECT_EQ(d.work()[0].f, 0.25f);
  EXPECT_EQ(RandSeed, 1);
}

TEST(Vco, ShapeAndGainApplyAfterTheWave) {
  // Pulse at +1 through shape byte 64 and gain byte 32.
  UnitDriver d(SYN_VCO, {64, 64, 0, 128, 64, 32, SYN_PULSE}, 60);
  EXPECT_EQ(d.source(), 0.25);
  // Shape byte 0 flattens anything inside (-1, 1) to 0.
  UnitDriver flat(SYN_VCO, {64, 64, 0, 64, 0, 128, SYN_SINE}, 60);
  EXPECT_EQ(flat.source(), 0.0);
}

TEST(Vco, ModulationWordsShiftThePitch) {
  // Transpose modulation 12/128 is 12 semitones; detune modulation 1.0 one.
  UnitDriver a = vco(SYN_SINE, 57), b = vco(SYN_SINE, 57), ref = vco(SYN_SINE, 69);
  a.work()[1].f = 12.0f / 128.0f;
  b.work()[2].f = 12.0f;
  a.source();
  b.source();
  ref.source();
  EXPECT_NEAR(a.work()[0].f, ref.work()[0].f, 1e-9);
  EXPECT_NEAR(b.work()[0].f, ref.work()[0].f, 1e-9);
}

}  // namespace
