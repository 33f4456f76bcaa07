// The screen-space view: 1024x768 units with y down, whatever the viewport,
// so trail and full-screen quads are written in the same units.
#include "gfx.h"

void ViewOrtho() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1024, 768, 0, -5, 5);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void ViewPerspective() {
  // Back to the saved matrices: the identity projection of the base view.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
