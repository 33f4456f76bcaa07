// velquanta-artview OUTDIR: draws each built-in picture whole (time 0, white
// on black, upright) into OUTDIR/<asset>.png, 1024x1024, and its build-up at
// a quarter, half and three quarters of its triangles into <asset>_25.png,
// <asset>_50.png and <asset>_75.png.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art.h"

namespace {

const int SIZE = 1024;

struct Picture {
  const char* name;
  const float* data;
  int size;  // triangles drawn at most
  bool spatial;
  double x0, x1, y0, y1;
};

const Picture pictures[] = {
    {"art_intro", art_intro, 1728, false, -0.1036, 0.0959, -0.1092, 0.0972},
    {"art_title", art_title, 470, false, -0.0817, 0.0908, -0.0764, 0.0730},
    {"art_credits", art_credits, 1032, false, -0.2191, 0.2290, -0.1102, 0.1472},
    {"art_portrait1", art_portrait1, 1124, false, -0.0310, 0.1728, -0.0986, 0.0970},
    {"art_portrait2", art_portrait2, 671, false, -0.0775, 0.0594, -0.0817, 0.0997},
    {"art_portrait3", art_portrait3, 1215, true, -0.5078, 0.2681, -0.4334, 0.4453},
    {"art_logo", art_logo, 411, false, -0.1051, 0.1288, -0.0871, 0.0928},
};

bool write_png(const std::string& path, const std::vector<unsigned char>& rgb) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, SIZE, SIZE, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // GL reads bottom row first; PNG wants the top row first.
  for (int y = SIZE - 1; y >= 0; --y) png_write_row(png, &rgb[static_cast<size_t>(y) * SIZE * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
  return true;
}

// Draws the first count triangles, unrotated, framed so the whole range fits
// the square with a small border and +y points up.
void draw(const Picture& p, int count) {
  glViewport(0, 0, SIZE, SIZE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const double half = 0.52 * std::max(p.x1 - p.x0, p.y1 - p.y0);
  const double cx = 0.5 * (p.x0 + p.x1), cy = 0.5 * (p.y0 + p.y1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(cx - half, cx + half, cy - half, cy + half, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  if (p.spatial)
    render_vectors4(p.data, p.size, count, 0.0f);
  else
    render_vectors3(p.data, p.size, count, 0.0f);
  glLoadIdentity();
  glFinish();
}

bool capture(const std::string& path) {
  std::vector<unsigned char> rgb(static_cast<size_t>(SIZE) * SIZE * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The buffer drawn into: the back buffer, or the colour attachment where
  // SDL draws through a framebuffer object of its own (no GL_BACK there).
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer(static_cast<GLenum>(drawn));
  glReadPixels(0, 0, SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  if (!write_png(path, rgb)) {
    fprintf(stderr, "velquanta-artview: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: velquanta-artview OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  // SDL 1.2's compatibility layer over SDL2 would scale the pictures through
  // a framebuffer of its own, a level off the classic SDL's; unless the
  // user asks for that, draw straight into the window.
  setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
  // An X server that has just reset refuses connections for a moment.
  int tries = 0;
  while (SDL_Init(SDL_INIT_VIDEO) < 0 && ++tries < 20) SDL_Delay(100);
  if (tries == 20) {
    fprintf(stderr, "velquanta-artview: cannot open a display for OpenGL: %s\n", SDL_GetError());
    return 1;
  }
  atexit(SDL_Quit);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(SIZE, SIZE, 32, SDL_OPENGL)) {
    fprintf(stderr, "velquanta-artview: cannot create an OpenGL context: %s\n", SDL_GetError());
    return 1;
  }
  for (const Picture& p : pictures) {
    draw(p, p.size);
    if (!capture(out + "/" + p.name + ".png")) return 1;
    for (int pct : {25, 50, 75}) {
      draw(p, p.size * pct / 100);
      if (!capture(out + "/" + p.name + "_" + std::to_string(pct) + ".png")) return 1;
    }
  }
  return 0;
}
