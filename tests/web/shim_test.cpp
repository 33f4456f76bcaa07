// The GL shim's current-value rules: desktop GL keeps a current colour and
// texture coordinate that every vertex copies, whether they were set before
// the primitive, once inside it, or several times without a vertex between.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vertex_assembly.h"

namespace {

struct expected_vertex {
  float x;
  float r, g, b, a;
  float s, t;
};

struct shim_case {
  const char* test_name;  // short and stable: the case's name in the test list
  const char* name;
  std::function<void(shim_state&)> calls;
  unsigned mode;
  std::vector<expected_vertex> vertices;
};

// The test list names a case by what it shows, not by its bytes.
void PrintTo(const shim_case& c, std::ostream* out) {
  *out << c.name;
}

void tri(shim_state& s, float x0) {
  shim_vertex_at(s, x0, 0, 0);
  shim_vertex_at(s, x0 + 1, 0, 0);
  shim_vertex_at(s, x0 + 2, 0, 0);
}

const shim_case kCases[] = {
    {"ColourBeforeThePrimitive", "colour set before the primitive",
     [](shim_state& s) {
       shim_color(s, 0.5f, 0.25f, 0.125f, 1);
       shim_begin(s, SHIM_TRIANGLES);
       tri(s, 0);
     },
     SHIM_TRIANGLES,
     {{0, 0.5f, 0.25f, 0.125f, 1, 0, 0}, {1, 0.5f, 0.25f, 0.125f, 1, 0, 0}, {2, 0.5f, 0.25f, 0.125f, 1, 0, 0}}},
    {"ColourOnceInsideThePrimitive", "colour set once inside the primitive, before its vertices",
     [](shim_state& s) {
       shim_begin(s, SHIM_LINES);
       shim_color(s, 0, 1, 0, 0.5f);
       shim_vertex_at(s, 0, 0, 0);
       shim_vertex_at(s, 1, 0, 0);
       shim_vertex_at(s, 2, 0, 0);
       shim_vertex_at(s, 3, 0, 0);
     },
     SHIM_LINES,
     {{0, 0, 1, 0, 0.5f, 0, 0}, {1, 0, 1, 0, 0.5f, 0, 0}, {2, 0, 1, 0, 0.5f, 0, 0}, {3, 0, 1, 0, 0.5f, 0, 0}}},
    {"LastColourBeforeAVertexCounts", "colour per symbol, some without a vertex: the last one before a vertex counts",
     [](shim_state& s) {
       shim_begin(s, SHIM_LINES);
       shim_color(s, 1, 0, 0, 1);
       shim_vertex_at(s, 0, 0, 0);
       shim_color(s, 0, 1, 0, 1);  // a turn: no vertex
       shim_color(s, 0, 0, 1, 1);
       shim_vertex_at(s, 1, 0, 0);
       shim_color(s, 1, 1, 1, 1);  // the last symbol draws nothing
     },
     SHIM_LINES,
     {{0, 1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 1, 0, 0}}},
    {"TexcoordPerVertexAndCarriedOver", "texture coordinate per vertex, and carried over from before the primitive",
     [](shim_state& s) {
       shim_texcoord(s, 0, 1);
       shim_begin(s, SHIM_TRIANGLES);
       shim_vertex_at(s, 0, 0, 0);
       shim_texcoord(s, 1, 0);
       shim_vertex_at(s, 1, 0, 0);
       shim_vertex_at(s, 2, 0, 0);
     },
     SHIM_TRIANGLES,
     {{0, 1, 1, 1, 1, 0, 1}, {1, 1, 1, 1, 1, 1, 0}, {2, 1, 1, 1, 1, 1, 0}}},
    {"EmptyPrimitive", "empty primitive", [](shim_state& s) { shim_begin(s, SHIM_POLYGON); }, SHIM_TRIANGLE_FAN, {}},
    {"IncompleteTriangleDropped", "vertices that complete no triangle are dropped",
     [](shim_state& s) {
       shim_begin(s, SHIM_TRIANGLES);
       tri(s, 0);
       shim_vertex_at(s, 9, 0, 0);
       shim_vertex_at(s, 9, 0, 0);
     },
     SHIM_TRIANGLES,
     {{0, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0, 0}, {2, 1, 1, 1, 1, 0, 0}}},
    {"QuadBecomesTwoTriangles", "a quad becomes two triangles, 0 1 2 and 0 2 3",
     [](shim_state& s) {
       shim_begin(s, SHIM_QUADS);
       for (int i = 0; i < 4; ++i) shim_vertex_at(s, static_cast<float>(i), 0, 0);
     },
     SHIM_TRIANGLES,
     {{0, 1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0, 0}, {2, 1, 1, 1, 1, 0, 0},
      {0, 1, 1, 1, 1, 0, 0}, {2, 1, 1, 1, 1, 0, 0}, {3, 1, 1, 1, 1, 0, 0}}},
    {"PolygonBecomesAFanColoursClamped", "a polygon becomes a triangle fan, colours clamped to [0, 1]",
     [](shim_state& s) {
       shim_begin(s, SHIM_POLYGON);
       shim_color(s, 1.4f, -0.2f, 0.5f, 2);
       tri(s, 0);
     },
     SHIM_TRIANGLE_FAN,
     {{0, 1, 0, 0.5f, 1, 0, 0}, {1, 1, 0, 0.5f, 1, 0, 0}, {2, 1, 0, 0.5f, 1, 0, 0}}},
};

class ShimCase : public ::testing::TestWithParam<shim_case> {};

TEST_P(ShimCase, HandsOnCompleteVertices) {
  // A fresh state on the heap for each case: it is too large for a stack.
  const auto state = std::make_unique<shim_state>();
  const shim_case& c = GetParam();
  c.calls(*state);
  const shim_primitive p = shim_end(*state);
  ASSERT_EQ(p.count, static_cast<int>(c.vertices.size()));
  if (p.count > 0) {
    EXPECT_EQ(p.mode, c.mode);
  }
  for (int i = 0; i < p.count; ++i) {
    const shim_vertex& v = state->vertices[i];
    const expected_vertex& e = c.vertices[i];
    EXPECT_EQ(v.x, e.x) << "vertex " << i;
    EXPECT_EQ(v.r, e.r) << "vertex " << i;
    EXPECT_EQ(v.g, e.g) << "vertex " << i;
    EXPECT_EQ(v.b, e.b) << "vertex " << i;
    EXPECT_EQ(v.a, e.a) << "vertex " << i;
    EXPECT_EQ(v.s, e.s) << "vertex " << i;
    EXPECT_EQ(v.t, e.t) << "vertex " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(CurrentValues, ShimCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<shim_case>& info) {
                           return std::string(info.param.test_name);
                         });

// The batching rules: consecutive primitives become one triangle list, each
// through its own matrix, every vertex keeping its colour and texture
// coordinate; what cannot join is refused, and the caller draws the batch.
struct batch_vertex {
  float x, y;
  float r, s;
};

struct batch_case {
  const char* test_name;
  const char* name;
  // Makes primitives and offers them to the batch; what each offer returned.
  std::function<std::vector<bool>(shim_state&, shim_batch&)> calls;
  std::vector<bool> joined;
  std::vector<batch_vertex> vertices;
};

void PrintTo(const batch_case& c, std::ostream* out) {
  *out << c.name;
}

// A primitive of `n` vertices at x = x0, x0 + 1, ..., y = 10 x, in colour
// red = r and texture coordinate s = r, offered to the batch.
bool offer(shim_state& s, shim_batch& b, unsigned mode, int n, float x0, float r, const float* matrix = nullptr,
           shim_space space = SHIM_EYE_SPACE) {
  shim_begin(s, mode);
  shim_color(s, r, 0, 0, 1);
  shim_texcoord(s, r, 0);
  for (int i = 0; i < n; ++i) shim_vertex_at(s, x0 + i, 10 * (x0 + i), 0);
  const shim_primitive p = shim_end(s);
  return shim_batch_add(b, space, p.mode, s.vertices, p.count, matrix);
}

// Column-major, as GL keeps it: a move by (dx, dy).
const float kMove[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 0, 1};

batch_vertex at(float x, float r) { return {x, 10 * x, r, r}; }

const batch_case kBatchCases[] = {
    {"TrianglesKeepTheirColours", "two triangles in different colours, each vertex keeping its own",
     [](shim_state& s, shim_batch& b) {
       return std::vector<bool>{offer(s, b, SHIM_TRIANGLES, 3, 0, 0.25f), offer(s, b, SHIM_TRIANGLES, 3, 3, 0.75f)};
     },
     {true, true},
     {at(0, 0.25f), at(1, 0.25f), at(2, 0.25f), at(3, 0.75f), at(4, 0.75f), at(5, 0.75f)}},
    {"FanAndPolygonTakenApart", "a fan (and a polygon, which is one) becomes triangles 0 1 2, 0 2 3",
     [](shim_state& s, shim_batch& b) {
       return std::vector<bool>{offer(s, b, SHIM_TRIANGLE_FAN, 4, 0, 0.5f), offer(s, b, SHIM_POLYGON, 3, 7, 1)};
     },
     {true, true},
     {at(0, 0.5f), at(1, 0.5f), at(2, 0.5f), at(0, 0.5f), at(2, 0.5f), at(3, 0.5f), at(7, 1), at(8, 1), at(9, 1)}},
    {"StripAndQuadsTakenApart", "a strip's odd triangles turned round (0 1 2, 2 1 3); quads as pairs",
     [](shim_state& s, shim_batch& b) {
       return std::vector<bool>{offer(s, b, SHIM_TRIANGLE_STRIP, 4, 0, 0.5f), offer(s, b, SHIM_QUADS, 4, 4, 1)};
     },
     {true, true},
     {at(0, 0.5f), at(1, 0.5f), at(2, 0.5f), at(2, 0.5f), at(1, 0.5f), at(3, 0.5f), at(4, 1), at(5, 1), at(6, 1),
      at(4, 1), at(6, 1), at(7, 1)}},
    {"EachThroughItsOwnMatrix", "a turn of the matrix between primitives is taken into the positions",
     [](shim_state& s, shim_batch& b) {
       return std::vector<bool>{offer(s, b, SHIM_TRIANGLES, 3, 0, 0), offer(s, b, SHIM_TRIANGLES, 3, 0, 1, kMove)};
     },
     {true, true},
     {at(0, 0), at(1, 0), at(2, 0), {100, 200, 1, 1}, {101, 210, 1, 1}, {102, 220, 1, 1}}},
    {"PointsAndLinesNeverJoin", "points and lines are refused, the batch kept",
     [](shim_state& s, shim_batch& b) {
       return std::vector<bool>{offer(s, b, SHIM_TRIANGLES, 3, 0, 0), offer(s, b, SHIM_POINTS, 2, 5, 1),
                                offer(s, b, SHIM_LINES, 2, 5, 1), offer(s, b, SHIM_LINE_STRIP, 3, 5, 1)};
     },
     {true, false, false, false},
     {at(0, 0), at(1, 0), at(2, 0)}},
    {"OtherSpaceWaitsForAnEmptyBatch", "device-space quads after eye-space triangles are refused; alone they join",
     [](shim_state& s, shim_batch& b) {
       const bool first = offer(s, b, SHIM_TRIANGLES, 3, 0, 0);
       const bool refused = offer(s, b, SHIM_TRIANGLES, 3, 3, 1, nullptr, SHIM_DEVICE_SPACE);
       b.count = 0;  // the caller drew it
       const bool alone = offer(s, b, SHIM_TRIANGLES, 3, 3, 1, nullptr, SHIM_DEVICE_SPACE);
       return std::vector<bool>{first, refused, alone};
     },
     {true, false, true},
     {at(3, 1), at(4, 1), at(5, 1)}},
    {"FullBatchRefuses", "a primitive larger than the room left is refused whole",
     [](shim_state& s, shim_batch& b) {
       b.count = SHIM_BATCH_VERTICES - 3;
       const bool fits = offer(s, b, SHIM_TRIANGLES, 3, 0, 0);
       const bool full = offer(s, b, SHIM_TRIANGLES, 3, 3, 1);
       const bool room = b.count == SHIM_BATCH_VERTICES;
       b.count = 0;
       // A polygon of a whole batch's vertices makes nearly three times as
       // many: even an empty batch refuses it, and it is drawn alone.
       const bool huge = offer(s, b, SHIM_POLYGON, SHIM_BATCH_VERTICES, 0, 1);
       return std::vector<bool>{fits, !full && room, huge};
     },
     {true, true, false},
     {}},
};

class BatchCase : public ::testing::TestWithParam<batch_case> {};

TEST_P(BatchCase, CollectsTriangles) {
  const auto state = std::make_unique<shim_state>();
  const auto batch = std::make_unique<shim_batch>();
  const batch_case& c = GetParam();
  EXPECT_EQ(c.calls(*state, *batch), c.joined);
  ASSERT_EQ(batch->count, static_cast<int>(c.vertices.size()));
  for (int i = 0; i < batch->count; ++i) {
    const shim_vertex& v = batch->vertices[i];
    const batch_vertex& e = c.vertices[i];
    EXPECT_EQ(v.x, e.x) << "vertex " << i;
    EXPECT_EQ(v.y, e.y) << "vertex " << i;
    EXPECT_EQ(v.r, e.r) << "vertex " << i;
    EXPECT_EQ(v.s, e.s) << "vertex " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Batching, BatchCase, ::testing::ValuesIn(kBatchCases),
                         [](const ::testing::TestParamInfo<batch_case>& info) {
                           return std::string(info.param.test_name);
                         });

// The current colour outlives glEnd: the next primitive starts with it.
TEST(Shim, CurrentColourCarriesOverToTheNextPrimitive) {
  static auto state = std::make_unique<shim_state>();
  shim_begin(*state, SHIM_POINTS);
  shim_color(*state, 0.25f, 0.5f, 0.75f, 1);
  shim_end(*state);
  shim_begin(*state, SHIM_POINTS);
  shim_vertex_at(*state, 0, 0, 0);
  ASSERT_EQ(shim_end(*state).count, 1);
  EXPECT_EQ(state->vertices[0].g, 0.5f);
}

// A 3-pixel line from (100, 200) to (300, 200) in a 1024x768 viewport: a
// quad 1.5 pixels to either side and half a pixel beyond each end, in
// device coordinates.
TEST(Shim, WideSegmentIsAQuadSquareToTheLine) {
  const int viewport[4] = {0, 0, 1024, 768};
  const float a[3] = {100, 200, 0}, b[3] = {300, 200, 0};
  shim_vertex va{}, vb{}, out[6];
  shim_wide_segment(va, a, vb, b, 3.0f, viewport, out);
  float top = -2, bottom = 2, left = 2, right = -2;
  for (const shim_vertex& v : out) {
    top = std::max(top, v.y), bottom = std::min(bottom, v.y);
    left = std::min(left, v.x), right = std::max(right, v.x);
  }
  EXPECT_NEAR((top - bottom) * 768 / 2, 3.0, 1e-3);
  EXPECT_NEAR((left + 1) * 1024 / 2, 99.5, 1e-3);
  EXPECT_NEAR((right + 1) * 1024 / 2, 300.5, 1e-3);
}

// A line from inside the 512x512 viewport to far above it ends at its top
// edge, its colour taken along; one wholly outside is dropped.
TEST(Shim, LinesAreClippedToTheViewport) {
  const int viewport[4] = {0, 0, 512, 512};
  shim_vertex a{}, b{};
  a.r = 0, b.r = 1;
  float wa[3] = {100, 256, 0}, wb[3] = {100, 1280, 0};
  ASSERT_TRUE(shim_clip_segment(a, wa, b, wb, viewport));
  EXPECT_FLOAT_EQ(wb[1], 512);
  EXPECT_FLOAT_EQ(wa[1], 256);
  EXPECT_NEAR(b.r, 0.25, 1e-6);
  float wc[3] = {600, 10, 0}, wd[3] = {700, 20, 0};
  shim_vertex c{}, d{};
  EXPECT_FALSE(shim_clip_segment(c, wc, d, wd, viewport));
}

// A point of size 24 at (100, 200) in the 512x512 viewport is the square 88
// to 112 by 188 to 212 pixels, at its depth and in its colour; a point
// whose centre is outside the viewport or the depth range is dropped whole,
// even where its square would reach inside.
TEST(Shim, PointIsASquareOfItsSize) {
  const int viewport[4] = {0, 0, 512, 512};
  shim_vertex v{};
  v.g = 0.25f;
  const float w[3] = {100, 200, 0.5f};
  shim_vertex out[6];
  ASSERT_TRUE(shim_point_square(v, w, 24.0f, viewport, out));
  float left = 2, right = -2, bottom = 2, top = -2;
  for (const shim_vertex& c : out) {
    left = std::min(left, c.x), right = std::max(right, c.x);
    bottom = std::min(bottom, c.y), top = std::max(top, c.y);
    EXPECT_EQ(c.z, 0.5f);
    EXPECT_EQ(c.g, 0.25f);
  }
  EXPECT_NEAR((left + 1) * 512 / 2, 88, 1e-3);
  EXPECT_NEAR((right + 1) * 512 / 2, 112, 1e-3);
  EXPECT_NEAR((bottom + 1) * 512 / 2, 188, 1e-3);
  EXPECT_NEAR((top + 1) * 512 / 2, 212, 1e-3);
  // The two triangles share the diagonal from the first corner to the third.
  EXPECT_EQ(out[0].x, out[3].x);
  EXPECT_EQ(out[2].y, out[4].y);
  const float outside[][3] = {{-1, 200, 0}, {513, 200, 0}, {100, 520, 0}, {100, 200, 1.5f}};
  for (const auto& o : outside) EXPECT_FALSE(shim_point_square(v, o, 24.0f, viewport, out)) << o[0] << " " << o[1];
}

TEST(Shim, FeedbackCoordinatesLandOnTheInnerTexels) {
  // Texel centres of the 512 picture are texel centres of the 514 texture.
  EXPECT_NEAR(shim_ringed_coordinate(0.5f / 512) * 514, 1.5, 1e-4);
  EXPECT_NEAR(shim_ringed_coordinate(511.5f / 512) * 514, 512.5, 1e-3);
}

}  // namespace
