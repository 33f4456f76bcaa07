// Bitmap canvases and their tracing into outlines.
#include <potracelib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "artgen.h"

// The A8 surface holds alpha alone and starts at zero, so drawing with the opaque source set here
// marks ink. The caller owns both handles and gives them back through canvas_free.
Canvas canvas_new(int w, int h) {
  Canvas c{w, h, cairo_image_surface_create(CAIRO_FORMAT_A8, w, h), nullptr};
  c.cr = cairo_create(c.surface);
  cairo_set_source_rgba(c.cr, 0, 0, 0, 1);
  return c;
}

void canvas_free(Canvas& c) {
  cairo_destroy(c.cr);
  cairo_surface_destroy(c.surface);
  c.cr = nullptr;
  c.surface = nullptr;
}

namespace {

// Potrace's scanline 0 is the bottom one, so the canvas rows go in reversed
// and the traced coordinates come out +y up.
potrace_bitmap_t bitmap_from(const Canvas& c) {
  // Cairo may hold drawing back; the flush brings it into the pixel memory read below.
  cairo_surface_flush(c.surface);
  const int bits = 8 * sizeof(potrace_word);
  potrace_bitmap_t bm;
  bm.w = c.w;
  bm.h = c.h;
  // Words per row, rounded up: with 64-bit words a width of 1000 gives (1000 + 63) / 64 = 16.
  bm.dy = (c.w + bits - 1) / bits;
  // Zeroed, because the loop only ever sets bits. canvas_trace frees the map.
  bm.map = static_cast<potrace_word*>(calloc(static_cast<size_t>(bm.dy) * bm.h, sizeof(potrace_word)));
  const unsigned char* data = cairo_image_surface_get_data(c.surface);
  const int stride = cairo_image_surface_get_stride(c.surface);
  for (int row = 0; row < c.h; ++row) {
    potrace_word* line = bm.map + static_cast<size_t>(c.h - 1 - row) * bm.dy;
    // Alpha of 128 or more counts as ink. The leftmost pixel of a word is its highest bit, so x =
    // 0 sets bit 63 of a 64-bit word.
    for (int x = 0; x < c.w; ++x)
      if (data[row * stride + x] >= 128) line[x / bits] |= potrace_word(1) << (bits - 1 - x % bits);
  }
  return bm;
}

// Clipper computes on integers, so coordinates are scaled up first to keep their fractions.
ClipperLib::IntPoint to_int(double x, double y) {
  return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::lround(x * CLIP_SCALE)),
                              static_cast<ClipperLib::cInt>(std::lround(y * CLIP_SCALE)));
}

// Curves are flattened finely here; the mesher thins them to its budget.
void flatten(const potrace_curve_t& cv, Path& out) {
  // The curve is closed: its first segment starts where the last one ends.
  potrace_dpoint_t p = cv.c[cv.n - 1][2];
  for (int i = 0; i < cv.n; ++i) {
    const potrace_dpoint_t* c = cv.c[i];
    if (cv.tag[i] == POTRACE_CORNER) {
      // A corner is two straight lines, through c[1] to c[2]; c[0] has no meaning for it.
      out.push_back(to_int(c[1].x, c[1].y));
      out.push_back(to_int(c[2].x, c[2].y));
    } else {
      // About one point every two pixels of the control polygon.
      const double len = std::hypot(c[0].x - p.x, c[0].y - p.y) + std::hypot(c[1].x - c[0].x, c[1].y - c[0].y) +
                         std::hypot(c[2].x - c[1].x, c[2].y - c[1].y);
      // A polygon 30 long gives 15 steps; one 5 long would give 2 and is raised to 4.
      const int steps = std::max(4, static_cast<int>(len / 2));
      // Starts at 1 because the segment before has already put out p; the last step, t = 1, lands
      // on c[2].
      for (int s = 1; s <= steps; ++s) {
        const double t = double(s) / steps, u = 1 - t;
        const double x = u * u * u * p.x + 3 * u * u * t * c[0].x + 3 * u * t * t * c[1].x + t * t * t * c[2].x;
        const double y = u * u * u * p.y + 3 * u * u * t * c[0].y + 3 * u * t * t * c[1].y + t * t * t * c[2].y;
        out.push_back(to_int(x, y));
      }
    }
    p = c[2];
  }
}

}  // namespace

Paths canvas_trace(const Canvas& c, bool sharp) {
  potrace_bitmap_t bm = bitmap_from(c);
  potrace_param_t* param = potrace_param_default();
  // Specks of up to 6 pixels in area are dropped.
  param->turdsize = 6;
  if (sharp) {
    // With alphamax at 0 every vertex stays a corner, so the outlines are plain polygons; with
    // opticurve off no curve segments are joined.
    param->alphamax = 0.0;
    param->opticurve = 0;
  }
  potrace_state_t* st = potrace_trace(param, &bm);
  Paths all;
  if (st && st->status == POTRACE_STATUS_OK) {
    for (potrace_path_t* p = st->plist; p; p = p->next) {
      Path ring;
      flatten(p->curve, ring);
      if (ring.size() >= 3) all.push_back(ring);
    }
  }
  // The state has to be freed even when its status is not OK and its paths were passed over.
  if (st) potrace_state_free(st);
  potrace_param_free(param);
  free(bm.map);
  // Potrace's outlines nest outer, hole, outer...: even-odd gives the ink.
  Paths out;
  ClipperLib::Clipper clip;
  clip.AddPaths(all, ClipperLib::ptSubject, true);
  clip.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  return out;
}

// Both sets go in as subjects under the non-zero rule, so a hole survives only if it runs opposite
// to its outer ring. An empty b leaves the union of a with itself.
Paths union_paths(const Paths& a, const Paths& b) {
  Paths out;
  ClipperLib::Clipper clip;
  clip.AddPaths(a, ClipperLib::ptSubject, true);
  if (!b.empty()) clip.AddPaths(b, ClipperLib::ptSubject, true);
  clip.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return out;
}

// Removes b from a, so the order of the arguments matters.
Paths difference_paths(const Paths& a, const Paths& b) {
  Paths out;
  ClipperLib::Clipper clip;
  clip.AddPaths(a, ClipperLib::ptSubject, true);
  clip.AddPaths(b, ClipperLib::ptClip, true);
  clip.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return out;
}

Paths intersect_paths(const Paths& a, const Paths& b) {
  Paths out;
  ClipperLib::Clipper clip;
  clip.AddPaths(a, ClipperLib::ptSubject, true);
  clip.AddPaths(b, ClipperLib::ptClip, true);
  clip.Execute(ClipperLib::ctIntersection, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return out;
}
