// The demo's start-up beyond its fixed wait, measured on the real binary:
// preloaded into build/velquanta, this notes when the five-second wait
// (SDL_Delay) ends, when the synthesis starts (the cursor is hidden right
// before it), when playback starts (right after the synthesis) and
// when the first frame of the show is swapped, prints the seconds between
// them to standard error and ends the process there.
// Everything between (audio device, GL state, shaders, the synthesis) is
// what the viewer waits for after the caption's five seconds.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

double wait_end = -1.0, synthesis_start = -1.0, playback_start = -1.0;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

extern "C" {

void SDL_Delay(uint32_t ms) {
  using Delay = void (*)(uint32_t);
  static Delay real = reinterpret_cast<Delay>(dlsym(RTLD_NEXT, "SDL_Delay"));
  real(ms);
  if (ms >= 5000) wait_end = now();
}

// The cursor is hidden right before the synthesis: what comes before it is
// the audio device and the GL set-up.
int SDL_ShowCursor(int toggle) {
  using Show = int (*)(int);
  static Show real = reinterpret_cast<Show>(dlsym(RTLD_NEXT, "SDL_ShowCursor"));
  int result = real(toggle);
  if (wait_end >= 0.0 && synthesis_start < 0.0) synthesis_start = now();
  return result;
}

// Playback starts right after the synthesis: what follows is the first frame.
void SDL_PauseAudio(int pause_on) {
  using Pause = void (*)(int);
  static Pause real = reinterpret_cast<Pause>(dlsym(RTLD_NEXT, "SDL_PauseAudio"));
  real(pause_on);
  if (pause_on == 0 && playback_start < 0.0) playback_start = now();
}

void SDL_GL_SwapBuffers(void) {
  using Swap = void (*)(void);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  real();
  if (wait_end >= 0.0) {
    double end = now();
    std::fprintf(stderr, "startup_after_wait_s=%.3f (to playback %.3f: set-up %.3f, synthesis %.3f; first frame %.3f)\n",
                 end - wait_end, playback_start - wait_end, synthesis_start - wait_end, playback_start - synthesis_start,
                 end - playback_start);
    _exit(0);
  }
}

}  // extern "C"
