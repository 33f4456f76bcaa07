// The credits' wire sphere: the toolchain has no quadrics, so the browser
// build brings a small one of its own. It draws the same net as a
// wireframe quadric sphere: a line strip per inner latitude and one per
// longitude, through the immediate-mode shim, with the poles on the z axis.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

struct GLUquadric {
  GLenum draw_style;
};

namespace {

GLUquadric the_quadric = {GLU_FILL};

void latitude(double radius, int slices, double polar) {
  const double ring = radius * std::sin(polar), z = radius * std::cos(polar);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i <= slices; ++i) {
    const double azimuth = 2 * M_PI * (i == slices ? 0 : i) / slices;
    glVertex3f(static_cast<float>(ring * std::sin(azimuth)), static_cast<float>(ring * std::cos(azimuth)),
               static_cast<float>(z));
  }
  glEnd();
}

void longitude(double radius, int stacks, double azimuth) {
  const double sx = std::sin(azimuth), cy = std::cos(azimuth);
  glBegin(GL_LINE_STRIP);
  for (int j = 0; j <= stacks; ++j) {
    const double polar = M_PI * j / stacks;
    const double ring = radius * std::sin(polar);
    glVertex3f(static_cast<float>(ring * sx), static_cast<float>(ring * cy), static_cast<float>(radius * std::cos(polar)));
  }
  glEnd();
}

}  // namespace

extern "C" {

// One quadric serves every caller; the demo asks for one and keeps it.
GLUquadric* gluNewQuadric() { return &the_quadric; }
void gluDeleteQuadric(GLUquadric*) {}
void gluQuadricDrawStyle(GLUquadric* quadric, GLenum style) { quadric->draw_style = style; }

// Only the wireframe style is drawn; the demo uses no other.
void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks) {
  if (quadric->draw_style != GLU_LINE || slices < 2 || stacks < 2) return;
  for (int j = 1; j < stacks; ++j) latitude(radius, slices, M_PI * j / stacks);
  for (int i = 0; i < slices; ++i) longitude(radius, stacks, 2 * M_PI * i / slices);
}

}  // extern "C"
