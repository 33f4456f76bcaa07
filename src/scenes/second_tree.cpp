// Second tree scene: slot 0 again, as thick dark lines on white that the
// saturating post multiplier lifts into view; it swings, then tilts away.
#include <GL/gl.h>

#include <cmath>

#include "beat.h"
#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"
#include "turtle.h"

namespace {

double turn_angle(int) { return 360.0 / p.divisor + 2 * static_cast<double>(bauns); }

// One colour for the whole figure this frame.
void color(int, double rgb[3]) {
  const double td = timedelta;
  rgb[0] = 0.002 * cos(td) + 0.01 * snareEnv;
  rgb[1] = 0.001 * cos(td) + 0.001 * snareEnv;
  rgb[2] = 0.001 * sin(td) + 0.002 * snareEnv;
}

}  // namespace

const turtle_run second_tree_run = {0, &st, GL_LINES, 3.0f, TURTLE_NONE, TURTLE_NONE, turn_angle, turn_angle, color};

// The tilt out of the screen plane starts 13.701698 s before the Third tree.
float second_tree_tilt(double td) {
  const float a = static_cast<float>((td + 13.701698) - THIRD_TREE_START);
  return a < 0 ? 0 : a;
}

void second_tree_content() {
  const double td = timedelta;
  glLoadIdentity();
  bauns_update(BEAT_SECOND_TREE);
  glPushMatrix();
  glLoadIdentity();
  glRotatef(static_cast<float>(180 * sin(td * 0.2)), 0, 0, 0.4f);
  glTranslatef(static_cast<float>(-1 - 0.2 * sin(td * 0.2)), 0, 0);
  glRotatef(static_cast<float>(7.5 * second_tree_tilt(td)), 1, 0, 1);
  // Nothing inherited from the earlier scenes is drawn before the figure's time.
  if (td < SECOND_TREE_FIGURE_START) lastframe = 0;
  render_lsystem(second_tree_run);
  glPopMatrix();
  if (td > SECOND_TREE_FIGURE_START) lastframe = growth_count(timedelta, SECOND_TREE_START, 40, 700);
  clamp_lastframe(0);
}
