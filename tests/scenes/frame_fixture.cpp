/*
 * Prepares GL for the scene tests, hands a frame its inputs and reads back what it drew. The
 * functions share the global texture: the fill functions replace its image, and captured_picture
 * copies it out for texel to look up. Everything here that touches GL needs frame_gl_ready to have
 * returned true first.
 */
#include "frame_fixture.h"

#include "clocks.h"
#include "gl_feedback.h"
#include "png_file.h"
#include "startup.h"

bool frame_gl_ready() {
  static int state = 0;
  if (state == 0) {
    // Marked failed before the attempt, so a missing display is tried once and later calls return
    // false at once.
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
  // Row 0 is the bottom of a GL texture, so rows from 256 up take top. Adding 0.5 rounds to
  // nearest: 0.5 gives 127.5 + 0.5 = 128.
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
  // y_from_top 0 picks stored row 511; both coordinates must lie in 0 to 511.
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

// Pictures kept for a look after the run; a failed write fails no test.
void write_screen_png(const std::string& path) {
  std::string error;
  png_save_rgb(path, read_pixels(0, 0, 1024, 768).data(), 1024, 768, true, &error);
}
void write_picture_png(const std::string& path) {
  std::string error;
  png_save_rgb(path, captured_picture().data(), 512, 512, true, &error);
}

Feedback feedback_of(void (*draw)()) {
  Feedback f;
  for (const FeedbackPrimitive& prim : feedback_primitives(draw)) {
    if (prim.token == GL_POLYGON_TOKEN) {
      ++f.triangles;
      // Clipping can add corners to a triangle, so vertices are summed, not taken as three a
      // token.
      f.polygon_vertices += static_cast<int>(prim.vertices.size());
    } else if (prim.token == GL_LINE_TOKEN || prim.token == GL_LINE_RESET_TOKEN) {
      ++f.lines;
    } else if (prim.token == GL_POINT_TOKEN) {
      ++f.points;
    }
    if (f.first_color.empty() && !prim.vertices.empty()) {
      const FeedbackVertex& v = prim.vertices[0];
      f.first_color = {v.r, v.g, v.b, v.a};
    }
  }
  return f;
}
