// The three progressive renderers: each draws the first triangles of a list,
// turning the current matrix a little before every triangle. The turns are
// never undone here: the caller resets the matrix when it is done.
#include <GL/gl.h>

#include <cmath>

#include "art.h"

namespace {

// How many triangles a call draws: nothing for a count of 0 or less, at
// least three once drawing has begun, never more than the list holds.
int clamp_count(int m, int size) {
  if (m <= 3) m = 3;
  if (m >= size) m = size;
  return m;
}

// One triangle in a begin/end pair of its own, so the next rotation can be
// issued between triangles. stride is 6 (x, y) or 9 (x, y, z; z skipped).
void draw_triangle(const float* t, int stride) {
  const int step = stride / 3;
  glBegin(GL_TRIANGLES);
  glVertex2f(t[0], t[1]);
  glVertex2f(t[step], t[step + 1]);
  glVertex2f(t[2 * step], t[2 * step + 1]);
  glEnd();
}

// The swaying renderers of the credit cards: angle 0.55 sin(0.2 j time m)
// about (1, 0, 1).
void render_swaying(const float* data, int size, int count, float time, int stride) {
  if (count <= 0) return;
  const int m = clamp_count(count, size);
  for (int j = 0; j < m; ++j) {
    const float angle = static_cast<float>(0.55 * std::sin(0.2 * j * static_cast<double>(time) * m));
    glRotatef(angle, 1.0f, 0.0f, 1.0f);
    draw_triangle(data + static_cast<long>(stride) * j, stride);
  }
}

}  // namespace

void render_vectors(const float* data, int size, int count, float time) {
  if (count <= 0) return;
  // The count is in units of three triangles; 3 x count is formed wide so a
  // huge count cannot overflow before the clamp.
  const long long wide = 3LL * count;
  const int m = clamp_count(wide >= size ? size : static_cast<int>(wide), size);
  for (int j = 0; j < m; ++j) {
    const float angle = static_cast<float>(0.55 * std::sin(j * static_cast<double>(time)));
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    draw_triangle(data + 6L * j, 6);
  }
}

void render_vectors3(const float* data, int size, int count, float time) {
  render_swaying(data, size, count, time, 6);
}

void render_vectors4(const float* data, int size, int count, float time) {
  render_swaying(data, size, count, time, 9);
}
