// The turtle's state and stacks, and the growth of lastframe: nothing here
// emits a vertex, so no display is needed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "lsystem.h"
#include "lsystem_fixture.h"
#include "process.h"
#include "turtle.h"

namespace {

const plotter initial = {0.0f, 4.0f, 0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0x00FFFFFF, 1};

// Comparing bytes makes even a changed sign of zero count as a difference.
bool same_state(const plotter& a, const plotter& b) { return memcmp(&a, &b, sizeof a) == 0; }

class TurtleState : public ::testing::Test {
 protected:
  // p and both stacks are globals shared by the tests, so each test starts from a known state and
  // empty stacks.
  void SetUp() override {
    p = initial;
    st.count = 0;
    st2.count = 0;
  }
};

TEST_F(TurtleState, PushThenPopRestoresEveryField) {
  // Every field differs from initial, and p is overwritten before the pop, so a field that was not
  // carried through the stack would show.
  const plotter odd = {-123.5f, 15.0f, 0.01f, 1.25f, -2.5f, 3.75f, 45.0f, 0x12345678, -1};
  push(odd, &st);
  p = initial;
  p = pop(&st);
  EXPECT_TRUE(same_state(p, odd));
  EXPECT_EQ(st.count, 0);
}

TEST_F(TurtleState, StacksAreLastInFirstOut) {
  plotter a = initial, b = initial;
  a.x = 1.0f;
  b.x = 2.0f;
  push(a, &st2);
  push(b, &st2);
  EXPECT_EQ(st2.count, 2);
  EXPECT_EQ(pop(&st2).x, 2.0f);
  EXPECT_EQ(pop(&st2).x, 1.0f);
  EXPECT_EQ(st.count, 0);
}

TEST_F(TurtleState, HoldsNineThousandNineHundredAndNinetyNineStates) {
  for (int n = 1; n <= 9999; ++n) {
    p.x = static_cast<float>(n);
    push(p, &st);
  }
  // This is a full stack: the next push would end the process.
  EXPECT_EQ(st.count, 9999);
  EXPECT_EQ(pop(&st).x, 9999.0f);
  EXPECT_EQ(st.count, 9998);
}

// The child's standard output goes to a file; its standard error must stay
// empty, which the death test's regular expression checks.
void expect_fatal_on_stdout(void (*body)(), const std::string& message) {
  // The redirection happens in the death test's child, so the test's own output is untouched. A
  // body that returns reaches exit(0) and fails the check for status 1.
  const std::string out = temp_path("turtle_stdout");
  EXPECT_EXIT(
      {
        if (!freopen(out.c_str(), "w", stdout)) abort();
        body();
        exit(0);
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(read_file(out), message + "\n");
  unlink(out.c_str());
}

TEST_F(TurtleState, TheTenThousandthPushOverflows) {
  expect_fatal_on_stdout(
      [] {
        // The bodies use only globals, because a lambda passed as a plain function pointer cannot
        // capture. The printed count shows that it is the push after 9999 held states that fails.
        for (int n = 1; n <= 9999; ++n) push(p, &st2);
        printf("held %d\n", st2.count);
        push(p, &st2);
      },
      "held 9999\nError: stack overflow");
}

TEST_F(TurtleState, PopFromAnEmptyStackUnderflows) {
  expect_fatal_on_stdout([] { pop(&st); }, "Error: stack underflow");
  expect_fatal_on_stdout(
      [] {
        // A stack that has been used and emptied again must fail just like one that was never
        // filled.
        push(p, &st2);
        pop(&st2);
        pop(&st2);
      },
      "Error: stack underflow");
}

TEST_F(TurtleState, ForwardWithoutDrawingMovesAlongTheHeading) {
  forward(0.5f, 0);
  EXPECT_EQ(p.x, 0.5f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 0.0f);
  // turn subtracts its argument, so -90 takes the heading from 0 to 90, which is anticlockwise.
  turn(-90.0f);
  EXPECT_EQ(p.angle, 90.0f);
  forward(1.0f, 0);
  // K is slightly larger than the degree factor: the cosine of 90 x K is
  // about -0.00000904, not 0.
  EXPECT_EQ(p.x, 0.49999097f);
  EXPECT_EQ(p.y, 1.0f);
}

TEST_F(TurtleState, TurnSubtractsAndNeverWraps) {
  // Five quarter turns add up to -450, not to the equivalent -90. The next turn gives -450 + 1000
  // = 550.
  for (int k = 0; k < 5; ++k) turn(90.0f);
  EXPECT_EQ(p.angle, -450.0f);
  turn(-1000.0f);
  EXPECT_EQ(p.angle, 550.0f);
}

TEST_F(TurtleState, ZAngleMovesAlongZ) {
  p.zangle = 90.0f;
  forward(2.0f, 0);
  // The climb does not shorten the horizontal part: x still gains the whole 2.0 while z gains 2 x
  // sin(90 degrees).
  EXPECT_EQ(p.x, 2.0f);
  EXPECT_FLOAT_EQ(p.z, 2.0f);
}

TEST(Growth, TruncatesTowardZeroThenAddsTheOffset) {
  struct Case {
    float clock;
    double start, rate;
    int32_t offset, expected;
  };
  const Case cases[] = {
      {10.0f, 10.0, 50.0, 0, 0},
      {11.0f, 10.0, 50.0, 0, 50},
      {20.0f, 10.0, 50.0, 0, 500},
      {9.95f, 10.0, 150.0, 0, -7},             // toward zero, not down
      {10.0f + 1.0f / 300, 10.0, 150.0, 0, 0},  // still below one symbol
      {9.99f, 10.0, 20.0, 0, 0},
      {13.25f, 10.0, 40.0, 700, 830},  // 130 + 700
      {1e30f, 0.0, 1.0, 0, INT32_MAX},          // saturates instead of overflowing
      {-1e30f, 0.0, 1.0, 0, INT32_MIN},
  };
  // The count is (clock - start) x rate, cut, plus the offset. At clock 9.95 that is -0.05 x 150 =
  // -7.5, cut to -7; at 13.25 it is 3.25 x 40 + 700 = 830.
  for (const Case& c : cases)
    EXPECT_EQ(growth_count(c.clock, c.start, c.rate, c.offset), c.expected) << "clock " << c.clock;
}

TEST(Growth, TheClampStopsOneShortOfTheLength) {
  rebuild_lsystems();
  struct Case {
    int slot;
    int32_t before, after;
  };
  const Case cases[] = {
      {3, 2498, 2498}, {3, 2499, 2498}, {3, 100000, 2498}, {1, 11119, 11119}, {1, 11120, 11119},
      {0, 1, 1},       {0, 0, 0},       {0, -5, -5},       {2, 7163, 7162},   {5, 3, -1},
  };
  // Only a count at or past the length is changed, so negative counts pass through. Slot 5 has
  // length 0, so its 3 becomes -1, a count that draws nothing.
  for (const Case& c : cases) {
    lastframe = c.before;
    clamp_lastframe(c.slot);
    EXPECT_EQ(lastframe, c.after) << "slot " << c.slot << " from " << c.before;
  }
  // lastframe is a global that the turtle runs read as well, so it is not left at a clamped value.
  lastframe = 0;
}

}  // namespace
