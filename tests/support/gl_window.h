// A real OpenGL context for tests: an SDL window on the test display.
#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <vector>

// Opens a 1024x768 OpenGL window once per process and initialises GLEW.
// Returns false (and the test should skip) when no display is available.
bool open_gl_window();

struct Rgb {
  int r, g, b;
};
// Reads one pixel of the buffer drawn into (window coordinates, origin bottom-left).
Rgb read_pixel(int x, int y);
// Reads a rectangle as RGB bytes, bottom row first.
std::vector<uint8_t> read_pixels(int x, int y, int w, int h);

// A framebuffer object of its own with one RGBA colour renderbuffer of
// width x height, left bound; *colour receives the renderbuffer's name.
GLuint new_framebuffer(int width, int height, GLuint* colour);
