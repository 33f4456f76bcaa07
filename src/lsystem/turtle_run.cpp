// The turtle run: every frame the figure is rebuilt from the first lastframe
// symbols of a string, starting from the same saved state.
#include <cmath>
#include <cstring>

#include "lsystem.h"
#include "turtle.h"

int32_t lastframe = 0;

namespace {

void interpret(char symbol, const turtle_run& run, int i) {
  switch (symbol) {
    case 'f':
      forward(run.step != TURTLE_NONE ? run.step : p.step, 1);
      break;
    case '-':
      if (p.turnflag == 1) turn(-static_cast<float>(run.minus_turn(i)));
      break;
    case '+':
      if (p.turnflag == 1) turn(static_cast<float>(run.plus_turn(i)));
      break;
    case '!':
      p.turnflag = -p.turnflag;
      break;
    case '[':
      push(p, &st);
      break;
    case ']':
      p = pop(&st);
      break;
    default:  // "x", "y" and anything else draw nothing
      break;
  }
}

}  // namespace

void render_lsystem(const turtle_run& run) {
  push(p, run.save_stack);
  if (run.line_width != TURTLE_NONE) glLineWidth(run.line_width);
  glBegin(run.primitive);
  const char* symbols = lsystem_axiom[run.slot];
  // The scenes clamp lastframe to the string; the slot's size bounds the
  // reads whatever a caller leaves in it.
  const int32_t count = lastframe < LSYSTEM_SLOT_BYTES ? lastframe : LSYSTEM_SLOT_BYTES;
  for (int32_t i = 0; i < count; ++i) {
    if (run.divisor != TURTLE_NONE) p.divisor = run.divisor;
    double rgb[3];
    run.color(i, rgb);
    glColor3f(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]));
    interpret(symbols[i], run, i);
  }
  glEnd();
  p = pop(run.save_stack);
  // A prefix may stop inside brackets; their states are dropped here.
  if (run.save_stack == &st2) st.count = 0;
}

int32_t growth_count(float clock, double start, double rate, int32_t offset) {
  const double count = trunc((static_cast<double>(clock) - start) * rate) + offset;
  // Saturate instead of overflowing the conversion on an absurd clock.
  if (!(count > INT32_MIN)) return INT32_MIN;
  if (count > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(count);
}

void clamp_lastframe(int slot) {
  const int32_t length = static_cast<int32_t>(strnlen(lsystem_axiom[slot], LSYSTEM_SLOT_BYTES));
  if (lastframe >= length) lastframe = length - 1;
}
