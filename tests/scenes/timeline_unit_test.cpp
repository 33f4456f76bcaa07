// The timeline's arithmetic without a display: which scene a music time
// shows, the beat accumulator step by step, and the post multipliers.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

#include "beat.h"
#include "clocks.h"
#include "scene_frame.h"
#include "timeline.h"

namespace {

// The float music time nearest a boundary, and its neighbours.
float nearest(double t) { return static_cast<float>(t); }
float below(float T) { return std::nextafter(T, -1e9f); }
float above(float T) { return std::nextafter(T, 1e9f); }

TEST(SceneWindows, EachFloatMusicTimeShowsOneSceneOrNone) {
  const struct {
    float T;
    int scene;  // -1: none
  } cases[] = {
      {-1.0f, -1},
      {-0.0f, 0},
      {0.0f, 0},
      {17.9f, 0},
      {below(nearest(FIRST_TREE_START)), 0},
      {nearest(FIRST_TREE_START), 1},   // 18.000514984... lies above the constant
      {below(nearest(TITLE_START)), 1},
      {nearest(TITLE_START), 2},        // 54.165744781... above
      {nearest(SECOND_TREE_START), 2},  // 71.796600341... below: still the Title scene
      {above(nearest(SECOND_TREE_START)), 3},
      {nearest(THIRD_TREE_START), 3},   // 99.199996948... below: still the Second tree scene
      {above(nearest(THIRD_TREE_START)), 4},
      {nearest(FOURTH_TREE_START), 5},  // 108.666801452... above
      {below(nearest(FOURTH_TREE_START)), 4},
      {nearest(CREDITS_START), 6},      // 126.960418701... above
      {below(nearest(CREDITS_START)), 5},
      {below(FINALE_START), 6},
      {FINALE_START, 7},
      {nearest(MUSIC_PAUSE_TIME), 7},
      {below(SHOW_END_TIME), 7},
      {SHOW_END_TIME, -1},
      {200.0f, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scene_at(c.T), c.scene) << std::setprecision(12) << c.T;
  }
}

TEST(SceneWindows, NamesInShowOrderAndAdjacent) {
  const char* names[SCENE_COUNT] = {"Intro", "First tree", "Title", "Second tree",
                                    "Third tree", "Fourth tree", "Credits", "Finale"};
  for (int k = 0; k < SCENE_COUNT; ++k) {
    EXPECT_STREQ(scene_table[k].name, names[k]);
    if (k > 0) {
      EXPECT_EQ(scene_table[k].start, scene_table[k - 1].end);
    }
  }
  EXPECT_EQ(scene_table[0].start, 0.0);
  EXPECT_EQ(scene_table[7].end, SHOW_END_TIME);
}

TEST(CurrentShader, IsMirrorModeBeforeTheFirstPostPass) { EXPECT_EQ(currentShader, 8.0f); }

struct BeatStep {
  float e;
  int32_t bauns_t;
  float bauns;
};

void run_steps(const beat_row& row, float* watched, const BeatStep* steps, int n) {
  for (int k = 0; k < n; ++k) {
    *watched = steps[k].e;
    bauns_update(row);
    EXPECT_EQ(bauns_t, steps[k].bauns_t) << "step " << k << " e " << steps[k].e;
    EXPECT_EQ(bauns, steps[k].bauns) << "step " << k << " e " << steps[k].e;
  }
}

TEST(BeatAccumulator, FirstTreeRowStepByStep) {
  bauns = 0.0f;
  bauns_t = -1;
  const float b1 = static_cast<float>(0.0 + 0.001);
  const float b0 = static_cast<float>(b1 - 0.001);
  const BeatStep steps[] = {
      {0.2f, -1, 0.0f},  // before the first hit no release is due
      {0.5f, -1, 0.0f},  // at the threshold: neither step
      {0.6f, 1, b1},     // first hit
      {0.5f, 1, b1},     // at the threshold again: nothing
      {0.4f, 1, b0},     // release
      {0.3f, 1, static_cast<float>(b0 - 0.001)},  // releases go on while due, below zero too
      {0.9f, 1, static_cast<float>(static_cast<float>(b0 - 0.001) + 0.001)},
  };
  run_steps(BEAT_FIRST_TREE, &snareEnv, steps, 7);
  // Hits past the limit of 0.007 end the release.
  float b = bauns;
  for (int k = 0; k < 8; ++k) {
    snareEnv = 1.0f;
    bauns_update(BEAT_FIRST_TREE);
    b = static_cast<float>(b + 0.001);
    EXPECT_EQ(bauns, b);
    EXPECT_EQ(bauns_t, b > 0.007 ? 0 : 1) << k;
  }
  ASSERT_EQ(bauns_t, 0);
  snareEnv = 0.1f;
  bauns_update(BEAT_FIRST_TREE);
  EXPECT_EQ(bauns, b);  // no release after the limit
}

TEST(BeatAccumulator, SecondTreeRowStartsFromWhatTheFirstLeft) {
  bauns = 0.008f;
  bauns_t = 0;
  const float b1 = static_cast<float>(0.008f - 0.01);
  const float b2 = static_cast<float>(b1 + 0.01);
  const BeatStep steps[] = {
      {0.5f, 0, 0.008f},       // no release due
      {0.9f, 1, b1},           // a hi-hat hit narrows
      {0.5f, 1, b2},           // and its release widens again
      {0.800000011920929f, 1, static_cast<float>(b2 - 0.01)},  // the float nearest 0.8 lies above it
  };
  run_steps(BEAT_SECOND_TREE, &basariEnv, steps, 4);
  // Releases alone climb past the limit of 0.2, then stop.
  float b = bauns;
  int frames = 0;
  while (bauns_t == 1 && frames < 100) {
    basariEnv = 0.0f;
    bauns_update(BEAT_SECOND_TREE);
    b = static_cast<float>(b + 0.01);
    EXPECT_EQ(bauns, b);
    ++frames;
  }
  EXPECT_EQ(bauns_t, 0);
  EXPECT_GT(bauns, 0.2f);
  EXPECT_LT(bauns, 0.2f + 0.011f);
  basariEnv = 0.0f;
  bauns_update(BEAT_SECOND_TREE);
  EXPECT_EQ(bauns, b);
}

TEST(PostMultiplier, TheTablesExpressionsAtChosenClocks) {
  stringsEnv = 0.5f;
  const struct {
    int scene;
    double td;
    double mult;
  } cases[] = {
      {0, 10.0, 1.1},                               // 1 + 0.2 x stringsEnv
      {1, 30.0, 0.9},                               // before the fade
      {1, FIRST_TREE_FADE_START, 0.9},              // fB still 0 at the boundary
      {1, FIRST_TREE_FADE_START + 1.5, 0.9 - 0.3 * 1.5},  // fading
      {1, TITLE_START, 0.0},                        // faded out
      {2, 60.0, 1.0},
      {3, 80.0, 0.9 + 4.3 * (80.0 + 3 - TITLE_START)},  // fB is always on here
      {4, 100.0, 0.9 + 4.3 * (100.0 + 3 - TITLE_START)},
      {5, 115.0, 0.9},
      {6, 128.0, 0.6 - 0.3 * (2 - 40.0)},
      {6, 150.0, 0.6 - 0.3 * (2 - 18.0)},
      {7, 150.0, 1.0},                              // 0.2 x 18 capped at 1
      {7, 163.0, 1.0},
      {7, 165.5, 0.5},
      {7, SHOW_END_TIME, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(scene_table[c.scene].post_mult(c.td), c.mult, 1e-9) << c.scene << " " << c.td;
  EXPECT_NEAR(scene_table[3].post_mult(72.0), 90.4873, 0.001);   // about 90 ...
  EXPECT_NEAR(scene_table[3].post_mult(THIRD_TREE_START), 207.4473, 0.001);  // ... to 210
}

}  // namespace
