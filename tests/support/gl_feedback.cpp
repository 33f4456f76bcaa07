/*
 * Runs a draw with OpenGL writing its primitives into a float buffer instead of rasterising them,
 * then decodes that stream into records.
 */
#include "gl_feedback.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

std::vector<FeedbackPrimitive> feedback_primitives(const std::function<void()>& draw) {
  // Room for the largest figure a scene draws: slot 1's bush in lines.
  static std::vector<GLfloat> buffer(4 << 20);
  // The buffer must be given before the switch to GL_FEEDBACK, which is an error without one.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, negative on overflow; the loop
  // then runs zero times and the result is empty.
  const GLint n = glRenderMode(GL_RENDER);
  if (n < 0) ADD_FAILURE() << "feedback buffer overflow";

  std::vector<FeedbackPrimitive> out;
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
      case GL_PASS_THROUGH_TOKEN:  // a marker value, no vertex
        ++at;
        continue;
      default:  // points, bitmaps and pixel rectangles carry one vertex
        count = 1;
        break;
    }
    // Each vertex is seven floats, so a line takes 1 + 2 x 7 = 15 and a triangle 2 + 3 x 7 = 23.
    for (int k = 0; k < count; ++k, at += 7)
      prim.vertices.push_back({buffer[at], buffer[at + 1], buffer[at + 2], buffer[at + 3], buffer[at + 4],
                               buffer[at + 5], buffer[at + 6]});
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
