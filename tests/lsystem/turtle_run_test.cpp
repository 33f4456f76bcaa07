// Turtle runs over the built-in strings, with what they draw read back from
// OpenGL in feedback mode.
#include "gl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "feedback.h"
#include "lsystem.h"
#include "lsystem_fixture.h"
#include "turtle.h"

namespace {

// The divisor 4 gives a base turn of 360 / 4 = 90 degrees and the step is 0.08, so a run that is
// given neither walks a square grid of 0.08. The last field is the turn flag, which starts at 1:
// turning is on.
const plotter initial = {0.0f, 4.0f, 0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0x00FFFFFF, 1};

// The raw bytes are compared, so even 0.0f against -0.0f counts as a change. That is stricter than
// comparing field by field, and it fits a state that must be put back rather than computed back.
bool same_state(const plotter& a, const plotter& b) { return memcmp(&a, &b, sizeof a) == 0; }

// The scenes' turns with every sync value 0: the base turn alone.
double base_turn(int) { return 360.0 / p.divisor; }
// The symbol index, readable back from the red of every vertex.
void index_color(int i, double rgb[3]) {
  // 16384 is above the longest count used here (11120), so red stays below 1 and is not clamped.
  // Neighbouring symbols differ by 1 / 16384, about 0.00006, far more than the tolerance the
  // colours are checked with.
  rgb[0] = i / 16384.0;
  rgb[1] = 0.5;
  rgb[2] = 0.25;
}

// The first TURTLE_NONE stands for the line width. Passed as divisor or step it leaves the value
// already in p in use, so those tests work with 4 and 0.08.
turtle_run run_of(int slot, stack* save, float divisor, float step) {
  return {slot, save, GL_LINES, TURTLE_NONE, divisor, step, base_turn, base_turn, index_color};
}

// One run between the scene's own matrix push and pop, as the scenes call it.
std::vector<FeedbackPrimitive> draw(const turtle_run& run, int32_t count, float scale = 8.0f) {
  // render_lsystem takes its symbol count from this global, not from the run. Nothing is clamped
  // here: a count past the string's end has to go through clamp_lastframe first.
  lastframe = count;
  return capture(scale, [&] {
    glPushMatrix();
    render_lsystem(run);
    glPopMatrix();
  });
}

// For "f" the k-th entry is the symbol behind the k-th drawn segment, as each "f" read draws
// exactly one.
std::vector<int> indices_of(int slot, char symbol, int32_t count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i)
    if (lsystem_axiom[slot][i] == symbol) out.push_back(i);
  return out;
}

class TurtleRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rebuild_lsystems(); }
  void SetUp() override {
    ASSERT_TRUE(open_gl_window());
    // Errors left over from earlier work are drained here, so that the check in TearDown speaks
    // for this test alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    p = initial;
    st.count = 0;
    st2.count = 0;
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "every push of the scene's matrix is popped";
    lastframe = 0;
    // Slot 4 is the scratch slot that one test writes its own string into; the 64 bytes cover that
    // string and its terminator.
    memset(lsystem_axiom[4], 0, 64);
  }
};

TEST_F(TurtleRun, NoSymbolsToDrawEmitsNothingAndChangesNothing) {
  // This state differs from initial, so a run that reset p to the starting values instead of
  // leaving it alone would be caught.
  const plotter odd = {10.0f, 3.0f, 0.5f, 0.25f, -0.75f, 0.0f, 0.0f, 0x123456, -1};
  plotter kept = initial;
  kept.x = 5.0f;
  for (int32_t count : {0, -1, -100000}) {
    for (stack* save : {&st, &st2}) {
      p = odd;
      st.count = 0;
      st2.count = 0;
      // The other stack holds a state of its own, which must survive.
      stack* other = save == &st ? &st2 : &st;
      if (other == &st2) push(kept, &st2);
      const auto prims = draw(run_of(1, save, 15.0f, TURTLE_NONE), count);
      EXPECT_TRUE(prims.empty()) << "count " << count;
      EXPECT_TRUE(same_state(p, odd)) << "count " << count;
      EXPECT_EQ(st.count, 0);
      EXPECT_EQ(st2.count, other == &st2 ? 1 : 0);
      if (other == &st2) {
        // The first push lands in entry[1]: the count is also the index of the top state, and
        // entry[0] stays unused.
        EXPECT_EQ(st2.entry[1].x, 5.0f);
      }
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the primitive is opened and closed";
    }
  }
}

TEST_F(TurtleRun, ACountAtOrPastTheLengthStopsBeforeTheLastSymbol) {
  struct Case {
    int slot;
    float divisor, step;  // the scenes' own
    int32_t count;
    size_t segments;
  };
  // Slot 3 ends in "f", which is never drawn; slot 1 ends in "]".
  const Case cases[] = {{3, 3.0f, 0.09f, 2499, 1249},
                        {3, 3.0f, 0.09f, 100000, 1249},
                        {1, 15.0f, TURTLE_NONE, 11120, 4096},
                        {1, 15.0f, TURTLE_NONE, 70000, 4096},
                        {2, 8.0f, 0.01f, 7163, 2047}};
  for (const Case& c : cases) {
    lastframe = c.count;
    // Both the exact length and a far larger count end up at length - 1: for slot 3, 2499 and
    // 100000 each become 2498. The last symbol is therefore not read.
    clamp_lastframe(c.slot);
    const auto lines = lines_of(draw(run_of(c.slot, &st2, c.divisor, c.step), lastframe, 64.0f));
    EXPECT_EQ(lines.size(), c.segments) << "slot " << c.slot << " count " << c.count;
    // The run moves and turns p all the way through the string, so equality here means that the
    // state was saved at the start and put back at the end.
    EXPECT_TRUE(same_state(p, initial));
    EXPECT_EQ(st.count, 0);
    EXPECT_EQ(st2.count, 0);
  }
}

TEST_F(TurtleRun, APrefixEndingInsideBracketsLeavesNoBranchStates) {
  const std::string s = lsystem_axiom[1];
  int32_t four_deep = 0;
  // The increment comes after a symbol is counted, so four_deep ends as the length of the prefix
  // that includes the fourth-level "[". The string has to nest that deep, or the loop would run
  // off its end.
  for (int depth = 0; depth < 4; ++four_deep) depth += s[four_deep] == '[' ? 1 : s[four_deep] == ']' ? -1 : 0;
  // Inside the first branch, just after the first four-deep "[", and two
  // counts that fall between branches or inside them.
  const int32_t counts[] = {9, 10, four_deep, four_deep + 3, 1000, 5555};
  for (int32_t count : counts) {
    // Count 9 reads "++++ff-[-": one bracket open, none closed, two segments. Count 10 adds the
    // first "f" of that branch, hence three.
    const int open = static_cast<int>(std::count(s.begin(), s.begin() + count, '['));
    const int closed = static_cast<int>(std::count(s.begin(), s.begin() + count, ']'));
    const auto lines = lines_of(draw(run_of(1, &st2, 15.0f, TURTLE_NONE), count, 64.0f));
    EXPECT_EQ(lines.size(), static_cast<size_t>(std::count(s.begin(), s.begin() + count, 'f')));
    if (count != 1000 && count != 5555) {
      EXPECT_GT(open, closed) << "count " << count << " ends inside brackets";
    }
    // Each unclosed "[" has left a state on the stack by the time the count runs out. The run has
    // to drop those as well as its own, or they would pile up from frame to frame.
    EXPECT_EQ(st.count, 0) << "count " << count;
    EXPECT_EQ(st2.count, 0) << "count " << count;
    EXPECT_TRUE(same_state(p, initial)) << "count " << count;
  }
}

TEST_F(TurtleRun, ABranchEndsWhereItsBracketOpened) {
  // "++++ff-[-f+f+f]+[+f-f-f]ff-": two trunk segments, two branches of
  // three, two more trunk segments.
  const auto lines = lines_of(draw(run_of(1, &st2, 15.0f, TURTLE_NONE), 27, 1.0f));
  ASSERT_EQ(lines.size(), 10u);
  const FeedbackVertex fork = lines[1].vertices[1];
  // Segments 0 and 1 are the trunk, 2 to 4 and 5 to 7 the branches, 8 and 9 the trunk again.
  // Segments 2, 5 and 8 are thus the first ones after a bracket, and each must start at the fork.
  for (int after : {2, 5, 8}) {
    EXPECT_NEAR(lines[after].vertices[0].x, fork.x, 3e-7) << "segment " << after;
    EXPECT_NEAR(lines[after].vertices[0].y, fork.y, 3e-7) << "segment " << after;
  }
  // Four "+" of 24 degrees: the trunk heads at -96 degrees, down and left.
  EXPECT_LT(fork.x, 0.0f);
  EXPECT_LT(fork.y, -0.15f);
  // Two steps of 0.08 at -96 degrees reach x = 0.16 x -0.1045, about -0.0167, and y about -0.159.
  // The factor is the turtle's own K, a little above pi / 180.
  EXPECT_NEAR(fork.x, 2 * 0.08 * cos(-96 * 0.017453393), 1e-6);
}

TEST_F(TurtleRun, TurnsActOnlyWhileTheTurnFlagIsOne) {
  // Slot 0 begins "fffffx+f": the "+" turns clockwise, the sixth step heads down.
  auto lines = lines_of(draw(run_of(0, &st, TURTLE_NONE, TURTLE_NONE), 8, 1.0f));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NEAR(lines[5].vertices[1].y, -0.08f, 1e-6);

  // With the flag at -1 each "+" and "-" is skipped, so the path stays on the x axis and segment k
  // ends at 0.08 x (k + 1).
  p.turnflag = -1;
  lines = lines_of(draw(run_of(0, &st, TURTLE_NONE, TURTLE_NONE), 200, 32.0f));
  ASSERT_EQ(lines.size(), indices_of(0, 'f', 200).size());
  for (size_t k = 0; k < lines.size(); ++k) {
    // Exact equality holds because the heading never leaves 0 and the sine of 0 is 0; x is a
    // growing float sum and needs a tolerance.
    EXPECT_EQ(lines[k].vertices[1].y, 0.0f) << "segment " << k;
    EXPECT_NEAR(lines[k].vertices[1].x, 0.08 * (k + 1), 2e-5) << "segment " << k;
  }
  EXPECT_EQ(p.turnflag, -1);
}

TEST_F(TurtleRun, ExclamationMarksToggleTurning) {
  strcpy(lsystem_axiom[4], "f!+f!+f!!-f.");
  // Count 11 leaves out the final ".". The ends of the four segments are (0.08, 0), (0.16, 0),
  // (0.16, -0.08) and (0.24, -0.08).
  const auto lines = lines_of(draw(run_of(4, &st2, TURTLE_NONE, TURTLE_NONE), 11, 1.0f));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(lines[1].vertices[1].x, 0.16f, 1e-6) << "the first + is ignored";
  EXPECT_NEAR(lines[1].vertices[1].y, 0.0f, 1e-6);
  EXPECT_NEAR(lines[2].vertices[1].y, -0.08f, 1e-6) << "the second + turns clockwise";
  EXPECT_NEAR(lines[3].vertices[1].x, 0.24f, 1e-6) << "after two ! the - turns back";
  EXPECT_TRUE(same_state(p, initial));
}

TEST_F(TurtleRun, TheFinaleFigureWithSilentSyncValues) {
  lastframe = 100000;
  clamp_lastframe(3);
  const auto lines = lines_of(draw(run_of(3, &st2, 3.0f, 0.09f), lastframe, 4.0f));
  ASSERT_EQ(lines.size(), 1249u);
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  for (const FeedbackPrimitive& line : lines)
    for (const FeedbackVertex& v : line.vertices) {
      min_x = std::min(min_x, v.x);
      max_x = std::max(max_x, v.x);
      min_y = std::min(min_y, v.y);
      max_y = std::max(max_y, v.y);
      EXPECT_NEAR(v.z, 0.0f, 1e-6);
    }
  EXPECT_NEAR(min_x, 0.0f, 1e-5);
  // The width is 31 steps of 0.09, which is 2.79. The height is 30 steps times the sine of 120
  // degrees, 30 x 0.09 x 0.866 = 2.34, as divisor 3 turns by 120 degrees.
  EXPECT_NEAR(max_x, 2.79f, 0.01f);
  EXPECT_NEAR(min_y, -2.34f, 0.01f);
  EXPECT_NEAR(max_y, 0.0f, 1e-4);  // K's excess lifts the figure a hair above 0
  EXPECT_EQ(p.divisor, 4.0f) << "the written divisor is undone with the state";
}

TEST_F(TurtleRun, EverySegmentTakesTheColourOfItsOwnSymbol) {
  const int32_t count = 600;
  const auto lines = lines_of(draw(run_of(3, &st2, 3.0f, 0.09f), count));
  const std::vector<int> fs = indices_of(3, 'f', count);
  ASSERT_EQ(lines.size(), fs.size());
  // Both ends of a segment are checked, since a colour set between the two vertices would blend
  // from one symbol to the next.
  for (size_t k = 0; k < lines.size(); ++k)
    for (const FeedbackVertex& v : lines[k].vertices) {
      EXPECT_NEAR(v.r, fs[k] / 16384.0, 1e-6) << "segment " << k;
      EXPECT_NEAR(v.g, 0.5, 1e-6);
    }
}

TEST_F(TurtleRun, StepAndLineWidthComeFromTheRunOrTheState) {
  // The line width is OpenGL state that outlives a test, so it is set to a known value first and
  // put back at the end.
  glLineWidth(1.0f);
  p.step = 0.125f;
  turtle_run run = run_of(0, &st, TURTLE_NONE, TURTLE_NONE);
  auto lines = lines_of(draw(run, 3, 1.0f));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[2].vertices[1].x, 0.375f, 1e-6) << "the state's own step";
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.0f) << "no width: the width stays";

  // p.step is still 0.125, yet three steps now reach 3 x 0.0625 = 0.1875: the run's step wins over
  // the state's.
  run.step = 0.0625f;
  run.line_width = 3.0f;
  lines = lines_of(draw(run, 3, 1.0f));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[2].vertices[1].x, 0.1875f, 1e-6) << "the run's constant step";
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 3.0f);
  glLineWidth(1.0f);
}

// The run draws under the scene's matrix and leaves both the matrix and the
// stack depth as it found them; the scene that pushed pops.
TEST_F(TurtleRun, TheScenesMatrixActsOnTheRunAndStaysForTheSceneToPop) {
  lastframe = 3;
  GLint depth_in_run = 0;
  GLfloat after_run[16];
  const auto lines = lines_of(capture(1.0f, [&] {
    glPushMatrix();
    glTranslatef(0.5f, 0.25f, 0.0f);
    render_lsystem(run_of(0, &st, TURTLE_NONE, TURTLE_NONE));
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_in_run);
    glGetFloatv(GL_MODELVIEW_MATRIX, after_run);
    glPopMatrix();
  }));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NEAR(lines[0].vertices[0].x, 0.5f, 1e-6);
  EXPECT_NEAR(lines[0].vertices[0].y, 0.25f, 1e-6);
  // One level is the base matrix and one is the scene's push.
  EXPECT_EQ(depth_in_run, 2) << "the run pops nothing";
  // OpenGL stores matrices by column, so elements 12 and 13 are the x and y of the translation.
  EXPECT_EQ(after_run[12], 0.5f);
  EXPECT_EQ(after_run[13], 0.25f);
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 0.0f);
}

TEST_F(TurtleRun, APolygonRunPassesThroughEveryPosition) {
  // The first tree: "fffffx+fx+fx" as one polygon; each segment's start is
  // given again, so its corners are the path's positions.
  turtle_run run = run_of(0, &st, TURTLE_NONE, TURTLE_NONE);
  // The same symbols drawn as lines give the reference positions: seven "f", so seven segments.
  const auto lines = lines_of(draw(run, 12, 1.0f));
  ASSERT_EQ(lines.size(), 7u);
  run.primitive = GL_POLYGON;
  const auto prims = draw(run, 12, 1.0f);
  ASSERT_FALSE(prims.empty());
  size_t corners = 0;
  // Feedback may return the polygon whole or in pieces, so neither the number of primitives nor
  // the order of corners is assumed.
  for (const FeedbackPrimitive& prim : prims) {
    EXPECT_EQ(prim.token, GL_POLYGON_TOKEN);
    for (const FeedbackVertex& v : prim.vertices) {
      ++corners;
      bool on_path = false;
      // Plain equality will do here: both runs start from the same state and pass through the same
      // transform, so equal positions give equal floats.
      for (const FeedbackPrimitive& line : lines)
        for (const FeedbackVertex& w : line.vertices) on_path |= v.x == w.x && v.y == w.y;
      EXPECT_TRUE(on_path) << v.x << ", " << v.y;
    }
  }
  EXPECT_GE(corners, 3u);
  EXPECT_TRUE(same_state(p, initial));
}

}  // namespace
