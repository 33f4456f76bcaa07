// Fourth tree scene: slot 2 in fine lines over a 10x10 grid of pulsing
// points, and two extra quads under its trail.
#include <GL/gl.h>

#include <cmath>

#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"
#include "turtle.h"

namespace {

double minus_turn(int) { return 0.01 * cos(timedelta) + 360.0 / p.divisor + 0.8 * stringsEnv; }
double plus_turn(int) { return 0.02 * sin(timedelta) + 360.0 / p.divisor + 0.8 * stringsEnv; }

void color(int i, double rgb[3]) {
  const double td = timedelta;
  rgb[0] = sin(td * 0.002 * i * snareEnv * 0.1) + 0.48;
  rgb[1] = i * 0.0003 + stringsEnv * 0.01 + 0.4;
  rgb[2] = 2 * cos(melodiaEnv) * (i * 0.01) + 0.61;
}

// Sizes of 0 and below are rejected by GL and the last accepted size stays,
// from point to point and frame to frame; the grid relies on that.
void point_grid() {
  const double td = timedelta;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      const grid_point point = fourth_tree_grid_point(r, c, td);
      glPointSize(point.size);
      glBegin(GL_POINTS);
      glColor3f(point.r, point.g, point.b);
      glVertex2f(point.x, point.y);
      glEnd();
    }
  }
}

}  // namespace

grid_point fourth_tree_grid_point(int r, int c, double td) {
  grid_point point;
  point.size = static_cast<float>(24 * sin(c * r * td * 0.02));
  point.r = static_cast<float>(0.15 * cos(c * td * 0.1));
  point.g = static_cast<float>(0.15 * sin(r * td * 0.01));
  point.b = 0.1f;
  point.x = static_cast<float>(0.2 * c - 0.9);
  point.y = static_cast<float>(0.2 * r - 0.9);
  return point;
}

const turtle_run fourth_tree_run = {2, &st2, GL_LINES, 0.1f, 8.0f, 0.01f, minus_turn, plus_turn, color};

// On the music time, before the scene pass: this frame draws it.
void fourth_tree_growth(float T) {
  lastframe = growth_count(T, FOURTH_TREE_START, 600);
  clamp_lastframe(2);
}

// Drawn inside the trail's glBegin(GL_QUADS), with no texture coordinate of
// their own: they take (0, 1), the last one of the previous post pass.
void fourth_tree_extra_quads() {
  glColor4f(0.9f, 1, 1, 0.999f);
  glVertex2f(0, 0);
  glVertex2f(0, 768);
  glVertex2f(1024, 768);
  glVertex2f(1024, 0);
  glColor4f(0.5f, 0.5f, 0.5f, 0.999f);
  glVertex2f(0, 0);
  glVertex2f(0, 384);
  glVertex2f(512, 384);
  glVertex2f(512, 0);
}

void fourth_tree_content() {
  glLoadIdentity();
  point_grid();
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(-0.5f, -0.2f, 0);
  render_lsystem(fourth_tree_run);
  glPopMatrix();
}
