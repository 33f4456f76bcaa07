#include "feedback.h"

#include "gl_window.h"

namespace {

// The window's framebuffer is stored upside down, and flipping y back about
// its height of 768 costs the low bits of every y; a framebuffer object of
// the test's own keeps y as exact as x.
void bind_own_framebuffer() {
  static GLuint fbo = 0;
  if (!fbo) {
    GLuint colour = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

}  // namespace

std::vector<FeedbackPrimitive> capture(float scale, const std::function<void()>& draw) {
  static std::vector<GLfloat> buffer(1 << 20);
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
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint n = glRenderMode(GL_RENDER);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(found));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  std::vector<FeedbackPrimitive> out;
  auto vertex = [&](GLint& at) {
    // Window coordinates back to turtle units; depth range 0 to 1 holds z.
    FeedbackVertex v;
    v.x = buffer[at];
    v.y = buffer[at + 1];
    v.z = (buffer[at + 2] * 2.0f - 1.0f) * scale;
    v.r = buffer[at + 3];
    v.g = buffer[at + 4];
    v.b = buffer[at + 5];
    v.a = buffer[at + 6];
    at += 7;
    return v;
  };
  for (GLint at = 0; at < n;) {
    FeedbackPrimitive prim;
    prim.token = static_cast<int>(buffer[at++]);
    int count = 0;
    switch (prim.token) {
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        count = 2;
        break;
      case GL_POLYGON_TOKEN:
        count = static_cast<int>(buffer[at++]);
        break;
      case GL_PASS_THROUGH_TOKEN:
        ++at;
        break;
      default:  // points, bitmaps and pixel rectangles carry one vertex
        count = 1;
        break;
    }
    for (int k = 0; k < count; ++k) prim.vertices.push_back(vertex(at));
    out.push_back(prim);
  }
  return out;
}

std::vector<FeedbackPrimitive> lines_of(const std::vector<FeedbackPrimitive>& primitives) {
  std::vector<FeedbackPrimitive> lines;
  for (const FeedbackPrimitive& prim : primitives)
    if (prim.token == GL_LINE_TOKEN || prim.token == GL_LINE_RESET_TOKEN) lines.push_back(prim);
  return lines;
}
