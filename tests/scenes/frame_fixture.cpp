#include "frame_fixture.h"

#include <png.h>

#include <cstdio>

#include "clocks.h"
#include "startup.h"

bool frame_gl_ready() {
  static int state = 0;
  if (state == 0) {
    state = -1;
    if (!open_gl_window()) return false;
    build_lsystems();
    init_gl_state();
    build_shaders();
    state = 1;
  }
  return state > 0;
}

void fill_texture(float r, float g, float b) {
  const float c[3] = {r, g, b};
  fill_texture_halves(c, c);
}

void fill_texture_halves(const float top[3], const float bottom[3]) {
  std::vector<uint8_t> texels(512 * 512 * 3);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      for (int k = 0; k < 3; ++k)
        texels[(y * 512 + x) * 3 + k] = static_cast<uint8_t>((y >= 256 ? top : bottom)[k] * 255 + 0.5f);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, 512, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<uint8_t> captured_picture() {
  std::vector<uint8_t> out(512 * 512 * 3);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

Rgb texel(const std::vector<uint8_t>& picture, int x, int y_from_top) {
  const uint8_t* p = &picture[((511 - y_from_top) * 512 + x) * 3];
  return {p[0], p[1], p[2]};
}

void set_clocks(double td, float strings, float basari, float snare, float melodia) {
  timedelta = static_cast<float>(td);
  stringsEnv = strings;
  basariEnv = basari;
  snareEnv = snare;
  melodiaEnv = melodia;
}

static void write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& bottom_up) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = h - 1; y >= 0; --y) png_write_row(png, const_cast<uint8_t*>(&bottom_up[y * w * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(f);
}

void write_screen_png(const std::string& path) { write_png(path, 1024, 768, read_pixels(0, 0, 1024, 768)); }
void write_picture_png(const std::string& path) { write_png(path, 512, 512, captured_picture()); }

Feedback feedback_of(void (*draw)()) {
  // 3D with colour: x, y, z and RGBA per vertex.
  static std::vector<float> buffer(4 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  GLint n = glRenderMode(GL_RENDER);
  Feedback f;
  const int vertex = 7;
  for (GLint k = 0; k < n;) {
    const int token = static_cast<int>(buffer[k++]);
    int vertices = 0;
    if (token == GL_POLYGON_TOKEN) {
      vertices = static_cast<int>(buffer[k++]);
      ++f.triangles;
      f.polygon_vertices += vertices;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      vertices = 2;
      ++f.lines;
    } else if (token == GL_POINT_TOKEN) {
      vertices = 1;
      ++f.points;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      ++k;
      continue;
    } else {
      vertices = 1;  // bitmap and pixel tokens: one vertex, never drawn here
    }
    if (f.first_color.empty() && vertices > 0) f.first_color.assign(&buffer[k + 3], &buffer[k + 7]);
    k += vertices * vertex;
  }
  return f;
}
