// First tree scene: slot 0 grows as one vertex-coloured polygon that drifts
// and spins; its "+" turn widens with the snare through the accumulator.
#include <GL/gl.h>

#include <cmath>

#include "beat.h"
#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"
#include "turtle.h"

namespace {

double minus_turn(int) { return 360.0 / p.divisor; }
double plus_turn(int) { return 360.0 / (p.divisor - static_cast<double>(bauns)); }

void color(int i, double rgb[3]) {
  const double td = timedelta;
  rgb[0] = sin(td * 0.002 * i * stringsEnv * 0.1) + 0.68;
  rgb[1] = i * 0.0003 + basariEnv * 0.01 + 0.4;
  rgb[2] = 2 * cos(stringsEnv) * (i * 0.01) + 0.51;
}

}  // namespace

const turtle_run first_tree_run = {0, &st, GL_POLYGON, TURTLE_NONE, TURTLE_NONE, TURTLE_NONE, minus_turn, plus_turn, color};

void first_tree_content() {
  const double td = timedelta;
  bauns_update(BEAT_FIRST_TREE);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(static_cast<float>(-0.4 * sin(td * 0.1)), 0.2f, 0);
  glRotatef(static_cast<float>(180 * sin(td * 0.4)), 0, 0, 0.1f);
  render_lsystem(first_tree_run);
  glPopMatrix();
  // Drawn in the next frame.
  lastframe = growth_count(timedelta, FIRST_TREE_START, 20);
  clamp_lastframe(0);
}
