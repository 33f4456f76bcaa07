/*
 * Draws one frame in three passes that hand the picture on through the shared feedback texture.
 * The trail reads the last capture while the scene is drawn small, capture() then overwrites that
 * texture with the new picture, and the post pass stretches it to the full 1024x768. The order is
 * fixed, since each pass needs what the one before left in the framebuffer or the texture. The
 * frame clock is read once and passed down, while growth runs on the music time.
 */
#include "scene_frame.h"

#include <cmath>

#include "gfx.h"
#include "clocks.h"
#include "timeline.h"

float currentShader = 8.0f;

// Zero up to the fade's start, then one per second with no upper limit. At the Title's start it is
// 3, which takes the First tree's multiplier to 0.9 - 0.3 * 3 = 0; at the Second tree's start it
// is already about 20.63, so that multiplier begins near 89.6.
double fade_term_fB(double td) {
  return td > FIRST_TREE_FADE_START ? td + 3 - TITLE_START : 0.0;
}

// The four trail corners in order, with the jitter j added to both coordinates.
static void trail_corners(const scene_frame_params& scene, double j, double out[4][2]) {
  // A scene's own corners replace the inset rectangle entirely, so trail_inset has no effect here.
  if (scene.trail_corners) {
    for (int k = 0; k < 4; ++k) {
      out[k][0] = j + scene.trail_corners[k][0];
      out[k][1] = j + scene.trail_corners[k][1];
    }
    return;
  }
  // With an inset of 4 and no jitter the corners run from (4, 4) to (1020, 764); jitter moves the
  // quad without resizing it. The order must match texcoords in draw_trail_quad.
  double a = scene.trail_inset;
  const double x0 = j + a, y0 = j + a, x1 = j + 1024 - a, y1 = j + 768 - a;
  out[0][0] = x0, out[0][1] = y0;
  out[1][0] = x0, out[1][1] = y1;
  out[2][0] = x1, out[2][1] = y1;
  out[3][0] = x1, out[3][1] = y0;
}

// The previous frame's picture, shrunk by the inset, tilted and tinted. Its
// top-left corner takes t = 1, the top of the capture: the trail is upright.
static void draw_trail_quad(const scene_frame_params& scene, double td) {
  static const float texcoords[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  double corners[4][2];
  trail_corners(scene, scene.trail_jitter(td), corners);
  // Turns about the coordinate origin, not the picture's centre, and has to come before glBegin,
  // where matrix calls are not allowed.
  glRotatef(static_cast<float>(scene.trail_tilt * cos(td * 0.002)), 0, 0, 1);
  glBegin(GL_QUADS);
  // The tint is set after this call because the extra quads may leave a colour of their own.
  if (scene.extra_quads) scene.extra_quads();
  glColor4f(scene.trail_tint.r, scene.trail_tint.g, scene.trail_tint.b, scene.trail_tint.a);
  for (int k = 0; k < 4; ++k) {
    glTexCoord2f(texcoords[k][0], texcoords[k][1]);
    glVertex2f(static_cast<float>(corners[k][0]), static_cast<float>(corners[k][1]));
  }
  glEnd();
}

static void scene_pass(const scene_frame_params& scene, double td) {
  glViewport(0, 0, 512, 512);
  rgba clear = scene.scene_clear();
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  if (scene.scene_blend) {
    // Where the clear left a destination alpha of 1, the second factor is 0: the trail, scaled by
    // its alpha, replaces the clear colour instead of mixing with it.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
  glEnable(GL_TEXTURE_2D);
  // With the depth test off the trail writes no depth either, so it cannot hide the content drawn
  // after it.
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, texture);
  ViewOrtho();
  draw_trail_quad(scene, td);
  ViewPerspective();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (scene.content) scene.content();
}

static void capture() {
  glBindTexture(GL_TEXTURE_2D, texture);
  // The size matches the scene pass viewport, and the copy must be taken before the post pass
  // clears and redraws the same framebuffer.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 512, 512, 0);
}

// The capture full screen through the deform program. Its top-left corner
// takes t = 0, the bottom of the capture: the screen shows it mirrored.
static void post_pass(const scene_frame_params& scene, double td) {
  glViewport(0, 0, 1024, 768);
  // The uniforms below go to the program in use, so it has to be bound first.
  glUseProgramObjectARB(programDeformObject);
  currentShader = scene.shader_mode;
  glUniform1iARB(sampler, 0);
  glUniform1fARB(shader, currentShader);
  glUniform1fARB(mult, static_cast<float>(scene.post_mult(td)));
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  // The scene pass switched blending off before the content, so nothing is disabled here; the next
  // scene pass sets it again either way.
  if (scene.post_blend) glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, texture);
  ViewOrtho();
  glClearColor(scene.post_clear.r, scene.post_clear.g, scene.post_clear.b, scene.post_clear.a);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1024, 0);
  glTexCoord2f(1, 1);
  glVertex2f(1024, 768);
  // This has to stay the last texture coordinate set, because the Fourth tree's extra quads
  // inherit it in the next frame.
  glTexCoord2f(0, 1);
  glVertex2f(0, 768);
  glEnd();
  ViewPerspective();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgramObjectARB(0);
}

void scene_frame(const scene_frame_params& scene, float T) {
  const double td = timedelta;
  if (scene.growth) scene.growth(T);
  scene_pass(scene, td);
  capture();
  post_pass(scene, td);
}
