#include "startup.h"

#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx.h"
#include "lsystem.h"
#include "playback.h"
#include "scenes.h"
#include "synth.h"

SDL_Surface* screen = nullptr;

Uint32 video_flags(int argc, char** argv) {
  // The whole argument, so nothing past a shorter one is ever read.
  if (argc >= 2 && strcmp(argv[1], "-w") == 0) return SDL_OPENGL;
  return SDL_OPENGL | SDL_FULLSCREEN;
}

// Without a display, run from a terminal, SDL 1.2 falls back to a text-mode
// video driver that draws on the terminal's alternate screen, and whatever
// is printed while it is up vanishes when SDL shuts it down. So SDL's reason
// is taken first, SDL shut down, and only then the message printed.
[[noreturn]] static void sdl_fatal(const char* what) {
  char reason[512];
  snprintf(reason, sizeof reason, "%s", SDL_GetError());
  SDL_Quit();
  fprintf(stderr, "%s: %s\n", what, reason);
  exit(1);
}

void init_sdl() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) sdl_fatal("Unable to init SDL");
  atexit(SDL_Quit);
}

// The classic SDL 1.2 gives the X window both names; the compatibility
// layer over SDL2 passes only the title on, so the icon title is also set
// on the window directly once it exists.
static void set_icon_title(const char* icon) {
#ifdef __EMSCRIPTEN__
  (void)icon;  // a browser page has a title only
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.wmwindow) return;
  if (info.info.x11.lock_func) info.info.x11.lock_func();
  XSetIconName(info.info.x11.display, info.info.x11.wmwindow, icon);
  XFlush(info.info.x11.display);
  if (info.info.x11.unlock_func) info.info.x11.unlock_func();
#endif
}

void set_captions(const char* title, const char* icon) {
  SDL_WM_SetCaption(title, icon);
  if (screen) set_icon_title(icon);
}

void open_video(int argc, char** argv) {
  set_captions(CAPTION_PRECALC, CAPTION_ICON);
  screen = SDL_SetVideoMode(1024, 768, 32, video_flags(argc, argv));
  if (!screen) sdl_fatal("Unable to set 1024x768 video");
  set_icon_title(CAPTION_ICON);
}

void build_lsystems() {
  lsystem_clear_rules();
  lsystem_define();
  lsystem_iteration();
}

bool open_audio() {
  SDL_AudioSpec wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.freq = 44100;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  wanted.silence = 0;
  wanted.samples = 4096;
  wanted.size = 0;
  wanted.callback = synthCallback;
  wanted.userdata = &synthBuffer[0];
  return SDL_OpenAudio(&wanted, nullptr) == 0;
}

void init_gl_state() {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  texture = EmptyTexture(512);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glLineWidth(1.0f);
}

void build_shaders() {
  glewInit();  // its result is not examined; the extension flags decide
  RequireShaderSupport();
  BuildDeformProgram();
}

int main_loop() {
  SDL_Event event;
  for (;;) {
    render();
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_ESCAPE) return 0;
      if (event.type == SDL_QUIT) return 0;
    }
  }
}

int SDL_main(int argc, char** argv) {
  init_sdl();
  open_video(argc, argv);
  build_lsystems();
  SDL_Delay(5000);
  if (!open_audio()) {
    fwrite("SDL_OpenAudio() failed\n", 1, 23, stderr);
    SDL_Quit();
    return 1;
  }
  init_gl_state();
  build_shaders();
  SDL_ShowCursor(SDL_DISABLE);
  synth_render(synthBuffer);
  // Under the audio lock, which the audio thread holds around every
  // callback: the finished song is handed over before the first one reads it.
  SDL_LockAudio();
  SDL_PauseAudio(0);
  SDL_UnlockAudio();
  set_captions(CAPTION_SHOW, CAPTION_ICON);
  return main_loop();
}
