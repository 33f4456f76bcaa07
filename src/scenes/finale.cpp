// Finale scene: the red logo builds up while slot 3 grows over it as a
// swinging line figure; the post multiplier fades it all out at the end.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "art.h"
#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"
#include "turtle.h"

namespace {

double minus_turn(int) { return 360.0 / p.divisor + 2.0 * stringsEnv * melodiaEnv; }
double plus_turn(int) { return 360.0 / p.divisor + 2.0 * stringsEnv * snareEnv; }

void color(int i, double rgb[3]) {
  const double td = timedelta;
  rgb[0] = sin(td * 0.005 * i * melodiaEnv * 0.1) + 0.08;
  rgb[1] = i * 0.0003 + basariEnv * 0.01 + 0.4;
  rgb[2] = 2 * cos(melodiaEnv) * (i * 0.02) + 0.21;
}

}  // namespace

const turtle_run finale_run = {3, &st2, GL_LINES, 2.0f, 3.0f, 0.09f, minus_turn, plus_turn, color};

namespace {

void logo(double td) {
  glTranslatef(-0.09f, 0, 0);
  glScalef(7.6f, 7.6f, 1);
  glRotatef(180, 1, 0, 0);
  glColor4f(1, 0, 0, 1);
  render_vectors(art_logo, ART_LOGO_DRAWN, static_cast<int32_t>((td - FINALE_START) * 45), timedelta);
}

// The turtle starts at (-0.7, 0.45); the whole swings about the origin with
// the frame clock, kicks with the snare, and sits 0.2 to the left.
void line_figure(double td) {
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(-0.2f, 0, 0);
  glRotatef(static_cast<float>(180 * sin(td * 0.7) + 5.0 * snareEnv), 0, 0, 0.4f);
  glTranslatef(-0.7f, 0.45f, 0);
  render_lsystem(finale_run);
  glPopMatrix();
}

}  // namespace

// On the music time, before the scene pass: this frame draws it.
void finale_growth(float T) {
  lastframe = growth_count(T, FINALE_START, 50);
  clamp_lastframe(3);
}

void finale_content() {
  const double td = timedelta;
  glLoadIdentity();
  logo(td);
  line_figure(td);
}
