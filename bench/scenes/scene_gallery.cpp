// Plays the show offline at a fixed 30 frames per second of frame clock and
// writes the screen as PNG at chosen moments, to look at what each scene
// draws. Music time follows the frame clock at the playback rate and stops
// at the pause; the sync values are synthetic pulses (the real ones need the
// whole song). Usage: scene_gallery OUTDIR td1 td2 ...
#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "playback.h"
#include "png_file.h"
#include "scenes.h"
#include "startup.h"

namespace {

void write_screen(const std::string& path) {
  std::vector<uint8_t> px(1024 * 768 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The buffer drawn into: the back buffer, or the colour attachment where
  // SDL draws through a framebuffer object of its own (no GL_BACK there).
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer(static_cast<GLenum>(drawn));
  glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  std::string error;
  if (!png_save_rgb(path, px.data(), 1024, 768, true, &error)) fprintf(stderr, "scene_gallery: %s\n", error.c_str());
}

void synthetic_sync(double td) {
  auto pulse = [](double v) { return static_cast<float>(v > 0 ? v : 0); };
  stringsEnv = pulse(0.5 + 0.5 * sin(td * 0.7));
  basariEnv = pulse(sin(td * 12.0));
  snareEnv = pulse(sin(td * 6.0));
  melodiaEnv = pulse(0.6 * sin(td * 2.3));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s OUTDIR td...\n", argv[0]);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(1024, 768, 32, SDL_OPENGL)) {
    fprintf(stderr, "no display: %s\n", SDL_GetError());
    return 1;
  }
  build_lsystems();
  init_gl_state();
  build_shaders();
  std::vector<double> shots;
  for (int k = 2; k < argc; ++k) shots.push_back(atof(argv[k]));
  size_t next = 0;
  const double frame = 1.0 / 30;
  for (int n = 0; next < shots.size(); ++n) {
    const double td = n * frame;
    timedelta = static_cast<float>(td);
    synthetic_sync(td);
    // The playback position the frame clock would have reached, and the
    // music time the clocks derive from it, frozen at the pause.
    float T = music_time(static_cast<int32_t>(td * SYNTH_SAMPLE_RATE));
    if (music_paused_at(T)) T = static_cast<float>(MUSIC_PAUSE_TIME);
    render_scenes(T);
    if (td + frame / 2 >= shots[next]) {
      char name[64];
      snprintf(name, sizeof name, "/td%06.2f.png", shots[next]);
      write_screen(argv[1] + std::string(name));
      ++next;
    }
    SDL_GL_SwapBuffers();
  }
  return 0;
}
