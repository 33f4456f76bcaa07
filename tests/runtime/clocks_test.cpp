/*
 * Checks the two clocks of the show and what depends on them. The frame clock, timedelta, grows by
 * the ticks each frame took, and frame_prologue ends the process once it reaches SHOW_END_TIME.
 * The song position gives both the music time, which decides the pause, and the envelope row
 * copied into the sync values. The tests write these globals directly and put them back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "clocks.h"
#include "synth.h"

namespace {

TEST(FrameClock, AddsTheFrameTicksAcrossTheCounterWrap) {
  struct Case {
    uint32_t start, end;
    float before, after;
  };
  const Case cases[] = {
      {1000, 1000, 12.5f, 12.5f},                   // a 0 ms frame adds nothing
      {1000, 1017, 0.0f, 0.017f},                   // one frame from zero
      {0xFFFFFFF0u, 0x00000010u, 1.0f, 1.032f},     // 32 ms across the wrap
      {5, 4, 0.0f, static_cast<float>(0xFFFFFFFFu / 1000.0)},  // a tick backwards is a huge frame
  };
  for (const Case& c : cases) {
    timedelta = c.before;
    advance_frame_clock(c.start, c.end);
    EXPECT_FLOAT_EQ(timedelta, c.after) << c.start << " -> " << c.end;
  }
  timedelta = 0.0f;
}

TEST(MusicTime, PausesFromPosition7346296On) {
  EXPECT_FALSE(music_paused_at(music_time(0)));
  EXPECT_FALSE(music_paused_at(music_time(7346295)));  // exactly the pause time, just below it as a float
  EXPECT_TRUE(music_paused_at(music_time(7346296)));
  EXPECT_TRUE(music_paused_at(music_time(SYNTH_SONG_FRAMES)));
  // Music time is the position divided by 44550, so position 7346295 is 164.9.
  EXPECT_EQ(music_time(44550), 1.0f);
  EXPECT_EQ(music_time(7346295), static_cast<float>(MUSIC_PAUSE_TIME));
}

TEST(SyncSnapshot, ReadsTheRowOfThePositionInFourColumns) {
  struct Case {
    int32_t position;
    int row;
  };
  const Case cases[] = {{0, 0}, {255, 0}, {256, 1}, {5 * 256 + 17, 5}, {SYNTH_SONG_FRAMES, SYNTH_ENVELOPE_ROWS - 1}};
  for (const Case& c : cases) {
    float* row = synth_envelope_buffer[c.row];
    // The value names its own place: row 5, column 18 holds 518, so a wrong row or column shows in
    // the number.
    for (int col = 0; col < SYNTH_ENVELOPE_COLUMNS; ++col) row[col] = c.row * 100.0f + col;
    sync_snapshot(c.position);
    EXPECT_EQ(stringsEnv, c.row * 100.0f + 18) << c.position;
    EXPECT_EQ(basariEnv, c.row * 100.0f + 6) << c.position;
    EXPECT_EQ(snareEnv, c.row * 100.0f + 4) << c.position;
    EXPECT_EQ(melodiaEnv, c.row * 100.0f + 14) << c.position;
    memset(row, 0, sizeof(float) * SYNTH_ENVELOPE_COLUMNS);
  }
}

TEST(FramePrologueDeathTest, EndsTheShowWithStatus0AtFrameClock168) {
  timedelta = SHOW_END_TIME;
  uint32_t start = 0;
  EXPECT_EXIT(frame_prologue(&start), ::testing::ExitedWithCode(0), "");
  // The largest float below the end must let the call return, as it runs in the test process
  // itself.
  timedelta = std::nextafter(SHOW_END_TIME, 0.0f);
  frame_prologue(&start);  // still drawing
  timedelta = 0.0f;
}

}  // namespace
