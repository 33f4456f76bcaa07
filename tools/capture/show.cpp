#include "show.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#include "gfx.h"
#include "playback.h"
#include "scenes.h"
#include "startup.h"
#include "stop_signals.h"
#include "synth.h"

// The song, rendered on a thread of its own while the window is watched.
// What the render throws (std::bad_alloc when memory is short) comes out
// here, on the calling thread.
static bool render_song_watching_window() {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker;
  try {
    worker = std::thread([&done, &failure] {
      try {
        synth_render(synthBuffer);
      } catch (...) {
        failure = std::current_exception();
      }
      done.store(true);
    });
  } catch (const std::system_error&) {
    synth_render(synthBuffer);
    return !window_closed();
  }
  bool closed = false;
  while (!done.load() && !(closed = window_closed())) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (closed) {
    // The render cannot be stopped halfway; the process ends without it.
    worker.detach();
    return false;
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return true;
}

ShowStart start_show(std::string& error) {
  // The SDL 1.2 layer over SDL2 scales OpenGL output through a framebuffer
  // of its own, which moves pixels by a level; drawn unscaled, the frames
  // are those of the classic SDL 1.2. The user's own setting stands.
  setenv("SDL12COMPAT_OPENGL_SCALING", "0", 0);
  // SDL turns SIGINT and SIGTERM into quit events; the capture ends on them
  // at once instead. They wait while SDL starts, so none slips in between.
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  const bool sdl = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) >= 0;
  stop_signals_install();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!sdl) {
    error = std::string("cannot start SDL: ") + SDL_GetError();
    return ShowStart::failed;
  }
  atexit(SDL_Quit);
  SDL_WM_SetCaption("velquanta-capture", "velquanta-capture");
  if (!SDL_SetVideoMode(kCaptureWidth, kCaptureHeight, 32, SDL_OPENGL)) {
    error = std::string("cannot open a 1024x768 OpenGL window: ") + SDL_GetError();
    SDL_Quit();  // before the message: a text-mode driver takes its screen with it
    return ShowStart::failed;
  }
  build_lsystems();
  init_gl_state();
  build_shaders();
  return render_song_watching_window() ? ShowStart::ready : ShowStart::window_closed;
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

std::vector<int16_t> range_soundtrack(FrameRate rate, int64_t first, int64_t end) {
  int64_t audio_first = steady_total(first, rate), audio_end = steady_total(end, rate);
  std::vector<int16_t> pcm(static_cast<size_t>(audio_end - audio_first) * 2);
  audio_track(synthBuffer, pause_total(rate), audio_first, audio_end - audio_first, pcm.data());
  return pcm;
}
