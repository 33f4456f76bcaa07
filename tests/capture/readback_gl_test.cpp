// Reading frames back on real Mesa OpenGL, through the ring of pixel
// buffers and directly, from the default framebuffer and from one the SDL
// layer over SDL2 would draw through: each frame comes out whole, bottom row
// first as GL reads it, in the order read, and stays so until its buffer is
// given back; no GL error is raised, and the read binding found is put back.
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "gl_window.h"
#include "readback.h"

namespace {

constexpr int kW = 1024, kH = 768;

// The frame's own green in the bottom half.
uint8_t green_of(int64_t frame) { return static_cast<uint8_t>(frame * 20); }

// Top half red, bottom half blue with the frame's green, in window
// coordinates (origin bottom-left).
void draw_halves(int64_t frame) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kW, kH / 2);
  glClearColor(0, green_of(frame) / 255.0f, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, kH / 2, kW, kH / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Rows come bottom row first, as GL reads them.
void expect_halves(const uint8_t* rows, int64_t frame, const char* what) {
  const uint8_t* top = &rows[((kH - 10) * kW + 10) * 3];
  const uint8_t* bottom = &rows[(10 * kW + 10) * 3];
  EXPECT_EQ(top[0], 255) << what;
  EXPECT_EQ(top[1], 0) << what;
  EXPECT_EQ(top[2], 0) << what;
  EXPECT_EQ(bottom[0], 0) << what;
  EXPECT_EQ(bottom[1], green_of(frame)) << what << ", frame " << frame;
  EXPECT_EQ(bottom[2], 255) << what;
}

TEST(Readback, FramesComeOutWholeAndInOrderFromTheFramebufferInUse) {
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
    // More frames than the ring holds; a frame collected is looked at again
    // as its buffer is given back.
    const int64_t frames = kReadbackRing + 4;
    std::deque<std::pair<int64_t, const uint8_t*>> out;
    int64_t expected = 0;
    auto collect = [&] {
      int64_t got = -1;
      const uint8_t* rows = nullptr;
      ASSERT_TRUE(readback_collect(r, got, rows, error)) << c.what << ": " << error;
      EXPECT_EQ(got, expected++) << c.what;
      expect_halves(rows, got, c.what);
      out.emplace_back(got, rows);
    };
    for (int64_t frame = 0; frame < frames; ++frame) {
      draw_halves(frame);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, other);
      if (readback_full(r)) {
        ASSERT_FALSE(out.empty()) << c.what;
        expect_halves(out.front().second, out.front().first, c.what);
        out.pop_front();
        ASSERT_TRUE(readback_release(r, error)) << c.what << ": " << error;
      }
      ASSERT_TRUE(readback_issue(r, frame, error)) << c.what << ": " << error;
      GLint read = -1;
      glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
      EXPECT_EQ(read, static_cast<GLint>(other)) << c.what;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, c.framebuffer);
      while (readback_due(r)) collect();
      // Serial, the frame is there at once.
      if (!c.overlapped) {
        EXPECT_EQ(expected, frame + 1) << c.what;
      }
    }
    while (readback_pending(r)) collect();
    EXPECT_EQ(expected, frames) << c.what;
    for (const auto& [frame, rows] : out) expect_halves(rows, frame, c.what);
    readback_close(r);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
