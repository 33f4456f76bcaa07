// The progressive renderers against real OpenGL: how many triangles each call
// draws (counted in feedback mode), which ones, and the chain of rotations it
// leaves on the model-view matrix.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cmath>
#include <vector>

#include <SDL/SDL.h>

#include "art.h"
#include "gl_feedback.h"
#include "gl_window.h"

namespace {

using Renderer = void (*)(const float*, int, int, float);

struct Drawn {
  std::vector<std::vector<float>> polygons;  // window x, y pairs
};

// Runs draw in feedback mode and returns the polygons it produced.
template <typename F>
Drawn feedback(F draw) {
  Drawn d;
  for (const FeedbackPrimitive& prim : feedback_primitives(draw)) {
    if (prim.token != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << prim.token;
      break;
    }
    std::vector<float> xy;
    for (const FeedbackVertex& v : prim.vertices) xy.insert(xy.end(), {v.x, v.y});
    d.polygons.push_back(xy);
  }
  return d;
}

std::vector<float> modelview() {
  std::vector<float> m(16);
  glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
  return m;
}

// A column-major 4x4 product a x b, in double.
void multiply(double* a, const double* b) {
  double r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  for (int i = 0; i < 16; ++i) a[i] = r[i];
}

// The matrix glRotatef(angle, x, y, z) multiplies on.
void rotation(double deg, double x, double y, double z, double* m) {
  const double len = std::sqrt(x * x + y * y + z * z);
  x /= len;
  y /= len;
  z /= len;
  const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
  const double r[16] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                        t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                        t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                        0,                 0,                 0,                 1};
  for (int i = 0; i < 16; ++i) m[i] = r[i];
}

// An X server that resets when its last client leaves refuses connections
// for a moment; the video subsystem is brought up with a few tries before the
// shared window opens on it.
bool open_window_patiently() {
  if (getenv("DISPLAY"))
    for (int attempt = 0; attempt < 20 && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0; ++attempt) SDL_Delay(100);
  return open_gl_window();
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open_window_patiently());
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
  }
  void TearDown() override { glLoadIdentity(); }
};

struct RendererCase {
  const char* name;
  Renderer render;
  const float* data;
  int size;
};
const RendererCase renderers[] = {
    {"render_vectors", render_vectors, art_intro, ART_INTRO_TRIANGLES},
    {"render_vectors3", render_vectors3, art_credits, ART_CREDITS_TRIANGLES},
    {"render_vectors4", render_vectors4, art_portrait3, ART_PORTRAIT3_TRIANGLES},
};

TEST_F(Render, CountOfZeroOrLessDrawsNothingAndKeepsTheMatrix) {
  for (const RendererCase& r : renderers)
    for (int count : {0, -1, -3, INT_MIN}) {
      glLoadIdentity();
      glTranslatef(0.1f, -0.2f, 0.3f);
      glRotatef(17, 0, 1, 0);
      const std::vector<float> before = modelview();
      const Drawn d = feedback([&] { r.render(r.data, r.size, count, 2.5f); });
      EXPECT_TRUE(d.polygons.empty()) << r.name << " count " << count;
      EXPECT_EQ(modelview(), before) << r.name << " count " << count;
    }
}

TEST_F(Render, SmallCountsDrawAtLeastThreeTriangles) {
  struct Case {
    Renderer render;
    const float* data;
    int size, count, expected;
  };
  const Case cases[] = {
      {render_vectors, art_logo, ART_LOGO_DRAWN, 1, 3},
      {render_vectors, art_logo, ART_LOGO_DRAWN, 2, 6},
      {render_vectors3, art_portrait1, ART_PORTRAIT1_TRIANGLES, 1, 3},
      {render_vectors3, art_portrait1, ART_PORTRAIT1_TRIANGLES, 2, 3},
      {render_vectors3, art_portrait1, ART_PORTRAIT1_TRIANGLES, 4, 4},
      {render_vectors4, art_portrait3, ART_PORTRAIT3_TRIANGLES, 1, 3},
      {render_vectors4, art_portrait3, ART_PORTRAIT3_TRIANGLES, 2, 3},
      {render_vectors4, art_portrait3, ART_PORTRAIT3_TRIANGLES, 5, 5},
  };
  for (const Case& c : cases) {
    glLoadIdentity();
    const Drawn d = feedback([&] { c.render(c.data, c.size, c.count, 0.0f); });
    EXPECT_EQ(d.polygons.size(), static_cast<size_t>(c.expected)) << "count " << c.count;
  }
}

TEST_F(Render, CountPastTheListDrawsExactlySize) {
  for (const RendererCase& r : renderers)
    for (int count : {r.size, r.size + 1, 100000, INT_MAX}) {
      glLoadIdentity();
      const Drawn d = feedback([&] { r.render(r.data, r.size, count, 0.0f); });
      EXPECT_EQ(d.polygons.size(), static_cast<size_t>(r.size)) << r.name << " count " << count;
    }
  // The logo's caller passes one short of what it stores: its zero triangle
  // is never reached.
  glLoadIdentity();
  EXPECT_EQ(feedback([] { render_vectors(art_logo, ART_LOGO_DRAWN, 1000, 0.0f); }).polygons.size(),
            static_cast<size_t>(ART_LOGO_DRAWN));
}

// At time 0 every angle is 0: the first k triangles appear exactly where the
// list puts them, in order, and the matrix is still the identity.
TEST_F(Render, TimeZeroDrawsTheListUnrotated) {
  struct Case {
    Renderer render;
    const float* data;
    int size, count, drawn, per;
  };
  const Case cases[] = {
      {render_vectors, art_title, ART_TITLE_TRIANGLES, 7, 21, 6},
      {render_vectors3, art_portrait2, ART_PORTRAIT2_TRIANGLES, 40, 40, 6},
      {render_vectors4, art_portrait3, ART_PORTRAIT3_TRIANGLES, 25, 25, 9},
  };
  for (const Case& c : cases) {
    glLoadIdentity();
    const Drawn d = feedback([&] { c.render(c.data, c.size, c.count, 0.0f); });
    ASSERT_EQ(d.polygons.size(), static_cast<size_t>(c.drawn));
    for (int t = 0; t < c.drawn; ++t) {
      ASSERT_EQ(d.polygons[t].size(), 6u) << t;
      for (int v = 0; v < 3; ++v) {
        const float* p = c.data + t * c.per + v * (c.per / 3);
        EXPECT_NEAR(d.polygons[t][2 * v], (p[0] + 1.0) * 512.0, 1e-3) << t;
        EXPECT_NEAR(d.polygons[t][2 * v + 1], (p[1] + 1.0) * 384.0, 1e-3) << t;
      }
    }
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(modelview(), identity);
  }
}

// After m triangles the matrix is the start matrix times the m rotations,
// the first of them by 0 degrees.
TEST_F(Render, LeavesTheProductOfItsRotations) {
  struct Case {
    const char* name;
    Renderer render;
    const float* data;
    int size, count;
    float time;
  };
  const Case cases[] = {
      {"render_vectors", render_vectors, art_intro, ART_INTRO_TRIANGLES, 5, 1.3f},
      {"render_vectors", render_vectors, art_logo, ART_LOGO_DRAWN, 200, 151.25f},
      {"render_vectors3", render_vectors3, art_credits, ART_CREDITS_TRIANGLES, 7, 2.1f},
      {"render_vectors3", render_vectors3, art_portrait2, ART_PORTRAIT2_TRIANGLES, 2, 0.37f},
      {"render_vectors4", render_vectors4, art_portrait3, ART_PORTRAIT3_TRIANGLES, 30, 143.5f},
  };
  for (const Case& c : cases) {
    const bool tripled = c.render == render_vectors;
    int m = tripled ? 3 * c.count : c.count;
    if (m <= 3) m = 3;
    if (m >= c.size) m = c.size;
    glLoadIdentity();
    glTranslatef(0.05f, 0.0f, 0.0f);
    double expect[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.05f, 0, 0, 1};
    for (int j = 0; j < m; ++j) {
      const double arg = tripled ? j * static_cast<double>(c.time) : 0.2 * j * static_cast<double>(c.time) * m;
      const float angle = static_cast<float>(0.55 * std::sin(arg));
      if (j == 0) {
        EXPECT_EQ(angle, 0.0f);
      }
      double r[16];
      if (tripled)
        rotation(angle, 0, 0, 1, r);
      else
        rotation(angle, 1, 0, 1, r);
      multiply(expect, r);
    }
    const Drawn d = feedback([&] { c.render(c.data, c.size, c.count, c.time); });
    EXPECT_EQ(d.polygons.size(), static_cast<size_t>(m)) << c.name;
    const std::vector<float> got = modelview();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], expect[i], 2e-4) << c.name << " count " << c.count << " [" << i << "]";
  }
}

// The spatial layout's z values are skipped: any z gives the same drawing.
TEST_F(Render, SpatialDepthChangesNothing) {
  std::vector<float> deep(art_portrait3, art_portrait3 + ART_PORTRAIT3_TRIANGLES * 9 + 1);
  for (int v = 0; v < ART_PORTRAIT3_TRIANGLES * 3; ++v) deep[v * 3 + 2] = (v % 7 - 3) * 0.3f;
  for (float time : {0.0f, 144.25f}) {
    glLoadIdentity();
    const Drawn plain = feedback([&] { render_vectors4(art_portrait3, ART_PORTRAIT3_TRIANGLES, ART_PORTRAIT3_TRIANGLES, time); });
    const std::vector<float> after_plain = modelview();
    glLoadIdentity();
    const Drawn moved = feedback([&] { render_vectors4(deep.data(), ART_PORTRAIT3_TRIANGLES, ART_PORTRAIT3_TRIANGLES, time); });
    EXPECT_EQ(plain.polygons, moved.polygons) << "time " << time;
    EXPECT_EQ(modelview(), after_plain);
  }
}

// The swaying renderers turn about (1, 0, 1) and the plain one about z: a
// point on the z axis stays put under render_vectors, not under the others.
TEST_F(Render, RotationAxes) {
  glLoadIdentity();
  render_vectors(art_intro, ART_INTRO_TRIANGLES, 10, 1.0f);
  std::vector<float> m = modelview();
  EXPECT_NEAR(m[10], 1.0f, 1e-6);  // z maps to z
  EXPECT_NEAR(m[2], 0.0f, 1e-6);
  glLoadIdentity();
  render_vectors3(art_credits, ART_CREDITS_TRIANGLES, 10, 1.0f);
  m = modelview();
  EXPECT_GT(std::fabs(m[2]) + std::fabs(m[6]), 1e-4);  // x and y pick up z
}

}  // namespace
