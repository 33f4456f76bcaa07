// The rendering toolkit on real Mesa OpenGL: the empty texture, the view
// pair, and the deform program's modes checked pixel by pixel against the
// mode formulas evaluated on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx.h"
#include "gl_feedback.h"
#include "gl_window.h"

namespace {

bool gl_ready() {
  if (!open_gl_window()) return false;
  static bool built = false;
  if (!built) {
    BuildDeformProgram();
    built = true;
  }
  return true;
}

#define REQUIRE_GL() \
  if (!gl_ready()) GTEST_SKIP() << "no X display"

TEST(EmptyTexture, ZeroTexelsItsParametersAndLeftBound) {
  REQUIRE_GL();
  GLuint name = EmptyTexture(512);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), name);

  GLint width = 0, height = 0, format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 512);
  EXPECT_EQ(format, GL_RGBA);

  std::vector<uint8_t> texels(512 * 512 * 4, 0xAB);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t v) { return v == 0; }));

  const struct {
    GLenum param;
    GLint value;
  } params[] = {{GL_TEXTURE_WRAP_S, GL_CLAMP},
                {GL_TEXTURE_WRAP_T, GL_CLAMP},
                {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                {GL_TEXTURE_MIN_FILTER, GL_LINEAR}};
  for (const auto& p : params) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, p.param, &v);
    EXPECT_EQ(v, p.value) << std::hex << p.param;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Window coordinates of the two ends of a line from (0, 0) to (1024, 768),
// captured in feedback mode under ViewOrtho.
std::vector<float> ortho_line_in_window(int w, int h) {
  glViewport(0, 0, w, h);
  const auto lines = lines_of(feedback_primitives([] {
    ViewOrtho();
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(1024, 768);
    glEnd();
    ViewPerspective();
  }));
  if (lines.size() != 1) return {};
  const FeedbackVertex& a = lines[0].vertices[0];
  const FeedbackVertex& b = lines[0].vertices[1];
  return {a.x, a.y, b.x, b.y};
}

TEST(ViewOrtho, TopLeftOriginAndBottomRightCornerUnderBothViewports) {
  REQUIRE_GL();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (int size : {0, 1}) {
    int w = size ? 1024 : 512, h = size ? 768 : 512;
    std::vector<float> v = ortho_line_in_window(w, h);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0], 0, 1e-3) << w;  // (0, 0): left edge ...
    EXPECT_NEAR(v[1], h, 1e-3) << w;  // ... top row (window y grows upward)
    EXPECT_NEAR(v[2], w, 1e-3) << w;  // (1024, 768): right edge ...
    EXPECT_NEAR(v[3], 0, 1e-3) << w;  // ... bottom row
  }
  // And in pixels: a small square at the origin lights the top-left corner.
  glViewport(0, 0, 512, 512);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ViewOrtho();
  glColor3f(1, 1, 1);
  glRectf(0, 0, 8, 8);
  ViewPerspective();
  EXPECT_EQ(read_pixel(1, 510).r, 255);
  EXPECT_EQ(read_pixel(1, 1).r, 0);
  EXPECT_EQ(read_pixel(510, 510).r, 0);
}

TEST(ViewPerspective, RestoresBothMatricesAndModelviewMode) {
  REQUIRE_GL();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 2, -3, 4, 1, 9);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.25f, -3, 7);
  glRotatef(33, 1, 2, 3);
  GLfloat projection[16], modelview[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  GLint projection_depth = 0, modelview_depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection_depth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);

  ViewOrtho();
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLfloat inside[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, inside);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(inside[k], k % 5 == 0 ? 1.0f : 0.0f);
  glTranslatef(100, 200, 1);
  glScalef(3, 3, 3);
  ViewPerspective();

  GLfloat projection_after[16], modelview_after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection_after);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview_after);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(projection_after[k], projection[k]) << k;
    EXPECT_EQ(modelview_after[k], modelview[k]) << k;
  }
  GLint pd = 0, md = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &pd);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &md);
  EXPECT_EQ(pd, projection_depth);
  EXPECT_EQ(md, modelview_depth);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A texture that spells out its own coordinates: red grows with s, green
// with t, blue is a constant 200 to show the brightness.
GLuint coordinate_texture() {
  static GLuint name = 0;
  if (name) return name;
  std::vector<uint8_t> texels(512 * 512 * 3);
  for (int j = 0; j < 512; ++j)
    for (int i = 0; i < 512; ++i) {
      uint8_t* t = &texels[(j * 512 + i) * 3];
      t[0] = static_cast<uint8_t>(i / 2);
      t[1] = static_cast<uint8_t>(j / 2);
      t[2] = 200;
    }
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, 512, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  return name;
}

// The post pass's uniform protocol and full-screen quad, on a given texture.
std::vector<uint8_t> draw_deformed(GLuint tex, float mode, float multiplier) {
  glViewport(0, 0, 1024, 768);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgramObjectARB(programDeformObject);
  glUniform1iARB(sampler, 0);
  glUniform1fARB(shader, mode);
  glUniform1fARB(mult, multiplier);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  ViewOrtho();
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1024, 0);
  glTexCoord2f(1, 1);
  glVertex2f(1024, 768);
  glTexCoord2f(0, 1);
  glVertex2f(0, 768);
  glEnd();
  ViewPerspective();
  glUseProgramObjectARB(0);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  return read_pixels(0, 0, 1024, 768);
}

double smoothstep(double e0, double e1, double x) {
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}
double sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The mode table on the CPU: where texture coordinate (s, t) samples.
void deform(double mode, double m, double& s, double& t) {
  double nx = 2 * s - 1, ny = 2 * t - 1;
  double r = std::sqrt(nx * nx + ny * ny), phi = std::atan2(ny, nx);
  if (mode == 1) r = std::pow(r, 1 / 1.8) * 0.8;
  if (mode == 2) phi = phi + (1 - smoothstep(-0.8, 0.8, r)) * 4.0;
  if (mode == 3 && r > 0.5) r = 0.5;
  if (mode == 4) r = r * smoothstep(-0.1, 0.5, r);
  if (mode == 5) r = 2 * r - r * smoothstep(0.0, 4.7 * m, r);
  if (mode == 6) r = r * r / std::sqrt(2.0);
  if (mode == 7) {
    double* c[2] = {&nx, &ny};
    for (double* v : c) {
      double sg = sign(*v), a = std::fabs(*v);
      a = 0.5 * a + 0.5 * smoothstep(0.25, 0.5, a) * a;
      *v = sg * a;
    }
  }
  if (mode == 8) nx = std::fabs(nx), ny = std::fabs(ny);
  if (mode < 7) nx = r * std::cos(phi), ny = r * std::sin(phi);
  s = nx / 2 + 0.5;
  t = ny / 2 + 0.5;
}

struct ModeCheck {
  int compared = 0;
  int worst = 0;  // largest channel difference in bytes
  int min_red = 255, min_green = 255;
};

// Every fourth pixel of the screen against the formulas; pixels whose sample
// falls within two texels of the texture's edge (where the clamp blends in
// the border) or next to the centre (where phi is undefined) are left out.
ModeCheck check_mode(float mode, float multiplier) {
  std::vector<uint8_t> px = draw_deformed(coordinate_texture(), mode, multiplier);
  ModeCheck c;
  for (int y = 1; y < 768; y += 4)
    for (int x = 1; x < 1024; x += 4) {
      double s = (x + 0.5) / 1024, t = 1 - (y + 0.5) / 768;  // the quad's top-left is t = 0
      if (std::fabs(s - 0.5) < 0.01 && std::fabs(t - 0.5) < 0.01) continue;
      deform(mode, multiplier, s, t);
      if (s < 2.0 / 512 || s > 1 - 2.0 / 512 || t < 2.0 / 512 || t > 1 - 2.0 / 512) continue;
      double expect[3] = {(s * 512 - 0.5) / 2 - 0.25, (t * 512 - 0.5) / 2 - 0.25, 200};
      const uint8_t* got = &px[(y * 1024 + x) * 3];
      for (int k = 0; k < 3; ++k) {
        double e = std::clamp(expect[k] * multiplier, 0.0, 255.0);
        c.worst = std::max(c.worst, static_cast<int>(std::lround(std::fabs(got[k] - e))));
      }
      c.min_red = std::min<int>(c.min_red, got[0]);
      c.min_green = std::min<int>(c.min_green, got[1]);
      ++c.compared;
    }
  return c;
}

TEST(DeformProgram, EveryModeMatchesItsFormula) {
  REQUIRE_GL();
  const struct {
    float mode, mult;
  } cases[] = {{9, 1},   {8, 1},   {3, 1},   {5, 1},   {5, 0.5f}, {5, 0.25f}, {1, 1},
               {2, 1},   {4, 1},   {6, 1},   {7, 1},   {9, 0.5f}, {8, 0.7f}};
  for (const auto& k : cases) {
    ModeCheck c = check_mode(k.mode, k.mult);
    EXPECT_GT(c.compared, 1000) << "mode " << k.mode << " mult " << k.mult;
    EXPECT_LE(c.worst, 3) << "mode " << k.mode << " mult " << k.mult;
  }
}

TEST(DeformProgram, MirrorSamplesOnlyTheUpperQuarter) {
  REQUIRE_GL();
  ModeCheck c = check_mode(8, 1);
  // Both coordinates of every sample are at least 0.5: red and green >= 127.
  EXPECT_GE(c.min_red, 126);
  EXPECT_GE(c.min_green, 126);
  // Mirrored into four: the screen's corners all show the texture's corner
  // (a few pixels in, clear of the border that the clamp blends in).
  std::vector<uint8_t> px = draw_deformed(coordinate_texture(), 8, 1);
  for (int corner : {4 * 1024 + 4, 4 * 1024 + 1019, 763 * 1024 + 4, 763 * 1024 + 1019}) {
    EXPECT_GE(px[corner * 3], 248) << corner;
    EXPECT_GE(px[corner * 3 + 1], 248) << corner;
  }
}

TEST(DeformProgram, IdentityAndWrongModesAreTellable) {
  REQUIRE_GL();
  // The tolerance must fail a wrong mode: the identity's pixels against mode 8.
  std::vector<uint8_t> identity = draw_deformed(coordinate_texture(), 9, 1);
  std::vector<uint8_t> mirror = draw_deformed(coordinate_texture(), 8, 1);
  int differing = 0;
  for (size_t k = 0; k < identity.size(); ++k) differing += std::abs(identity[k] - mirror[k]) > 3;
  EXPECT_GT(differing, static_cast<int>(identity.size() / 4));
  // Mode 9 with mult 1: near the top-left of the screen texel (0, 0) ...
  EXPECT_LE(identity[(763 * 1024 + 4) * 3 + 0], 2);
  EXPECT_LE(identity[(763 * 1024 + 4) * 3 + 1], 2);
  // ... and near the bottom-right the opposite corner.
  EXPECT_GE(identity[(4 * 1024 + 1019) * 3 + 0], 252);
  EXPECT_GE(identity[(4 * 1024 + 1019) * 3 + 1], 252);
}

TEST(DeformProgram, DentDependsOnMultInExtentAndBrightness) {
  REQUIRE_GL();
  std::vector<uint8_t> full = draw_deformed(coordinate_texture(), 5, 1);
  std::vector<uint8_t> half = draw_deformed(coordinate_texture(), 5, 0.5f);
  // Brightness: the constant blue channel follows mult.
  EXPECT_NEAR(full[(384 * 1024 + 512) * 3 + 2], 200, 2);
  EXPECT_NEAR(half[(384 * 1024 + 512) * 3 + 2], 100, 2);
  // Extent: at n = (0.5, 0) the dent moves the sample out to r = 0.982 for
  // mult 1 but only to r = 0.940 for mult 0.5, seen in red once the
  // brightness is taken out.
  int x = 767, y = 384;
  double full_red = full[(y * 1024 + x) * 3] / 1.0, half_red = half[(y * 1024 + x) * 3] / 0.5;
  EXPECT_GT(full_red - half_red, 2.5);
}

TEST(DeformProgram, LightTunnelKeepsTheDiscAndSmearsItsRim) {
  REQUIRE_GL();
  std::vector<uint8_t> tunnel = draw_deformed(coordinate_texture(), 3, 1);
  std::vector<uint8_t> identity = draw_deformed(coordinate_texture(), 9, 1);
  // Inside the disc (n = (0.2, 0.2)) the picture is unchanged ...
  int inside = (460 * 1024 + 614) * 3;
  EXPECT_NEAR(tunnel[inside], identity[inside], 2);
  EXPECT_NEAR(tunnel[inside + 1], identity[inside + 1], 2);
  // ... and along a ray outward the rim colour repeats to the screen edge.
  int rim = (384 * 1024 + 769) * 3, edge = (384 * 1024 + 1020) * 3;
  EXPECT_NEAR(tunnel[edge], tunnel[rim], 2);
  EXPECT_NEAR(tunnel[edge], 0.75 * 256 - 0.5, 3);
}

// A shader object compiled from the given text, for its info log.
GLhandleARB compiled(const char* text) {
  GLhandleARB object = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  glShaderSourceARB(object, 1, &text, nullptr);
  glCompileShaderARB(object);
  return object;
}

std::string info_log(GLhandleARB object) {
  GLint length = 0;
  glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  if (length <= 1) return "";
  std::string log(length, '\0');
  GLsizei written = 0;
  glGetInfoLogARB(object, length, &written, &log[0]);
  log.resize(written);
  return log;
}

TEST(PrintInfoLog, EmptyLogPrintsNothing) {
  REQUIRE_GL();
  GLhandleARB ok = compiled("void main() { gl_FragColor = vec4(1.0); }\n");
  ASSERT_EQ(info_log(ok), "");
  testing::internal::CaptureStderr();
  PrintInfoLog(ok);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PrintInfoLog, LogTextUnchangedPlusOneNewlineEvenWithPercentSigns) {
  REQUIRE_GL();
  GLhandleARB bad = compiled("void main() { %s%n%d %x; }\n");
  std::string log = info_log(bad);
  ASSERT_NE(log.find('%'), std::string::npos) << log;
  testing::internal::CaptureStderr();
  PrintInfoLog(bad);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), log + "\n");
}

}  // namespace
