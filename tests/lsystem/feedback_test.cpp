// The feedback capture and the pixel read-back under a framebuffer object,
// as where SDL draws the window through one of its own.
#include <gtest/gtest.h>

#include "feedback.h"
#include "gl_window.h"

namespace {

TEST(Feedback, CaptureAndReadBackKeepTheFramebufferInUse) {
  ASSERT_TRUE(open_gl_window());
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint colour = 0;
  const GLuint fbo = new_framebuffer(1024, 768, &colour);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

  const auto prims = capture(1.0f, [] {
    glBegin(GL_LINES);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(0.5f, 0.0f);
    glEnd();
  });
  EXPECT_EQ(lines_of(prims).size(), 1u);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(fbo)) << "the capture puts back the framebuffer it found";

  glViewport(0, 0, 1024, 768);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const Rgb px = read_pixel(10, 10);  // this framebuffer has no back buffer to read
  EXPECT_EQ(px.r, 51);
  EXPECT_EQ(px.g, 102);
  EXPECT_EQ(px.b, 153);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
}

}  // namespace
