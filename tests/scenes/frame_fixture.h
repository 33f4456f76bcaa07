// Shared by the scene tests: a real GL context set up as start-up leaves it,
// a feedback texture of known content, and read-back of both passes.
#pragma once
#include <string>
#include <vector>

#include "gfx.h"
#include "gl_window.h"
#include "scene_frame.h"

// Opens the window and runs the start-up steps that drawing needs (the
// L-system strings, the texture and fixed GL state, the deform program)
// once; false without a display.
bool frame_gl_ready();

// Replaces the feedback texture with a uniform RGB picture, as a capture would.
void fill_texture(float r, float g, float b);
// A picture whose top half (high t) is one colour and bottom half another.
void fill_texture_halves(const float top[3], const float bottom[3]);

// The texture as the last capture left it: the scene pass, bottom row first.
std::vector<uint8_t> captured_picture();
Rgb texel(const std::vector<uint8_t>& picture, int x, int y_from_top);

// The clocks and sync values a frame reads.
void set_clocks(double td, float strings = 0, float basari = 0, float snare = 0, float melodia = 0);

// The primitives a call draws, as GL feedback reports them after clipping.
struct Feedback {
  int triangles = 0;  // polygon tokens
  int polygon_vertices = 0;
  int lines = 0;
  int points = 0;
  std::vector<float> first_color;  // RGBA of the first vertex reported
};
Feedback feedback_of(void (*draw)());

// Writes the back buffer (1024x768) or the capture (512x512) as a PNG.
void write_screen_png(const std::string& path);
void write_picture_png(const std::string& path);
