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

void init_sdl();                          // steps 1 and 2
void open_video(int argc, char** argv);   // steps 3 and 4
void build_lsystems();                    // steps 5 and 6
bool open_audio();                        // step 8; false when the device fails
void init_gl_state();                     // steps 9 to 11
void build_shaders();                     // steps 12 and 13

// The main loop; returns 0 on an Escape release or a quit event.
int main_loop();

int SDL_main(int argc, char** argv);
