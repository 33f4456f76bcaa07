// The eight scenes' contents on real Mesa OpenGL: growth of the figures,
// what the picture scenes draw (counted and coloured by GL feedback), and
// whole frames read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "art.h"
#include "frame_fixture.h"
#include "lsystem.h"
#include "clocks.h"
#include "scene_content.h"
#include "scenes.h"
#include "timeline.h"
#include "turtle.h"

namespace {

#define REQUIRE_GL() \
  if (!frame_gl_ready()) GTEST_SKIP() << "no X display"

// The scene's own drawing alone, with the state the scene pass leaves for it.
void content_state() {
  glViewport(0, 0, 512, 512);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glClear(GL_DEPTH_BUFFER_BIT);
}

// One scene's per-frame steps outside the passes: growth, then content.
void scene_steps(int scene, float T) {
  content_state();
  if (scene_table[scene].growth) scene_table[scene].growth(T);
  scene_table[scene].content();
}

TEST(Growth, LastframeByScene) {
  REQUIRE_GL();
  const struct {
    int scene;
    float T;
    double td;
    int32_t before, after;
    const char* why;
  } cases[] = {
      {1, 20.0f, 18.0, 0, 0, "First tree: td below its start truncates to 0"},
      {1, 20.0f, 20.0, 0, 39, "First tree: (20 - its start) x 20, for the next frame"},
      {1, 50.0f, 54.0, 5, 719, "First tree: below slot 0's clamp"},
      {3, 72.0f, 73.0, 500, 0, "Second tree: cleared before its figure's start"},
      {3, 72.0f, static_cast<float>(SECOND_TREE_FIGURE_START), 500, 0,
       "Second tree: the float nearest its figure's start lies below it"},
      {3, 72.0f, 73.9, 0, 784, "Second tree: trunc(...) + 700 the frame after"},
      {3, 90.0f, 80.0, 999, 1028, "Second tree: recomputed every frame"},
      {3, 99.0f, 99.0, 5, 1788, "Second tree: still below the clamp at the end"},
      {4, static_cast<float>(THIRD_TREE_START), 100.0, 77, 0, "Third tree: the float nearest its start lies below it"},
      {4, static_cast<float>(THIRD_TREE_START + 0.99 / 150), 100.0, 77, 0, "Third tree: T - start just below 1/150"},
      {4, static_cast<float>(THIRD_TREE_START + 1.01 / 150), 100.0, 77, 1, "Third tree: just above 1/150"},
      {4, static_cast<float>(THIRD_TREE_START + 0.8), 100.0, 0, 119,
       "Third tree: 0.8 s in, 0.8 x 150 falls just short of 120"},
      {4, 108.6f, 108.0, 0, 1409, "Third tree: below slot 1's 11120"},
      {5, static_cast<float>(FOURTH_TREE_START), 110.0, 9, 0, "Fourth tree: at its start"},
      {5, 120.6f, 120.0, 0, 7159, "Fourth tree: just before the clamp"},
      {5, static_cast<float>(FOURTH_TREE_START + 7163.0 / 600), 121.0, 0, 7162,
       "Fourth tree: 7162 symbols from 7163 / 600 after its start"},
      {5, 126.9f, 126.0, 0, 7162, "Fourth tree: clamped to the end of the scene"},
      {7, FINALE_START, 150.0, 3, 0, "Finale: 0 at its start"},
      {7, FINALE_START + 1, 151.0, 3, 50, "Finale: 50 a second later"},
      {7, FINALE_START + 10, 160.0, 3, 500, "Finale: 500 ten seconds later"},
      {7, static_cast<float>(MUSIC_PAUSE_TIME), 166.0, 3, 744, "Finale: frozen with the music at the pause"},
  };
  for (const auto& c : cases) {
    set_clocks(c.td);
    lastframe = c.before;
    scene_steps(c.scene, c.T);
    EXPECT_EQ(lastframe, c.after) << c.why;
  }
}

// The scene's content under feedback, after its growth for music time T.
Feedback content_feedback(int scene, float T) {
  static int current;
  static float current_T;
  current = scene;
  current_T = T;
  content_state();
  return feedback_of([] { scene_steps(current, current_T); });
}

// A tree scene that grows after its run draws, in its first frame, the count
// left from before (0 here) and the new count only in the frame after.
TEST(Growth, TreeCountsAreDrawnTheFrameAfter) {
  REQUIRE_GL();
  const struct {
    int scene;
    float T;
    double td;
    int32_t count;  // computed in the first frame
    int min_next;   // primitives drawn at least in the next frame
    const char* why;
  } cases[] = {
      // One filled polygon, which feedback reports cut into triangles.
      {1, 20.0f, 20.0, 39, 1, "First tree: the 0 left by the Intro, then triangles"},
      {3, 72.0f, 73.9, 784, 101, "Second tree: nothing past its figure's start, then at least 780 symbols"},
  };
  auto drawn = [](int scene, const Feedback& f) { return scene == 1 ? f.triangles : f.lines; };
  for (const auto& c : cases) {
    set_clocks(c.td, 0, 0, 0, 0);
    lastframe = 0;
    EXPECT_EQ(drawn(c.scene, content_feedback(c.scene, c.T)), 0) << c.why;
    EXPECT_EQ(lastframe, c.count) << c.why;
    EXPECT_GE(drawn(c.scene, content_feedback(c.scene, c.T)), c.min_next) << c.why;
  }
}

TEST(PictureScenes, DrawCountsAtTheExampleTimes) {
  REQUIRE_GL();
  const struct {
    int scene;
    double td;
    float T;
    int triangles;
    const char* why;
  } cases[] = {
      {0, 2.9, 1.0f, 0, "Intro: nothing before td 3"},
      {0, 3.1, 3.0f, 15, "Intro: n = 5, three triangles each"},
      {0, 14.0, 13.0f, ART_INTRO_DRAWN, "Intro: the whole emblem"},
      {2, 57.0, 60.0f, 0, "Title: nothing up to three seconds after its start"},
      {2, 60.0, 60.0f, 297, "Title: n = trunc(2.834256 x 35) = 99, three triangles each"},
      {6, 127.95, 130.0f, 0, "Credits: none before the first slot"},
      {6, 128.0, 130.0f, 11, "Credits: (128 - the first card's start) x 300 = 11.875"},
      {6, CREDITS_FIRST_CARD + 0.005, 130.0f, 3, "Credits: n of 1 or 2 draws three"},
      {6, CREDITS_FIRST_CARD + CREDITS_CARD_SECONDS + 0.005, 130.0f, 3, "Credits, second card: three"},
      {6, CREDITS_FIRST_CARD + 2 * CREDITS_CARD_SECONDS + 0.005, 140.0f, 3, "Credits, third card: three"},
      {6, CREDITS_FIRST_CARD + 3 * CREDITS_CARD_SECONDS + 0.005, 145.0f, 3, "Credits, fourth card: three"},
      {6, CREDITS_FIRST_CARD + 4 * CREDITS_CARD_SECONDS + 0.01, 149.0f, 0, "Credits: none after the last slot"},
      {7, 150.5, 150.0f, 66, "Finale: n = 22, 66 triangles of the logo"},
      {7, 154.0, 150.0f, ART_LOGO_DRAWN, "Finale: the whole logo"},
  };
  for (const auto& c : cases) {
    set_clocks(c.td, 0, 0, 0, 0);
    Feedback f = content_feedback(c.scene, c.T);
    EXPECT_EQ(f.triangles, c.triangles) << c.why;
  }
}

TEST(PictureScenes, ColoursOfTheIntroAndTheCreditsCard) {
  REQUIRE_GL();
  const struct {
    int scene;
    double td;
    float melodia;
    float rgb[3];
    const char* why;
  } cases[] = {
      {0, INTRO_FADE_START, 0, {0.9f, 0.91f, 0.9f}, "Intro before the fade"},
      {0, INTRO_FADE_START + 0.5, 0, {0.4f, 0.41f, 0.4f}, "Intro half a second into the fade"},
      {0, 16.0, 0, {0, 0, 0}, "Intro: clamped to black from 0.9 s into the fade"},
      {6, 41 * M_PI, 0, {0.06f, 0.42f, 0.12f}, "Credits card, melodia 0 and sin(td) 0"},
      {6, 42.5 * M_PI, 1, {0.2f, 1.0f, 0.4f}, "Credits card, melodia 1 and sin(td) 1: green clamped"},
  };
  for (const auto& c : cases) {
    set_clocks(c.td, 0, 0, 0, c.melodia);
    Feedback f = content_feedback(c.scene, 140.0f);
    ASSERT_EQ(f.first_color.size(), 4u) << c.why;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.first_color[k], c.rgb[k], 2e-5) << c.why << " channel " << k;
    EXPECT_EQ(f.first_color[3], 1.0f) << c.why;
  }
}

// A few whole frames of one scene at a fixed clock, the last one left in
// the capture and on the screen.
void frames(int scene, float T, double td, int count) {
  for (int k = 0; k < count; ++k) {
    set_clocks(td, 0, 0, 0, 0);
    render_scenes(T);
  }
  (void)scene;
}

TEST(Frames, FourthTreePointGridOnBlueGround) {
  REQUIRE_GL();
  fill_texture(0, 0, 0);
  frames(5, 110.0f, 115.0, 3);
  std::vector<uint8_t> picture = captured_picture();
  write_picture_png("/tmp/velquanta-fourth-tree-content.png");
  // Point (c, r) = (5, 5) sits at (0.1, 0.1): pixel (281, 281) from the bottom.
  // Colour (0.15 cos(57.5), 0.15 sin(5.75) -> 0, 0.1) = (0.0872, 0, 0.1).
  Rgb point = texel(picture, 282, 511 - 282);
  EXPECT_NEAR(point.r, 0.0872 * 255, 3);
  EXPECT_NEAR(point.g, 0, 3);
  EXPECT_NEAR(point.b, 0.1 * 255, 3);
  // Row 0 and column 0 repeat the last accepted size; row 0 of the grid is
  // still drawn (at (-0.9, -0.9 + 0.2 r)).
  Rgb row0 = texel(picture, 26 + 51 * 3, 511 - 26);
  EXPECT_NEAR(row0.b, 0.1 * 255, 3);
  // The blue ground shows above the tilted quads at the top-right.
  Rgb corner = texel(picture, 510, 0);
  EXPECT_EQ(corner.b, 255);
  EXPECT_EQ(corner.r, 0);
}

TEST(Frames, CreditsNetOverTheRedTrail) {
  REQUIRE_GL();
  glLineWidth(0.1f);  // as the Fourth tree scene leaves it
  fill_texture(1, 1, 1);
  set_clocks(149.0, 0, 0, 0, 0);
  glTexCoord2f(0, 1);
  render_scenes(140.0f);  // no card at td 149: the net alone over the trail
  std::vector<uint8_t> picture = captured_picture();
  write_picture_png("/tmp/velquanta-credits-net.png");
  // The trail is (0.9, 0.1, 0.1) red; the net darkens it along its lines in
  // the middle of the pass but not in the far corners.
  auto darkened = [&](int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += texel(picture, x, y).r < 200;
    return n;
  };
  EXPECT_GT(darkened(156, 156, 200, 200), 400);
  EXPECT_EQ(darkened(4, 4, 12, 12), 0);
  EXPECT_NEAR(texel(picture, 8, 8).r, 0.9 * 255, 3);
}

double mean_brightness() {
  std::vector<uint8_t> px = read_pixels(0, 0, 1024, 768);
  double sum = 0;
  for (uint8_t v : px) sum += v;
  return sum / px.size();
}

TEST(Frames, FinaleFadesToBlackOverTheLastFiveSeconds) {
  REQUIRE_GL();
  fill_texture(0, 0, 0);
  double previous = 1e9;
  for (double td : {160.0, 163.0, 165.0, 166.5, 167.9}) {
    frames(7, 164.9f, td, 4);
    double b = mean_brightness();
    if (td <= 163.0) {
      EXPECT_GT(b, 5.0) << td;  // the logo and the figure in full
    } else {
      EXPECT_LT(b, previous) << td;
    }
    previous = b;
  }
  EXPECT_LT(previous, 0.5);
}

}  // namespace
