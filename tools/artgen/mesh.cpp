// From outlines to an exact number of ordered triangles: thin the outlines to
// a budget, cut each layer with a constrained Delaunay triangulation, order
// the triangles by the layer's sweep, then split the largest until the count
// is met.
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>

#include "artgen.h"

namespace {

// Nesting is the number of outlines between a face and the outside. The value -1 marks a face not
// reached yet, which the flood relies on to visit each face once.
struct FaceInfo {
  int nesting = -1;
};
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// Area in square canvas pixels, whichever way the corners run.
double tri_area(const Tri& t) {
  return 0.5 * std::fabs((t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]));
}

// Floods the faces from the outside in, counting the constraints crossed:
// odd levels are ink under the even-odd rule.
void mark_nesting(Cdt& cdt) {
  // Constrained edges met by a flood wait here, each stored with the face on its already numbered
  // side.
  std::list<Cdt::Edge> border;
  auto flood = [&](Cdt::Face_handle start, int level) {
    std::list<Cdt::Face_handle> queue{start};
    while (!queue.empty()) {
      Cdt::Face_handle f = queue.front();
      queue.pop_front();
      if (f->info().nesting != -1) continue;
      f->info().nesting = level;
      for (int i = 0; i < 3; ++i) {
        Cdt::Face_handle n = f->neighbor(i);
        if (n->info().nesting != -1) continue;
        if (cdt.is_constrained(Cdt::Edge(f, i)))
          border.push_back(Cdt::Edge(f, i));
        else
          queue.push_back(n);
      }
    }
  };
  // The infinite face lies outside every outline, so it is level 0. Crossing an outer ring gives
  // 1, its hole 2, and an island inside the hole 3.
  flood(cdt.infinite_face(), 0);
  while (!border.empty()) {
    Cdt::Edge e = border.front();
    border.pop_front();
    Cdt::Face_handle n = e.first->neighbor(e.second);
    // The face beyond may have been reached over another edge since this one was queued; it then
    // keeps its level.
    if (n->info().nesting == -1) flood(n, e.first->info().nesting + 1);
  }
}

std::vector<Tri> triangulate(const Paths& rings) {
  Cdt cdt;
  for (const Path& r : rings) {
    std::vector<K::Point_2> pts;
    for (const auto& p : r) pts.emplace_back(p.X / CLIP_SCALE, p.Y / CLIP_SCALE);
    // The last argument closes the ring. Cdt's intersection tag allows constraints that cross,
    // adding a vertex where they meet.
    cdt.insert_constraint(pts.begin(), pts.end(), true);
  }
  mark_nesting(cdt);
  std::vector<Tri> out;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (f->info().nesting % 2 != 1) continue;
    Tri t;
    for (int i = 0; i < 3; ++i) {
      t.x[i] = f->vertex(i)->point().x();
      t.y[i] = f->vertex(i)->point().y();
    }
    // Slivers under 1e-4 square pixels would hardly show and could collapse when written as
    // floats.
    if (tri_area(t) > 1e-4) out.push_back(t);
  }
  return out;
}

// Douglas-Peucker on an open run of points.
void thin_run(const Path& r, size_t a, size_t b, double eps2, std::vector<char>& keep) {
  // Neighbouring points have nothing between them to keep or drop, which ends the recursion.
  if (b <= a + 1) return;
  const double ax = double(r[a].X), ay = double(r[a].Y);
  // b may equal r.size(), meaning the run ends back at the ring's first point; the modulo handles
  // that.
  const double dx = double(r[b % r.size()].X) - ax, dy = double(r[b % r.size()].Y) - ay;
  const double len2 = dx * dx + dy * dy;
  double best = -1;
  size_t at = a;
  for (size_t i = a + 1; i < b; ++i) {
    const double px = double(r[i].X) - ax, py = double(r[i].Y) - ay;
    const double cross = px * dy - py * dx;
    // Squared distance from the line through the run's ends, or from the point itself when both
    // ends coincide and there is no line.
    const double d2 = len2 > 0 ? cross * cross / len2 : px * px + py * py;
    if (d2 > best) {
      best = d2;
      at = i;
    }
  }
  // If even the farthest point is within tolerance, the whole run becomes one straight edge.
  // Otherwise that point is kept and both sides are treated alike.
  if (best <= eps2) return;
  keep[at] = 1;
  thin_run(r, a, at, eps2, keep);
  thin_run(r, at, b, eps2, keep);
}

Path thin_ring(const Path& r, double eps) {
  // A triangle cannot lose a corner and still be a ring, so it passes unchanged.
  if (r.size() < 4 || eps <= 0) return r;
  // Split the ring at its first point and the point farthest from it.
  size_t far = 0;
  double best = -1;
  for (size_t i = 1; i < r.size(); ++i) {
    const double dx = double(r[i].X - r[0].X), dy = double(r[i].Y - r[0].Y);
    if (dx * dx + dy * dy > best) {
      best = dx * dx + dy * dy;
      far = i;
    }
  }
  std::vector<char> keep(r.size(), 0);
  // The two anchors are kept whatever the tolerance, since each run needs fixed ends.
  keep[0] = keep[far] = 1;
  // eps is in pixels while the points are in Clipper units: 0.5 becomes 128 units, or 16384
  // squared.
  const double eps2 = (eps * CLIP_SCALE) * (eps * CLIP_SCALE);
  thin_run(r, 0, far, eps2, keep);
  thin_run(r, far, r.size(), eps2, keep);
  Path out;
  for (size_t i = 0; i < r.size(); ++i)
    if (keep[i]) out.push_back(r[i]);
  return out;
}

Paths thin(const Paths& rings, double eps) {
  Paths thinned;
  // The smallest ring kept grows with the thinning: up to eps 1 it is 4 square pixels, at eps 3 it
  // is 36. The scale enters twice because this is an area.
  const double min_area = std::max(4.0, 4.0 * eps * eps) * CLIP_SCALE * CLIP_SCALE;
  for (const Path& r : rings) {
    Path t = thin_ring(r, eps);
    // Area is signed by direction, so fabs puts holes and outer rings to the same test. A dropped
    // hole is filled in.
    if (t.size() >= 3 && std::fabs(ClipperLib::Area(t)) >= min_area) thinned.push_back(t);
  }
  // Thinning may cross an outline over its neighbour; even-odd repairs it.
  Paths out;
  ClipperLib::Clipper clip;
  // Asks for rings that do not touch themselves, which suits the triangulation that follows.
  clip.StrictlySimple(true);
  clip.AddPaths(thinned, ClipperLib::ptSubject, true);
  clip.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  return out;
}

// A smaller key is drawn earlier. Since y points up, top_down negates it.
double sweep_key(const Order& o, double x, double y) {
  switch (o.sweep) {
    case Sweep::left_to_right: return x;
    case Sweep::right_to_left: return -x;
    case Sweep::top_down: return -y;
    case Sweep::bottom_up: return y;
    case Sweep::centre_out: return std::hypot(x - o.cx, y - o.cy);
    case Sweep::outside_in: return -std::hypot(x - o.cx, y - o.cy);
    case Sweep::around: {
      // Clockwise on screen from a0.
      double a = o.a0 - std::atan2(y - o.cy, x - o.cx);
      // fmod keeps the sign, so negative angles are lifted by a full turn. With a0 at pi/2
      // (straight up), a point to the right gets pi/2 and one to the left 3pi/2, so the right side
      // is drawn first.
      a = std::fmod(a, 2 * M_PI);
      if (a < 0) a += 2 * M_PI;
      return a;
    }
  }
  return 0;
}

// Sorts by the key of each triangle's centroid. Equal keys go from top to bottom, then left to
// right, and the stable sort keeps the incoming order for full ties.
void order_layer(std::vector<Tri>& tris, const Order& o) {
  struct Keyed {
    double key, cx, cy;
    Tri t;
  };
  std::vector<Keyed> k;
  for (const Tri& t : tris) {
    const double cx = (t.x[0] + t.x[1] + t.x[2]) / 3, cy = (t.y[0] + t.y[1] + t.y[2]) / 3;
    k.push_back({sweep_key(o, cx, cy), cx, cy, t});
  }
  std::stable_sort(k.begin(), k.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.cy != b.cy) return a.cy > b.cy;
    return a.cx < b.cx;
  });
  for (size_t i = 0; i < k.size(); ++i) tris[i] = k[i].t;
}

// Runs the whole chain at one tolerance in pixels, scaled by each layer's detail. Layers are
// sorted separately and then joined, so a layer is complete before the next one starts.
std::vector<Tri> mesh_at(const std::vector<Layer>& layers, double eps) {
  std::vector<Tri> all;
  for (const Layer& l : layers) {
    std::vector<Tri> t = triangulate(thin(l.paths, eps * l.detail));
    order_layer(t, l.order);
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

// Splits triangle i at the middle of its longest edge; the halves take its
// place in the order.
void split(std::vector<Tri>& tris, size_t i) {
  // A copy is needed, because tris[i] is overwritten and the insertion may move the whole vector.
  const Tri t = tris[i];
  int e = 0;
  double best = -1;
  for (int k = 0; k < 3; ++k) {
    const int n = (k + 1) % 3;
    const double d = std::hypot(t.x[n] - t.x[k], t.y[n] - t.y[k]);
    if (d > best) {
      best = d;
      e = k;
    }
  }
  // a and b end the longest edge and c lies opposite. Both halves keep the corner direction and
  // have equal area, so together they cover just what t did.
  const int a = e, b = (e + 1) % 3, c = (e + 2) % 3;
  const double mx = 0.5 * (t.x[a] + t.x[b]), my = 0.5 * (t.y[a] + t.y[b]);
  const Tri first{{t.x[a], mx, t.x[c]}, {t.y[a], my, t.y[c]}};
  const Tri second{{mx, t.x[b], t.x[c]}, {my, t.y[b], t.y[c]}};
  tris[i] = first;
  tris.insert(tris.begin() + static_cast<long>(i) + 1, second);
}

}  // namespace

std::vector<Tri> mesh_layers(const std::vector<Layer>& layers, int target) {
  // Find the finest thinning whose triangulation still fits the budget.
  std::vector<Tri> best;
  // The search runs on logarithms, so its steps are ratios: between 0.05 and 400 pixels the first
  // middle is about 4.47, not 200.
  double lo = std::log(0.05), hi = std::log(400.0);
  std::vector<Tri> t = mesh_at(layers, std::exp(lo));
  if (static_cast<int>(t.size()) <= target) {
    best = t;
  } else {
    for (int it = 0; it < 40; ++it) {
      const double mid = 0.5 * (lo + hi);
      t = mesh_at(layers, std::exp(mid));
      if (static_cast<int>(t.size()) <= target) {
        // The count need not fall evenly as the tolerance grows, so the fullest result that fits
        // is remembered instead of trusting the last step.
        if (t.size() > best.size()) best = t;
        hi = mid;
      } else {
        lo = mid;
      }
    }
  }
  // Also reached when the layers give no triangles at all; the splitting below needs at least one.
  if (best.empty()) {
    fprintf(stderr, "artgen: no triangulation fits %d triangles\n", target);
    exit(1);
  }
  const size_t base = best.size();
  // Each split adds exactly one triangle, so the loop ends right on target. Taking the largest
  // each time spreads the extra triangles without changing the picture's shape, and the first one
  // wins a tie.
  while (static_cast<int>(best.size()) < target) {
    size_t at = 0;
    double big = -1;
    for (size_t i = 0; i < best.size(); ++i) {
      const double a = tri_area(best[i]);
      if (a > big) {
        big = a;
        at = i;
      }
    }
    split(best, at);
  }
  fprintf(stderr, "artgen: %zu triangles from the outlines, %zu by splitting\n", base, best.size() - base);
  return best;
}
