// The vertices forward and lineTo hand to OpenGL, read back in feedback mode.
#include "gl_window.h"

#include <gtest/gtest.h>

#include "feedback.h"
#include "turtle.h"

namespace {

const plotter initial = {0.0f, 4.0f, 0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0x00FFFFFF, 1};

class TurtleDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(open_gl_window());
    p = initial;
  }
};

void expect_vertex(const FeedbackVertex& v, float x, float y, float z) {
  // One unit in the last place of the viewport mapping at most.
  EXPECT_NEAR(v.x, x, 2.5e-7) << "x";
  EXPECT_NEAR(v.y, y, 2.5e-7) << "y";
  EXPECT_NEAR(v.z, z, 2.5e-7) << "z";
}

TEST_F(TurtleDraw, AStepAlongXThenAQuarterTurnAnticlockwise) {
  const auto lines = lines_of(capture(1.0f, [] {
    glBegin(GL_LINES);
    forward(1.0f, 1);
    turn(-90.0f);
    forward(1.0f, 1);
    glEnd();
  }));
  ASSERT_EQ(lines.size(), 2u);
  expect_vertex(lines[0].vertices[0], 0, 0, 0);
  expect_vertex(lines[0].vertices[1], 1, 0, 0);
  expect_vertex(lines[1].vertices[0], 1, 0, 0);
  // The cosine of 90 x K is about -0.00000904: the step leans back a little.
  expect_vertex(lines[1].vertices[1], 0.99999094f, 1, 0);
  EXPECT_GT(1.0f - lines[1].vertices[1].x, 8e-6f);
  // The state holds the exact float sums.
  EXPECT_EQ(p.angle, 90.0f);
  EXPECT_EQ(p.x, 0.99999094f);
  EXPECT_EQ(p.y, 1.0f);
  EXPECT_EQ(p.z, 0.0f);
}

TEST_F(TurtleDraw, ForwardWithoutDrawingEmitsNothing) {
  const auto prims = capture(1.0f, [] {
    glBegin(GL_LINES);
    forward(0.5f, 0);
    forward(0.25f, 0);
    glEnd();
  });
  EXPECT_TRUE(prims.empty());
  EXPECT_EQ(p.x, 0.75f);
  EXPECT_EQ(p.y, 0.0f);
}

TEST_F(TurtleDraw, LineToStartsAtTheCurrentPositionAndMovesThere) {
  p.x = 0.25f;
  p.y = -0.5f;
  const auto lines = lines_of(capture(1.0f, [] {
    glBegin(GL_LINES);
    lineTo(0.5f, 0.5f, 0.0f);
    lineTo(-0.5f, 0.75f, 0.5f);
    glEnd();
  }));
  ASSERT_EQ(lines.size(), 2u);
  expect_vertex(lines[0].vertices[0], 0.25f, -0.5f, 0);
  expect_vertex(lines[0].vertices[1], 0.5f, 0.5f, 0);
  expect_vertex(lines[1].vertices[0], 0.5f, 0.5f, 0);
  expect_vertex(lines[1].vertices[1], -0.5f, 0.75f, 0.5f);
  EXPECT_EQ(p.x, -0.5f);
  EXPECT_EQ(p.y, 0.75f);
  EXPECT_EQ(p.z, 0.5f);
}

TEST_F(TurtleDraw, AClimbingTurtleDrawsAlongZ) {
  p.zangle = 30.0f;
  const auto lines = lines_of(capture(1.0f, [] {
    glBegin(GL_LINES);
    forward(0.5f, 1);
    glEnd();
  }));
  ASSERT_EQ(lines.size(), 1u);
  // K's excess lifts sin(30 x K) a little above one half.
  EXPECT_NEAR(p.z, 0.25f, 2e-6);
  EXPECT_NEAR(lines[0].vertices[1].x, p.x, 1e-6);
  EXPECT_NEAR(lines[0].vertices[1].z, p.z, 1e-6);
}

}  // namespace
