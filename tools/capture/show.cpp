#include "show.h"

#include <cstdlib>

#include "gfx.h"
#include "playback.h"
#include "scenes.h"
#include "startup.h"
#include "stop.h"
#include "synth.h"

bool start_show(std::string& error) {
  // The SDL 1.2 layer over SDL2 scales OpenGL output through a framebuffer
  // of its own, which moves pixels by a level; drawn unscaled, the frames
  // are those of the classic SDL 1.2. The user's own setting stands.
  setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) {
    error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  atexit(SDL_Quit);
  // SDL turns SIGINT and SIGTERM into quit events; the capture ends on them
  // at once instead.
  stop_on_signals();
  SDL_WM_SetCaption("velquanta-capture", "velquanta-capture");
  if (!SDL_SetVideoMode(kCaptureWidth, kCaptureHeight, 32, SDL_OPENGL)) {
    error = std::string("cannot open a 1024x768 OpenGL window: ") + SDL_GetError();
    return false;
  }
  build_lsystems();
  init_gl_state();
  build_shaders();
  synth_render(synthBuffer);
  return true;
}

void draw_frame(VirtualClock& clock, int64_t k) {
  timedelta = frame_clock(k, clock.rate);
  int32_t position = clock_position(clock, k);
  sync_snapshot(position);
  render_scenes(music_time(position));
}

bool window_closed() {
  SDL_Event event;
  bool closed = false;
  while (SDL_PollEvent(&event))
    if (event.type == SDL_QUIT) closed = true;
  return closed;
}
