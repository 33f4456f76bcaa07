// Start-up and the main loop. Each start-up step is a function of its own so
// that the order reads top to bottom in SDL_main, and tools can reuse them.
#pragma once
#include <SDL/SDL.h>

extern SDL_Surface* screen;

constexpr const char* CAPTION_PRECALC = "Velquanta by Ostrane - please wait, precalculating music";
constexpr const char* CAPTION_SHOW = "Velquanta by Ostrane";
constexpr const char* CAPTION_ICON = "Velquanta";

// Flags for SDL_SetVideoMode: a window only for exactly "-w" as first argument.
Uint32 video_flags(int argc, char** argv);

// Window title and icon title; on the compatibility layer over SDL2 too.
void set_captions(const char* title, const char* icon);

void init_sdl();                          // timer, audio and video; SDL_Quit at exit
void open_video(int argc, char** argv);   // the waiting caption, then the 1024x768 OpenGL mode
void build_lsystems();                    // the four L-systems defined and rewritten
bool open_audio();                        // the paused device on synthCallback; false when it fails
void init_gl_state();                     // the feedback texture and the fixed GL state
void build_shaders();                     // GLEW, the shader-support test, the deform program

// The main loop; returns 0 on an Escape release or a quit event.
int main_loop();

int SDL_main(int argc, char** argv);
