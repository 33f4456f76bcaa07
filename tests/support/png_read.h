// Reads PNG pictures back as 8-bit RGB, for tests that compare or hash what
// was drawn. Pictures are written through the tools' own PNG writer
// (tools/common/png_file.h), the one writer of the tree.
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
