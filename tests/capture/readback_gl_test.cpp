// Reading frames back on real Mesa OpenGL, through the ring of pixel
// buffers and directly, from the default framebuffer and from one the SDL
// layer over SDL2 would draw through: the pixels come out top row first,
// no GL error is raised, and the read binding found is put back.
#include <gtest/gtest.h>

#include <vector>

#include "gl_window.h"
#include "readback.h"

namespace {

constexpr int kW = 1024, kH = 768;

// Top half red, bottom half blue, in window coordinates (origin bottom-left).
void draw_halves() {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kW, kH / 2);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, kH / 2, kW, kH / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void expect_halves(const std::vector<uint8_t>& rgb, const char* what) {
  const uint8_t* top = &rgb[(10 * kW + 10) * 3];
  const uint8_t* bottom = &rgb[((kH - 10) * kW + 10) * 3];
  EXPECT_EQ(top[0], 255) << what;
  EXPECT_EQ(top[1], 0) << what;
  EXPECT_EQ(top[2], 0) << what;
  EXPECT_EQ(bottom[0], 0) << what;
  EXPECT_EQ(bottom[2], 255) << what;
}

TEST(Readback, FramesComeOutTopFirstFromTheFramebufferInUse) {
  if (!open_gl_window()) GTEST_SKIP() << "no display";
  GLuint fbo = 0, colour = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  struct Case {
    const char* what;
    GLuint framebuffer;
    bool overlapped;
  };
  for (const Case& c : {Case{"default, ring", 0, true}, Case{"default, direct", 0, false},
                        Case{"own framebuffer, ring", fbo, true}, Case{"own framebuffer, direct", fbo, false}}) {
    // Green everywhere else, so a read from the wrong buffer shows.
    for (GLuint f : {GLuint{0}, fbo}) {
      glBindFramebuffer(GL_FRAMEBUFFER, f);
      glClearColor(0, 1, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    // Drawn with a read binding of its own; the read-back must not keep it.
    GLuint other = c.framebuffer ? 0 : fbo;
    std::string error;
    Readback r;
    ASSERT_TRUE(readback_open(r, kW, kH, c.overlapped, error)) << c.what << ": " << error;
    EXPECT_EQ(r.overlapped, c.overlapped) << c.what;
    std::vector<uint8_t> rgb(kW * kH * 3);
    for (int64_t frame = 0; frame < 5; ++frame) {
      draw_halves();
      glBindFramebuffer(GL_READ_FRAMEBUFFER, other);
      if (readback_full(r)) {
        int64_t got = -1;
        ASSERT_TRUE(readback_collect(r, got, rgb.data(), error)) << c.what << ": " << error;
        expect_halves(rgb, c.what);
      }
      ASSERT_TRUE(readback_issue(r, frame, error)) << c.what << ": " << error;
      GLint read = -1;
      glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
      EXPECT_EQ(read, static_cast<GLint>(other)) << c.what;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, c.framebuffer);
      if (!c.overlapped) {
        int64_t got = -1;
        ASSERT_TRUE(readback_collect(r, got, rgb.data(), error)) << c.what << ": " << error;
        EXPECT_EQ(got, frame);
        expect_halves(rgb, c.what);
      }
    }
    int64_t expected = 5 - kReadbackRing;
    while (readback_pending(r)) {
      int64_t got = -1;
      ASSERT_TRUE(readback_collect(r, got, rgb.data(), error)) << c.what << ": " << error;
      EXPECT_EQ(got, expected++) << c.what;
      expect_halves(rgb, c.what);
    }
    readback_close(r);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
