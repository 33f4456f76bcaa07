#include "feedback.h"

#include "gl_window.h"

namespace {

// The window's framebuffer is stored upside down, and flipping y back about
// its height of 768 costs the low bits of every y; a framebuffer object of
// the test's own keeps y as exact as x.
void bind_own_framebuffer() {
  static GLuint colour = 0;
  static const GLuint fbo = new_framebuffer(64, 64, &colour);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

}  // namespace

std::vector<FeedbackPrimitive> capture(float scale, const std::function<void()>& draw) {
  // The binding found here is put back afterwards: it need not be 0 (SDL may
  // draw the window through a framebuffer object of its own).
  GLint found = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &found);
  bind_own_framebuffer();
  const int s = static_cast<int>(scale);
  glViewport(-s, -s, 2 * s, 2 * s);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f / scale, 1.0f / scale, 1.0f / scale);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  std::vector<FeedbackPrimitive> out = feedback_primitives(draw);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(found));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Window coordinates are turtle units already; depth range 0 to 1 holds z.
  for (FeedbackPrimitive& prim : out)
    for (FeedbackVertex& v : prim.vertices) v.z = (v.z * 2.0f - 1.0f) * scale;
  return out;
}
