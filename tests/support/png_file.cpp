/*
 * Moves RGB pictures between memory and PNG files through libpng's simplified API, and flips GL
 * read-back into the row order they use.
 */
#include "png_file.h"

#include <png.h>

#include <cstring>

bool read_png(const std::string& path, RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Set after the header read, which fills in the file's own format; libpng then converts to three
  // bytes a pixel.
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

bool write_png(const std::string& path, const RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}

RgbImage image_from_gl(int width, int height, const std::vector<uint8_t>& bottom_up) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(bottom_up.size());
  const size_t row = static_cast<size_t>(width) * 3;
  // With height 3, row 0 comes from row 2 of bottom_up, which must hold height x row bytes.
  for (int y = 0; y < height; ++y) memcpy(&image.rgb[y * row], &bottom_up[(height - 1 - y) * row], row);
  return image;
}
