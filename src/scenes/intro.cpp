// Intro scene: the emblem builds up triangle by triangle, breathing in scale
// and swaying, and fades to black over its last three seconds.
#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "art.h"
#include "clocks.h"
#include "scene_content.h"
#include "timeline.h"

void intro_content() {
  const double td = timedelta;
  glLoadIdentity();
  // Seconds into the fade: the colour falls by one per second.
  const double f = td > INTRO_FADE_START ? 3 - (FIRST_TREE_START - td) : 0.0;
  glTranslatef(0, -0.03f, 0);
  // x and y breathe together through zero; z is flattened.
  glScalef(static_cast<float>(4 * cos(td * 0.2) - 2.8), static_cast<float>(4.1 * cos(td * 0.2) - 2.9), 0);
  glRotatef(180, 0, 1, 0);
  glRotatef(static_cast<float>(25 * sin(td * 0.5)), 0, 0, 1);
  glColor4f(static_cast<float>(0.9 - f), static_cast<float>(0.91 - f), static_cast<float>(0.9 - f), 1);
  render_vectors(art_intro, ART_INTRO_DRAWN, static_cast<int32_t>((td - 3) * 55), timedelta);
}
