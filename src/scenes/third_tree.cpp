// Third tree scene: the bracketed slot 1 grows fast as a branching bush from
// above the top edge; its branch angles bend with the pad, melody and snare.
#include <GL/gl.h>

#include <cmath>

#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"
#include "turtle.h"

namespace {

double minus_turn(int) { return 360.0 / p.divisor + 2.0 * stringsEnv * melodiaEnv; }
double plus_turn(int) { return 360.0 / p.divisor + 2.0 * stringsEnv * snareEnv; }

void color(int i, double rgb[3]) {
  const double td = timedelta;
  rgb[0] = sin(td * 0.002 * i * melodiaEnv * 0.1) + 0.08;
  rgb[1] = i * 0.0003 + basariEnv * 0.01 + 0.4;
  rgb[2] = 2 * cos(melodiaEnv) * (i * 0.01) + 0.21;
}

}  // namespace

const turtle_run third_tree_run = {1, &st2, GL_LINES, 2.0f, 15.0f, TURTLE_NONE, minus_turn, plus_turn, color};

// On the music time, before the scene pass: this frame draws it.
void third_tree_growth(float T) {
  lastframe = growth_count(T, THIRD_TREE_START, 150);
  clamp_lastframe(1);
}

void third_tree_content() {
  glLoadIdentity();
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0, 1.2f, 0);
  render_lsystem(third_tree_run);
  glPopMatrix();
}
