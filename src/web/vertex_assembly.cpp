/*
 * Collects immediate-mode vertices and turns them into triangle data. Begin empties the state,
 * each vertex call copies the current colour and texture coordinate, and end returns a mode and
 * count over the same array, which the next primitive overwrites. A batch appends such triangles
 * as a plain list. For lines and points, window positions are clipped or tested against the
 * viewport and widened into two triangles in device coordinates.
 */
#include "vertex_assembly.h"

#include <cmath>

static float clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

void shim_begin(shim_state& s, unsigned mode) {
  s.mode = mode;
  s.inside = true;
  s.count = 0;
}

void shim_color(shim_state& s, float r, float g, float b, float a) {
  s.color[0] = clamp01(r);
  s.color[1] = clamp01(g);
  s.color[2] = clamp01(b);
  s.color[3] = clamp01(a);
}

void shim_texcoord(shim_state& s, float x, float y) {
  s.texcoord[0] = x;
  s.texcoord[1] = y;
}

void shim_vertex_at(shim_state& s, float x, float y, float z) {
  // Outside glBegin/glEnd a vertex means nothing; past the room it is lost.
  if (!s.inside || s.count >= SHIM_MAX_VERTICES) return;
  s.vertices[s.count++] = {x, y, z, s.color[0], s.color[1], s.color[2], s.color[3], s.texcoord[0], s.texcoord[1]};
}

// Quads as triangle pairs (0 1 2, 0 2 3), rewritten in place from the last
// quad back so that no quad is overwritten before it is read.
static int quads_to_triangles(shim_vertex* v, int quads) {
  while (quads * 6 > SHIM_MAX_VERTICES) --quads;
  for (int q = quads - 1; q >= 0; --q) {
    // Copies, not references: in quad 0, out[3] = a overwrites d before out[5] takes it. With two
    // quads, quad 1 reads 4 to 7 and writes 6 to 11, then quad 0 reads 0 to 3 and writes 0 to 5.
    const shim_vertex a = v[4 * q], b = v[4 * q + 1], c = v[4 * q + 2], d = v[4 * q + 3];
    shim_vertex* out = v + 6 * q;
    out[0] = a, out[1] = b, out[2] = c;
    out[3] = a, out[4] = c, out[5] = d;
  }
  return quads * 6;
}

shim_primitive shim_end(shim_state& s) {
  const int n = s.count;
  s.inside = false;
  s.count = 0;
  switch (s.mode) {
    case SHIM_POINTS:
      return {SHIM_POINTS, n};
    case SHIM_LINES:
      return {SHIM_LINES, n - n % 2};
    case SHIM_LINE_STRIP:
    case SHIM_LINE_LOOP:
      return {s.mode, n >= 2 ? n : 0};
    case SHIM_TRIANGLES:
      return {SHIM_TRIANGLES, n - n % 3};
    case SHIM_TRIANGLE_STRIP:
    case SHIM_TRIANGLE_FAN:
      return {s.mode, n >= 3 ? n : 0};
    case SHIM_QUADS:
      // Four vertices grow to six, so of a full array at most 43690 quads (262140 vertices) are
      // kept.
      return {SHIM_TRIANGLES, quads_to_triangles(s.vertices, n / 4)};
    case SHIM_QUAD_STRIP:
      // The same vertex order draws the same pairs of triangles.
      return {SHIM_TRIANGLE_STRIP, n >= 4 ? n - n % 2 : 0};
    case SHIM_POLYGON:
      // A convex polygon is its triangle fan; desktop GL fans the others too.
      return {SHIM_TRIANGLE_FAN, n >= 3 ? n : 0};
    default:
      return {SHIM_POINTS, 0};
  }
}

// Triangles in a list of their own: how many vertices a primitive becomes.
static int triangle_vertices(unsigned mode, int count) {
  // A strip or fan gains a triangle with each vertex after the second: 5 vertices give 9. Zero is
  // accepted and adds nothing; a negative result means refusal.
  switch (mode) {
    case SHIM_TRIANGLES:
      return count - count % 3;
    case SHIM_TRIANGLE_STRIP:
    case SHIM_TRIANGLE_FAN:
      return count >= 3 ? 3 * (count - 2) : 0;
    default:
      return -1;  // not triangles
  }
}

static shim_vertex through(const shim_vertex& v, const float* m) {
  if (m == nullptr) return v;
  const double x = v.x, y = v.y, z = v.z;
  shim_vertex out = v;
  // The matrix's bottom row is not read, so it must be affine. The sums run in double and round at
  // the cast.
  out.x = static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]);
  out.y = static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]);
  out.z = static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]);
  return out;
}

bool shim_batch_add(shim_batch& b, shim_space space, unsigned mode, const shim_vertex* v, int count,
                    const float* matrix) {
  const int n = triangle_vertices(mode, count);
  if (n < 0) return false;
  // An empty batch takes either space; once it holds vertices the space is fixed until count is 0
  // again.
  if (b.count > 0 && b.space != space) return false;
  if (n > SHIM_BATCH_VERTICES - b.count) return false;
  b.space = space;
  shim_vertex* out = b.vertices + b.count;
  if (mode == SHIM_TRIANGLES) {
    for (int i = 0; i < n; ++i) out[i] = through(v[i], matrix);
  } else {
    for (int i = 0; i + 2 < count; ++i) {
      // A strip's odd triangles run the other way round, as GL draws them.
      const int first = mode == SHIM_TRIANGLE_FAN ? 0 : (i % 2 ? i + 1 : i);
      const int second = mode == SHIM_TRIANGLE_FAN ? i + 1 : (i % 2 ? i : i + 1);
      out[3 * i] = through(v[first], matrix);
      out[3 * i + 1] = through(v[second], matrix);
      out[3 * i + 2] = through(v[i + 2], matrix);
    }
  }
  b.count += n;
  return true;
}

static void to_device(const float w[3], const int viewport[4], float dx, float dy, shim_vertex& out) {
  // The offset is in pixels: x 768 in a viewport 1024 wide from 0 becomes 0.5. The viewport's
  // sides must not be 0.
  out.x = static_cast<float>((w[0] + dx - viewport[0]) / viewport[2] * 2.0 - 1.0);
  out.y = static_cast<float>((w[1] + dy - viewport[1]) / viewport[3] * 2.0 - 1.0);
  out.z = w[2];
}

void shim_wide_segment(const shim_vertex& a, const float wa[3], const shim_vertex& b, const float wb[3],
                       float width, const int viewport[4], shim_vertex out[6]) {
  // Half the width to each side, square to the segment in window pixels,
  // and half a pixel beyond each end, as desktop GL's smoothed lines reach.
  double ex = wb[0] - wa[0], ey = wb[1] - wa[1];
  const double length = std::sqrt(ex * ex + ey * ey);
  if (length > 0) {
    ex /= length;
    ey /= length;
  } else {
    // Without length there is no direction to divide out; taking x gives a box one pixel long and
    // width high.
    ex = 1, ey = 0;
  }
  // (nx, ny) is the direction turned a quarter and scaled to half the width. From (10, 20) to (14,
  // 20) at width 2, the corners lie at x 9.5 and 14.5, y 19 and 21.
  const float nx = static_cast<float>(-ey * width / 2), ny = static_cast<float>(ex * width / 2);
  const float cx = static_cast<float>(ex * 0.5), cy = static_cast<float>(ey * 0.5);
  shim_vertex a0 = a, a1 = a, b0 = b, b1 = b;
  to_device(wa, viewport, nx - cx, ny - cy, a0);
  to_device(wa, viewport, -nx - cx, -ny - cy, a1);
  to_device(wb, viewport, nx + cx, ny + cy, b0);
  to_device(wb, viewport, -nx + cx, -ny + cy, b1);
  out[0] = a0, out[1] = a1, out[2] = b1;
  out[3] = a0, out[4] = b1, out[5] = b0;
}

bool shim_point_square(const shim_vertex& v, const float w[3], float size, const int viewport[4],
                       shim_vertex out[6]) {
  if (w[0] < viewport[0] || w[0] > viewport[0] + viewport[2] || w[1] < viewport[1] ||
      w[1] > viewport[1] + viewport[3] || w[2] < -1 || w[2] > 1)
    return false;
  const float h = size / 2;
  shim_vertex c[4] = {v, v, v, v};
  to_device(w, viewport, -h, -h, c[0]);
  to_device(w, viewport, h, -h, c[1]);
  to_device(w, viewport, h, h, c[2]);
  to_device(w, viewport, -h, h, c[3]);
  out[0] = c[0], out[1] = c[1], out[2] = c[2];
  out[3] = c[0], out[4] = c[2], out[5] = c[3];
  return true;
}

static shim_vertex lerp(const shim_vertex& a, const shim_vertex& b, double u) {
  auto mix = [u](float p, float q) { return static_cast<float>(p + (q - p) * u); };
  return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.r, b.r), mix(a.g, b.g),
          mix(a.b, b.b), mix(a.a, b.a), mix(a.s, b.s), mix(a.t, b.t)};
}

bool shim_clip_segment(shim_vertex& a, float wa[3], shim_vertex& b, float wb[3], const int viewport[4]) {
  // Parametric clipping against the four edges and the depth range.
  const double d[3] = {wb[0] - static_cast<double>(wa[0]), wb[1] - static_cast<double>(wa[1]),
                       wb[2] - static_cast<double>(wa[2])};
  const double low[3] = {static_cast<double>(viewport[0]), static_cast<double>(viewport[1]), -1.0};
  const double high[3] = {static_cast<double>(viewport[0]) + viewport[2], static_cast<double>(viewport[1]) + viewport[3],
                          1.0};
  double u0 = 0, u1 = 1;
  for (int k = 0; k < 3; ++k) {
    // p is the movement toward a boundary and q the distance to it, so they meet at u = q / p.
    // Negative p enters and raises u0, positive p leaves and lowers u1. From x -50 to 150 in a
    // viewport 0 to 100, u0 is 0.25 and u1 0.75, which gives 0 and 100.
    const double p[2] = {-d[k], d[k]};
    const double q[2] = {wa[k] - low[k], high[k] - wa[k]};
    for (int e = 0; e < 2; ++e) {
      // Parallel to this boundary there is no crossing, so the start alone decides.
      if (p[e] == 0) {
        if (q[e] < 0) return false;
        continue;
      }
      const double u = q[e] / p[e];
      if (p[e] < 0) u0 = u > u0 ? u : u0;
      else u1 = u < u1 ? u : u1;
    }
  }
  if (u0 > u1) return false;
  if (u0 == 0 && u1 == 1) return true;
  // Both new ends are measured from the old ones, which must be saved before either is
  // overwritten.
  const shim_vertex a0 = a, b0 = b;
  const float wa0[3] = {wa[0], wa[1], wa[2]};
  for (int k = 0; k < 3; ++k) {
    wb[k] = static_cast<float>(wa0[k] + d[k] * u1);
    wa[k] = static_cast<float>(wa0[k] + d[k] * u0);
  }
  a = lerp(a0, b0, u0);
  b = lerp(a0, b0, u1);
  return true;
}
