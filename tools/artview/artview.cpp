// velquanta-artview OUTDIR: draws each built-in picture whole (time 0, white
// on black, upright) into OUTDIR/<asset>.png, 1024x1024, and its build-up at
// a quarter, half and three quarters of its triangles into <asset>_25.png,
// <asset>_50.png and <asset>_75.png; OUTDIR is made when it is missing. Each
// PNG appears whole or not at all;
// the first that cannot be written ends the run with its reason.
#include <GL/gl.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "art.h"
#include "output_file.h"
#include "png_file.h"
#include "stop_signals.h"

namespace {

const int SIZE = 1024;
const int kStages[] = {25, 50, 75};
const char* const kUsage = "usage: velquanta-artview OUTDIR";

// Draws the first count triangles, unrotated, framed so the whole range fits
// the square with a small border and +y points up.
void draw(const art_asset& p, int count) {
  glViewport(0, 0, SIZE, SIZE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const double x0 = p.range[0], x1 = p.range[1], y0 = p.range[2], y1 = p.range[3];
  const double half = 0.52 * std::max(x1 - x0, y1 - y0);
  const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(cx - half, cx + half, cy - half, cy + half, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  if (p.per_triangle == 9)
    render_vectors4(p.data, p.drawn, count, 0.0f);
  else
    render_vectors3(p.data, p.drawn, count, 0.0f);
  glLoadIdentity();
  glFinish();
}

// Reads the picture back and writes it; GL reads the bottom row first.
bool capture(const std::string& path) {
  std::vector<unsigned char> rgb(static_cast<size_t>(SIZE) * SIZE * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The buffer drawn into: the back buffer, or the colour attachment where
  // SDL draws through a framebuffer object of its own (no GL_BACK there).
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer(static_cast<GLenum>(drawn));
  glReadPixels(0, 0, SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  std::string error;
  if (!png_save_rgb(path, rgb.data(), SIZE, SIZE, true, &error)) {
    fprintf(stderr, "velquanta-artview: %s\n", error.c_str());
    return false;
  }
  return true;
}

std::vector<std::string> output_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const art_asset& p : art_assets) {
    names.push_back(dir + "/" + p.name + ".png");
    for (int pct : kStages) names.push_back(dir + "/" + p.name + "_" + std::to_string(pct) + ".png");
  }
  return names;
}

// Every output looked at and tried before anything is drawn: a folder that
// cannot be made, two names for one file or a picture that cannot be
// written fail at once.
bool check_outputs(const std::string& dir, std::string* error) {
  if (!output_folder(dir)) {
    *error = output_failure(dir, errno);
    return false;
  }
  const std::vector<std::string> names = output_names(dir);
  std::vector<OutputFile> files(names.size());
  std::vector<const OutputFile*> all;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!output_look(&files[i], names[i])) {
      *error = output_failure(files[i], errno);
      return false;
    }
    all.push_back(&files[i]);
  }
  if (!output_distinct(all, error)) return false;
  for (OutputFile& f : files)
    if (!output_probe(&f)) {
      *error = output_failure(f, errno);
      return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    printf("%s\n", kUsage);
    return 0;
  }
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    fprintf(stderr, "velquanta-artview: %s\n", kUsage);
    return 2;
  }
  const std::string out = argv[1];
  std::string error;
  if (!check_outputs(out, &error)) {
    fprintf(stderr, "velquanta-artview: %s\n", error.c_str());
    return 2;
  }
  // SDL 1.2's compatibility layer over SDL2 would scale the pictures through
  // a framebuffer of its own, a level off the classic SDL's; unless the
  // user asks for that, draw straight into the window.
  setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
  // An X server that has just reset refuses connections for a moment. The
  // compatibility layer over SDL2 answers a repeated SDL_Init with success
  // and no error though it brought nothing up, so what counts is whether
  // video is up, and the reason is the one a failing call gave.
  std::string reason;
  for (int tries = 0; SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_WasInit(SDL_INIT_VIDEO); SDL_Delay(100)) {
    if (*SDL_GetError()) reason = SDL_GetError();
    if (++tries == 20) {
      fprintf(stderr, "velquanta-artview: cannot open a display for OpenGL: %s\n", reason.c_str());
      return 1;
    }
  }
  atexit(SDL_Quit);
  stop_signals_install();  // after SDL_Init, which sets handlers of its own
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(SIZE, SIZE, 32, SDL_OPENGL)) {
    // SDL shut down first: a text-mode driver (no display, on a terminal)
    // would take the message away with its screen.
    const std::string reason = SDL_GetError();
    SDL_Quit();
    fprintf(stderr, "velquanta-artview: cannot create an OpenGL context: %s\n", reason.c_str());
    return 1;
  }
  for (const art_asset& p : art_assets) {
    draw(p, p.drawn);
    if (!capture(out + "/" + p.name + ".png")) return 1;
    for (int pct : kStages) {
      draw(p, p.drawn * pct / 100);
      if (!capture(out + "/" + p.name + "_" + std::to_string(pct) + ".png")) return 1;
    }
  }
  return 0;
}
