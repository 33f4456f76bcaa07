/*
 * Moves frames through a ring of slots by three running counters, where released never passes
 * collected nor collected passes issued when the calls are made in order. Issue reads into the
 * next slot, collect yields the oldest unread frame's rows, and release makes that slot usable
 * again. A counter modulo the capacity names its slot; serial mode is the same ring with one slot
 * in plain memory.
 */
#include "readback.h"

#include <cstdio>

// The scenes may leave an error of their own behind (a rejected point size):
// it is cleared before the read-back's calls, so only theirs count.
static void forget_errors() {
  // Each call returns and clears one recorded error, and several may be waiting.
  while (glGetError() != GL_NO_ERROR) {
  }
}

static bool gl_clean(const char* what, std::string& error) {
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return true;
  char text[96];
  snprintf(text, sizeof text, "OpenGL error 0x%04x %s", e, what);
  error = text;
  forget_errors();
  return false;
}

static size_t frame_bytes(const Readback& r) { return static_cast<size_t>(r.width) * r.height * 3; }

// Under a framebuffer of the SDL layer's own (SDL 1.2 over SDL2) there is
// no back buffer to read: the frame is read from the buffer the current draw
// framebuffer draws into, and the read binding found is put back after.
struct ReadSource {
  bool framebuffers = false;
  GLint read_fbo = 0, draw_fbo = 0;
  GLint read_buffer = GL_BACK;  // of the framebuffer bound for reading
};

// The read buffer is a setting of the bound framebuffer, so it is queried only after the draw
// framebuffer is bound for reading.
static ReadSource bind_read_source() {
  ReadSource s;
  s.framebuffers = GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object;
  GLint draw_buffer = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
  if (s.framebuffers) {
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.read_fbo);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.draw_fbo);
    if (s.read_fbo != s.draw_fbo) glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(s.draw_fbo));
  }
  glGetIntegerv(GL_READ_BUFFER, &s.read_buffer);
  glReadBuffer(static_cast<GLenum>(draw_buffer));
  return s;
}

// The reverse order of binding: the read buffer goes back while its own framebuffer is still
// bound.
static void restore_read_source(const ReadSource& s) {
  glReadBuffer(static_cast<GLenum>(s.read_buffer));
  if (s.framebuffers && s.read_fbo != s.draw_fbo) glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(s.read_fbo));
}

bool readback_open(Readback& r, int width, int height, bool overlapped, std::string& error) {
  r.width = width;
  r.height = height;
  forget_errors();
  // Rows are packed without padding, as frame_bytes counts them; at an alignment of 4, a row of 3
  // pixels would take 12 bytes, not 9.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // A trial run, so that an unreadable buffer fails here and not at the first frame.
  restore_read_source(bind_read_source());
  if (!gl_clean("choosing the buffer to read frames from", error)) return false;

  r.overlapped = overlapped && (GLEW_VERSION_2_1 || GLEW_ARB_pixel_buffer_object);
  if (!r.overlapped) {
    r.scratch = new uint8_t[frame_bytes(r)];
    return true;
  }
  glGenBuffers(kReadbackRing, r.pbo);
  for (GLuint pbo : r.pbo) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(frame_bytes(r)), nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return gl_clean("making the pixel buffers", error);
}

static int capacity(const Readback& r) { return r.overlapped ? kReadbackRing : 1; }

bool readback_full(const Readback& r) { return r.issued - r.released == capacity(r); }

// With a lag of 2, frame 0 falls due once frames 0, 1 and 2 are issued; serial, a frame is due at
// once.
bool readback_due(const Readback& r) { return r.issued - r.collected > (r.overlapped ? kReadbackLag : 0); }

bool readback_pending(const Readback& r) { return r.issued > r.collected; }

bool readback_issue(Readback& r, int64_t frame, std::string& error) {
  forget_errors();
  const ReadSource source = bind_read_source();
  // The caller makes sure the ring is not full; otherwise this slot would still hold an unreleased
  // frame.
  const int slot = static_cast<int>(r.issued % capacity(r));
  if (!r.overlapped) {
    glReadPixels(0, 0, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, r.scratch);
  } else {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, r.pbo[slot]);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer.
    glReadPixels(0, 0, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  restore_read_source(source);
  r.held[slot] = frame;
  ++r.issued;
  return gl_clean("reading a frame back", error);
}

bool readback_collect(Readback& r, int64_t& frame, const uint8_t*& rows, std::string& error) {
  const int slot = static_cast<int>(r.collected % capacity(r));
  frame = r.held[slot];
  rows = r.scratch;
  if (r.overlapped) {
    forget_errors();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, r.pbo[slot]);
    rows = static_cast<const uint8_t*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    // Unbinding leaves the buffer mapped, so rows stays valid.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!rows) {
      // Called only to clear the error; its text is replaced by the next line.
      gl_clean("", error);
      error = "cannot map a pixel buffer to read a frame back";
      return false;
    }
    if (!gl_clean("mapping a frame read back", error)) return false;
  }
  ++r.collected;
  return true;
}

bool readback_release(Readback& r, std::string& error) {
  const int slot = static_cast<int>(r.released % capacity(r));
  r.held[slot] = -1;
  ++r.released;
  if (!r.overlapped) return true;
  forget_errors();
  glBindBuffer(GL_PIXEL_PACK_BUFFER, r.pbo[slot]);
  // Unmapped before the slot comes round again, since GL refuses to read pixels into a mapped
  // buffer.
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return gl_clean("giving a pixel buffer back", error);
}

// Rows handed out by collect are invalid after this, so their readers must have finished.
void readback_close(Readback& r) {
  // Deleting a buffer unmaps it.
  if (r.overlapped) glDeleteBuffers(kReadbackRing, r.pbo);
  delete[] r.scratch;
  r.scratch = nullptr;
}
