#include "gl_window.h"

#include <SDL/SDL.h>

#include <cstdlib>

bool open_gl_window() {
  static int state = 0;  // 0 untried, 1 open, -1 failed
  if (state != 0) return state > 0;
  state = -1;
  if (!getenv("DISPLAY")) return false;
  setenv("SDL_VIDEODRIVER", "x11", 0);  // never the text-mode fallback
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(1024, 768, 32, SDL_OPENGL)) return false;
  glewInit();
  state = 1;
  return true;
}

Rgb read_pixel(int x, int y) {
  uint8_t px[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2]};
}

std::vector<uint8_t> read_pixels(int x, int y, int w, int h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  return out;
}
