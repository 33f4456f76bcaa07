// The scene frame with empty content on real Mesa OpenGL: each scene's trail
// and post pass read back from the capture and from the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "frame_fixture.h"
#include "clocks.h"
#include "scenes.h"
#include "timeline.h"

namespace {

#define REQUIRE_GL() \
  if (!frame_gl_ready()) GTEST_SKIP() << "no X display"

// The scene's frame with its own steps taken out: only the frame parameters.
scene_frame_params empty(int scene) {
  scene_frame_params s = scene_table[scene];
  s.growth = nullptr;
  s.content = nullptr;
  return s;
}

void expect_rgb(Rgb got, const float want[3], const char* what, const char* scene) {
  EXPECT_NEAR(got.r, want[0] * 255, 3) << what << " red, " << scene;
  EXPECT_NEAR(got.g, want[1] * 255, 3) << what << " green, " << scene;
  EXPECT_NEAR(got.b, want[2] * 255, 3) << what << " blue, " << scene;
}

// The state every scene frame leaves behind.
void expect_end_of_frame_state(bool blend, const char* scene) {
  GLint mode = 0, bound = -1, program = -1;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  program = static_cast<GLint>(glGetHandleARB(GL_PROGRAM_OBJECT_ARB));
  EXPECT_EQ(mode, GL_MODELVIEW) << scene;
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << scene;
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << scene;
  EXPECT_EQ(bound, 0) << scene;
  EXPECT_EQ(program, 0) << scene;
  EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blend) << scene;
  GLfloat tc[4];
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);
  EXPECT_EQ(tc[0], 0.0f) << scene;
  EXPECT_EQ(tc[1], 1.0f) << scene;
  GLint pd = 0, md = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pd);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &md);
  EXPECT_EQ(pd, 1) << scene;
  EXPECT_EQ(md, 1) << scene;
}

TEST(SceneFrame, EachScenesTrailAndPostPassWithEmptyContent) {
  REQUIRE_GL();
  // The previous picture is a uniform colour C; the sync values are fixed.
  const struct {
    int scene;
    double td;
    float C[3];
    float trail[3];    // centre of the capture: tint x C (First tree: blended)
    float corner[3];   // top-left of the capture: outside the trail
    float screen[3];   // centre of the screen after the post pass
    bool blend_left;   // blending enabled at the end of the frame
  } cases[] = {
      // Intro: mult 1 + 0.2 x 0.5 = 1.1 added over black.
      {0, 0.6283185, {0.8f, 0.6f, 0.4f}, {0.32f, 0.24f, 0.16f}, {0.07f, 0.07f, 0.07f}, {0.352f, 0.264f, 0.176f}, true},
      // First tree: trail x alpha 0.95 over the sync-coloured ground; mult
      // 0.9 - 0.3 x fB(52) = 0.6497, added with itself as weight.
      {1, 52.0, {0.8f, 0.6f, 0.4f}, {0.76f, 0.57f, 0.38f}, {0.4f, 0.4f, 0.8f}, {0.3208f, 0.2406f, 0.1604f}, true},
      // Title: mult 1 over the reddish post clear.
      {2, 60.0, {0.8f, 0.6f, 0.4f}, {0.16f, 0.30f, 0.16f}, {0.07f, 0.07f, 0.07f}, {0.26f, 0.32f, 0.17f}, true},
      // Second and Third tree: saturating multipliers, unblended, so the red
      // that is 0 in the picture stays 0 over the white post clear.
      {3, 80.0, {0.0f, 0.6f, 0.4f}, {0.0f, 0.54f, 0.36f}, {1, 1, 1}, {0, 1, 1}, false},
      {4, 100.0, {0.0f, 0.6f, 0.4f}, {0.0f, 0.24f, 0.12f}, {0, 0, 0}, {0, 1, 1}, false},
      // Fourth tree: mult 0.9, unblended; its corner is the grey extra quad
      // through texture coordinate (0, 1), where the clamp gives C / 4.
      {5, 115.0, {0.8f, 0.6f, 0.4f}, {0.64f, 0.42f, 0.24f}, {0.1f, 0.075f, 0.05f}, {0.576f, 0.378f, 0.216f}, false},
      // Credits: mult 0.6 - 0.3 x (2 - 2.5) = 0.75, added with weight 0.75.
      {6, 165.5, {0.8f, 0.6f, 0.4f}, {0.72f, 0.06f, 0.04f}, {0.002f, 0.01f, 0.01f}, {0.505f, 0.04375f, 0.0225f}, true},
      // Finale: mult 0.2 x 2 = 0.4, unblended.
      {7, 166.0, {0.8f, 0.6f, 0.4f}, {0.64f, 0.54f, 0.2f}, {0, 0, 0}, {0.256f, 0.216f, 0.08f}, false},
  };
  for (const auto& c : cases) {
    const char* name = scene_table[c.scene].name;
    set_clocks(c.td, 0.5f, 0.5f, 0.25f, 0.0f);
    fill_texture(c.C[0], c.C[1], c.C[2]);
    glTexCoord2f(0, 1);  // as the previous frame's post pass leaves it
    scene_frame(empty(c.scene), static_cast<float>(scene_table[c.scene].start));
    std::vector<uint8_t> picture = captured_picture();
    expect_rgb(texel(picture, 256, 256), c.trail, "trail", name);
    expect_rgb(texel(picture, 0, 0), c.corner, "corner", name);
    expect_rgb(read_pixel(512, 384), c.screen, "screen", name);
    EXPECT_EQ(currentShader, scene_table[c.scene].shader_mode) << name;
    expect_end_of_frame_state(c.blend_left, name);
  }
}

TEST(SceneFrame, TrailIsUprightAndTheScreenMirrorsIt) {
  REQUIRE_GL();
  const float top[3] = {1, 0, 0}, bottom[3] = {0, 1, 0};
  set_clocks(0.6283185);  // Intro: jitter 0, mult 1
  fill_texture_halves(top, bottom);
  scene_frame(empty(0), 1.0f);
  std::vector<uint8_t> picture = captured_picture();
  // The capture keeps red on top: the trail quad draws the picture upright.
  EXPECT_NEAR(texel(picture, 256, 40).r, 102, 3);
  EXPECT_NEAR(texel(picture, 256, 470).g, 102, 3);
  // The screen shows it upside down: green on top.
  Rgb screen_top = read_pixel(512, 700), screen_bottom = read_pixel(512, 60);
  EXPECT_NEAR(screen_top.g, 102, 3);
  EXPECT_NEAR(screen_top.r, 0, 3);
  EXPECT_NEAR(screen_bottom.r, 102, 3);
  EXPECT_NEAR(screen_bottom.g, 0, 3);
}

TEST(SceneFrame, FourthTreeExtraQuadsShowAlongTheTrailMargins) {
  REQUIRE_GL();
  // td = pi: jitter 4 sin(pi / 2) = 4, so the trail starts at (5, 5) and the
  // extra quads show in the top and left margins. All three quads lean by the
  // tilt of 0.4 degrees about the top-left corner, so the top margin of the
  // blue ground widens to the right.
  set_clocks(M_PI);
  fill_texture(0.8f, 0.6f, 0.4f);
  glTexCoord2f(0, 1);
  scene_frame(empty(5), 110.0f);
  std::vector<uint8_t> picture = captured_picture();
  const float grey[3] = {0.1f, 0.075f, 0.05f};     // 0.5 x C / 4
  const float pale[3] = {0.18f, 0.15f, 0.1f};      // (0.9, 1, 1) x C / 4
  const float blue[3] = {0, 0, 1};                 // the ground, above the tilted quads
  expect_rgb(texel(picture, 0, 0), grey, "top-left quarter quad", "Fourth tree");
  expect_rgb(texel(picture, 0, 200), grey, "left margin, upper half", "Fourth tree");
  expect_rgb(texel(picture, 300, 3), pale, "top margin, middle", "Fourth tree");
  expect_rgb(texel(picture, 400, 4), pale, "top margin, right half", "Fourth tree");
  expect_rgb(texel(picture, 510, 0), blue, "top-right corner", "Fourth tree");
  write_picture_png("/tmp/velquanta-fourth-tree-frame.png");
}

TEST(Timeline, OutsideTheWindowsNothingIsDrawn) {
  REQUIRE_GL();
  glViewport(0, 0, 1024, 768);
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  for (float T : {-1.0f, -0.001f, SHOW_END_TIME, 170.0f}) {
    render_scenes(T);
    Rgb px = read_pixel(512, 384);
    EXPECT_NEAR(px.r, 51, 1) << T;
    EXPECT_NEAR(px.g, 102, 1) << T;
    EXPECT_NEAR(px.b, 153, 1) << T;
  }
  // Inside, the scene of the window is drawn: the Second tree's white ground
  // shows in the capture's corner at the float nearest the Third tree's start.
  set_clocks(80.0);
  render_scenes(static_cast<float>(THIRD_TREE_START));
  Rgb corner = texel(captured_picture(), 0, 0);
  EXPECT_EQ(corner.r, 255);
  EXPECT_EQ(corner.b, 255);
}

TEST(Timeline, RenderAdvancesTheFrameClockByTheFramesTicks) {
  REQUIRE_GL();
  set_clocks(0.0);
  samplePosition.store(0);
  float before = timedelta;
  // Frames of the Intro window; each takes a few milliseconds under llvmpipe.
  for (int k = 0; k < 20; ++k) render();
  EXPECT_GT(timedelta, before);
  EXPECT_LT(timedelta, before + 20.0f);
}

}  // namespace
