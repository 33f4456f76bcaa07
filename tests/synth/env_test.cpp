// The envelope: stages, power-of-two rates, clamping in the crossing frame,
// release from any stage, and the finished-voice check.
#include <gtest/gtest.h>

#include <cmath>

#include "unit_harness.h"

namespace {

float level(UnitDriver& d) { return d.work()[1].f; }
int stage(UnitDriver& d) { return d.work()[0].i & 0xFF; }

TEST(Env, AttackByteZeroReachesOneAndEntersDecayInTheFirstFrame) {
  UnitDriver d(SYN_ENV, {0, 64, 96, 64, 128});
  EXPECT_EQ(d.source(), 1.0);
  EXPECT_EQ(level(d), 1.0f);
  EXPECT_EQ(stage(d), SYN_DECAY);
}

TEST(Env, DecayByteZeroLandsOnTheSustainLevelInOneFrame) {
  UnitDriver d(SYN_ENV, {0, 0, 80, 64, 128});
  d.source();
  EXPECT_EQ(d.source(), 80 / 128.0);
  EXPECT_EQ(stage(d), SYN_SUSTAIN);
  // Sustain holds the level and does not move it.
  EXPECT_EQ(d.source(), 80 / 128.0);
  EXPECT_EQ(stage(d), SYN_SUSTAIN);
}

TEST(Env, RatesArePowersOfTwoOfTheParameter) {
  // Byte 64: 2^-12 = 1/4096 per frame; byte 88: 2^-16.5, about 1/92,682.
  UnitDriver quick(SYN_ENV, {64, 0, 64, 64, 128});
  for (int i = 1; i <= 100; ++i) EXPECT_NEAR(quick.source(), i / 4096.0, 1e-9);
  UnitDriver slow(SYN_ENV, {88, 0, 64, 64, 128});
  for (int i = 0; i < 1000; ++i) slow.source();
  EXPECT_NEAR(1.0 / (level(slow) / 1000.0), 92682.0, 5.0);
  // The same byte takes about 2.1 s from 0 to 1.
  int frames = 1000;
  while (stage(slow) == SYN_ATTACK) {
    slow.source();
    ++frames;
  }
  EXPECT_NEAR(frames / 44100.0, 2.1, 0.01);
}

TEST(Env, GainAndGainModulationScaleThePushedLevelOnly) {
  UnitDriver d(SYN_ENV, {0, 0, 128, 64, 37});
  d.work()[2].f = 0.25f;
  EXPECT_DOUBLE_EQ(d.source(), 1.0 * (37 / 128.0 + 0.25));
  EXPECT_EQ(level(d), 1.0f);
}

TEST(Env, AReleaseDuringAttackStartsFromTheLevelReached) {
  UnitDriver d(SYN_ENV, {64, 0, 96, 64, 128});
  for (int i = 0; i < 1000; ++i) d.source();
  float reached = level(d);
  EXPECT_NEAR(reached, 1000 / 4096.0, 1e-6);
  d.voice.release = 1;
  EXPECT_NEAR(d.source(), reached - 1 / 4096.0, 1e-7);
  EXPECT_EQ(stage(d), SYN_RELEASE);
}

TEST(Env, ReleaseEndsAtZeroInStageFourAndTheVoiceIsSilenced) {
  UnitDriver d(SYN_ENV, {0, 0, 128, 0, 128});
  d.source();
  d.voice.release = 1;
  // Release byte 0 falls by 1 per frame: clamped to 0 in the crossing frame.
  EXPECT_EQ(d.source(), 0.0);
  EXPECT_EQ(stage(d), SYN_DONE);
  EXPECT_EQ(d.voice.note, 60);
  syn_check_finished(&d.voice);
  EXPECT_EQ(d.voice.note, 0);
  // Silent from here on: pushes 0 and leaves its words alone.
  d.work()[1].f = 0.5f;
  EXPECT_EQ(d.source(), 0.0);
  EXPECT_EQ(level(d), 0.5f);
  EXPECT_EQ(stage(d), SYN_DONE);
}

TEST(Env, TheFinishedVoiceCheckLooksOnlyAtTheFirstUnitsStage) {
  SynVoice v{};
  v.note = 50;
  for (int s : {SYN_ATTACK, SYN_DECAY, SYN_SUSTAIN, SYN_RELEASE}) {
    v.work[0][0].i = s;
    syn_check_finished(&v);
    EXPECT_EQ(v.note, 50) << "stage " << s;
  }
  // A later ENV at stage 4 does not silence the voice.
  v.work[3][0].i = SYN_DONE;
  syn_check_finished(&v);
  EXPECT_EQ(v.note, 50);
  // Only the low 8 bits of the stage word count.
  v.work[0][0].i = 0x100 | SYN_DONE;
  syn_check_finished(&v);
  EXPECT_EQ(v.note, 0);
}

TEST(Env, ALaterEnvelopeAtStageFourStaysAtZeroWhileReleased) {
  UnitDriver d(SYN_ENV, {0, 0, 128, 0, 128});
  d.source();
  d.voice.release = 2;
  d.source();
  ASSERT_EQ(stage(d), SYN_DONE);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.source(), 0.0);
    EXPECT_EQ(stage(d), SYN_DONE);
  }
}

TEST(Env, ModulationWordsAddToTheRateParameters) {
  // Attack byte 64 with modulation 0.25 gives byte 96's rate, 2^-18.
  UnitDriver d(SYN_ENV, {64, 0, 64, 64, 128});
  d.work()[3].f = 0.25f;
  EXPECT_DOUBLE_EQ(d.source(), std::ldexp(1.0, -18));
}

TEST(Env, SilentVoicePushesZeroAndKeepsItsState) {
  UnitDriver d(SYN_ENV, {0, 0, 128, 0, 128}, 0);
  EXPECT_EQ(d.source(), 0.0);
  EXPECT_EQ(level(d), 0.0f);
  EXPECT_EQ(stage(d), SYN_ATTACK);
  EXPECT_EQ(d.depth(), 0);
}

// Frames an envelope spends in a stage, from the frame it enters it.
int frames_in(UnitDriver& d, int stage_) {
  int n = 0;
  while (stage(d) == stage_ && n < 1000000) {
    d.source();
    ++n;
  }
  return n;
}

TEST(Env, TheSongsSyncEnvelopesMoveAsTheVisualsExpect) {
  // Snare (chain 2): 1 in the note's first frame, about 3639 frames down
  // to 0.7578125, then about 1/17,109 per frame after the release.
  UnitDriver snare(SYN_ENV, {0, 74, 97, 75, 128});
  snare.source();
  EXPECT_EQ(level(snare), 1.0f);
  EXPECT_NEAR(frames_in(snare, SYN_DECAY), 3639, 2);
  EXPECT_EQ(level(snare), 0.7578125f);
  snare.voice.release = 1;
  snare.source();
  EXPECT_NEAR(1.0 / (0.7578125 - level(snare)), 17109.0, 20.0);
  // Melody (chain 7): about 0.0503 per frame up to 1 (20 frames), about
  // 1/1448 down to 0.3125 (about 996 frames), about 1/4664 after the release.
  UnitDriver melody(SYN_ENV, {23, 56, 40, 65, 128});
  EXPECT_NEAR(melody.source(), 0.0503, 0.0001);
  EXPECT_EQ(frames_in(melody, SYN_ATTACK), 19);
  EXPECT_EQ(level(melody), 1.0f);
  EXPECT_NEAR(frames_in(melody, SYN_DECAY), 996, 2);
  EXPECT_EQ(level(melody), 0.3125f);
  melody.voice.release = 1;
  melody.source();
  EXPECT_NEAR(frames_in(melody, SYN_RELEASE) + 1, 1458, 2);
}

}  // namespace
