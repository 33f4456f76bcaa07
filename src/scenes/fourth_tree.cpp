// Fourth tree scene: slot 2 in fine lines over a 10x10 grid of pulsing
// points, and two extra quads under its trail.
#include <GL/gl.h>

#include "scene_content.h"

void fourth_tree_growth(float) {}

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

void fourth_tree_content() {}
