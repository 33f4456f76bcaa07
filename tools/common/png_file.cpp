/*
 * Encodes RGB pixels with libpng and passes the encoded bytes to an OutputFile through a write
 * callback. png_save_rgb opens the output, has png_write_rgb encode into it and commits last; a
 * failed encode or commit is followed by a discard. Errors raised by libpng or by the callback
 * jump back to the setjmp in png_write_rgb, which frees the encoder and fills in the error text.
 */
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>

namespace {

struct Sink {
  OutputFile* file;
  int error;  // errno of the first failed write, 0 while all went out
};

void write_bytes(png_structp png, png_bytep data, png_size_t size) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (!output_write(sink->file, data, size)) {
    // Kept before png_error runs, since later calls may change errno.
    sink->error = errno;
    png_error(png, "write failed");
  }
}

void flush_nothing(png_structp) {}

// libpng reports its own failures by a longjmp; this notes the text first.
void on_png_error(png_structp png, png_const_charp message) {
  std::string* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  // libpng does not allow its error handler to return.
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

bool png_write_rgb(OutputFile* f, const uint8_t* rgb, int width, int height, bool bottom_up, std::string* error) {
  Sink sink{f, 0};
  std::string png_message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_message, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // Accepts null pointers, so it also serves when only png was created.
    png_destroy_write_struct(&png, &info);
    *error = output_failure(*f, ENOMEM);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = sink.error != 0 ? output_failure(*f, sink.error) : output_failure(f->path, png_message);
    return false;
  }
  png_set_write_fn(png, &sink, write_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    // PNG stores the top row first: with bottom_up and height 4, y = 0 takes row 3 and y = 3 takes
    // row 0.
    const int row = bottom_up ? height - 1 - y : y;
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(row) * stride));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool png_save_rgb(const std::string& path, const uint8_t* rgb, int width, int height, bool bottom_up,
                  std::string* error) {
  OutputFile f;
  if (!output_open(&f, path)) {
    *error = output_failure(f, errno);
    return false;
  }
  if (!png_write_rgb(&f, rgb, width, height, bottom_up, error)) {
    output_discard(&f);
    return false;
  }
  if (!output_commit(&f)) {
    *error = output_failure(f, errno);
    output_discard(&f);
    return false;
  }
  return true;
}
