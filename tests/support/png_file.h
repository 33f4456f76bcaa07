// PNG files of 8-bit RGB pictures, through libpng, for tests that keep or
// compare what they drew.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first, three bytes a pixel
};

// Reads any PNG as 8-bit RGB; false when it cannot be read.
bool read_png(const std::string& path, RgbImage& image);
// Writes the picture; false when the file cannot be written whole.
bool write_png(const std::string& path, const RgbImage& image);
// GL read-back comes bottom row first; this turns it top row first.
RgbImage image_from_gl(int width, int height, const std::vector<uint8_t>& bottom_up);
