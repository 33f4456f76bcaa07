#include "gl_window.h"

#include <SDL/SDL.h>

#include <cstdlib>

bool open_gl_window() {
  static int state = 0;  // 0 untried, 1 open, -1 failed
  if (state != 0) return state > 0;
  state = -1;
  if (!getenv("DISPLAY")) return false;
  setenv("SDL_VIDEODRIVER", "x11", 0);  // never the text-mode fallback
  // Where SDL 1.2 is the compatibility layer over SDL2 it draws OpenGL into
  // a framebuffer of its own and scales that onto the window, which moves
  // pixels by a level; without it the frames are the classic SDL's bytes.
  setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(1024, 768, 32, SDL_OPENGL)) return false;
  glewInit();
  state = 1;
  return true;
}

// Reads from the buffer the frame is drawn into: the window's back buffer,
// or the colour attachment of whatever framebuffer object is bound (there
// GL_BACK does not exist and reading it is an error).
static void read_drawn_buffer() {
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer(static_cast<GLenum>(drawn));
}

Rgb read_pixel(int x, int y) {
  uint8_t px[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  read_drawn_buffer();
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2]};
}

std::vector<uint8_t> read_pixels(int x, int y, int w, int h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  read_drawn_buffer();
  glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  return out;
}

GLuint new_framebuffer(int width, int height, GLuint* colour) {
  glGenRenderbuffers(1, colour);
  glBindRenderbuffer(GL_RENDERBUFFER, *colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
  return fbo;
}
