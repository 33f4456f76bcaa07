// Writes a picture as an asset source: its triangles mapped into the asset's
// range, one triangle a line, floats printed so that they read back exactly;
// and the header of all the pictures' sizes.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "artgen.h"

namespace {

// Shortest text that reads back as the same float, as a C++ float literal.
std::string literal(float v) {
  char buf[48];
  // Nine significant digits are enough for any finite float to read back unchanged, so the loop
  // ends with an exact text at the latest on its last pass.
  for (int prec = 6; prec <= 9; ++prec) {
    snprintf(buf, sizeof buf, "%.*g", prec, static_cast<double>(v));
    if (strtof(buf, nullptr) == v) break;
  }
  std::string s = buf;
  // Rounding can leave a negative zero, which compares equal to zero but prints with a sign.
  if (s == "-0") s = "0";
  // An f suffix needs a point or an exponent before it: 1 becomes 1.0f, while 1e-05 already
  // qualifies and becomes 1e-05f.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

// Twice the signed area of the triangle x0, y0, x1, y1, x2, y2. The floats are widened before
// subtracting, so the result shows what rounding to float did to the corners and adds next to no
// error of its own.
double area2(const float* t) {
  return (double(t[2]) - t[0]) * (double(t[5]) - t[1]) - (double(t[4]) - t[0]) * (double(t[3]) - t[1]);
}

void write_preview(const Asset& a, const std::vector<float>& xy, const std::string& dir) {
  const int size = 1024;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  // The longer side of the range sets one scale for both axes, and the extra 4% leaves a border
  // around the range frame drawn last.
  const double span = std::max(a.x1 - a.x0, a.y1 - a.y0) * 1.04;
  const double cx = 0.5 * (a.x0 + a.x1), cy = 0.5 * (a.y0 + a.y1);
  // Cairo applies the last transform first: a point is moved so that the range's centre is the
  // origin, then scaled with y flipped, because assets are +y up and the image is y-down, then
  // shifted to the middle of the image.
  cairo_translate(cr, size / 2.0, size / 2.0);
  cairo_scale(cr, size / span, -size / span);
  cairo_translate(cr, -cx, -cy);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // All triangles go into one path and are filled once. Filling them one by one would let
  // antialiasing show thin seams along shared edges.
  for (size_t k = 0; k + 6 <= xy.size(); k += 6) {
    cairo_move_to(cr, xy[k], xy[k + 1]);
    cairo_line_to(cr, xy[k + 2], xy[k + 3]);
    cairo_line_to(cr, xy[k + 4], xy[k + 5]);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  // The pen is scaled along with the drawing, so this width comes out as one image pixel.
  cairo_set_line_width(cr, span / size);
  cairo_rectangle(cr, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
  cairo_stroke(cr);
  cairo_surface_write_to_png(s, (dir + "/" + a.symbol + ".png").c_str());
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Shortest text that reads back as the same double.
std::string double_literal(double v) {
  char buf[48];
  // Starting at one digit keeps the range constants as short as in the job table, for example
  // -0.1036; 17 digits are enough for any finite double.
  for (int prec = 1; prec <= 17; ++prec) {
    snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// The constant names of an asset: ART_INTRO_TRIANGLES gives ART_INTRO.
std::string stem_of(const Asset& a) {
  const std::string name = a.count_name;
  // Without the suffix rfind gives npos, and substr then keeps the whole name.
  return name.substr(0, name.rfind("_TRIANGLES"));
}

}  // namespace

bool write_sizes(const std::vector<Asset>& assets, const std::string& outdir) {
  const std::string path = outdir + "/art_sizes.h";
  FILE* f = fopen(path.c_str(), "w");
  if (!f) {
    fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    return false;
  }
  fprintf(f, "// The pictures' sizes: triangles stored, triangles a caller draws at most,\n");
  fprintf(f, "// and the range each fills (x0, x1, y0, y1).\n");
  fprintf(f, "// Written by tools/artgen; rerun it rather than editing by hand.\n");
  fprintf(f, "#pragma once\n");
  for (const Asset& a : assets) {
    const std::string stem = stem_of(a);
    fprintf(f, "\n// %s\n", a.symbol);
    // The stored count includes the all-zero triangle, the drawn count does not: the logo has 412
    // stored and 411 drawn. Trailing zero floats are in neither count.
    fprintf(f, "constexpr int %s_TRIANGLES = %d;\n", stem.c_str(), a.target + (a.zero_triangle ? 1 : 0));
    fprintf(f, "constexpr int %s_DRAWN = %d;\n", stem.c_str(), a.target);
    fprintf(f, "constexpr double %s_RANGE[4] = {%s, %s, %s, %s};\n", stem.c_str(), double_literal(a.x0).c_str(),
            double_literal(a.x1).c_str(), double_literal(a.y0).c_str(), double_literal(a.y1).c_str());
  }
  // Buffered text may reach the disk only on closing, so a failure there counts as a failed write.
  return fclose(f) == 0;
}

bool write_asset(const Asset& a, const std::vector<Tri>& tris, const std::string& outdir,
                 const std::string& preview_dir) {
  // Fit the picture's bounds into the range, inside the asset's margins.
  double bx0 = 1e30, bx1 = -1e30, by0 = 1e30, by1 = -1e30;
  // The fit uses the bounds of the triangles themselves, not the canvas size. They need some width
  // and some height, since both are divided by below.
  for (const Tri& t : tris)
    for (int i = 0; i < 3; ++i) {
      bx0 = std::min(bx0, t.x[i]);
      bx1 = std::max(bx1, t.x[i]);
      by0 = std::min(by0, t.y[i]);
      by1 = std::max(by1, t.y[i]);
    }
  // Margins are shares of the range: portrait 1 is 0.2038 wide with 0.07 free on the left, so its
  // picture starts at -0.0310 + 0.014266 = -0.016734. Above and below, the share is fixed at 1%.
  const double mx = a.margin_left * (a.x1 - a.x0), my = 0.01 * (a.y1 - a.y0);
  // x and y are scaled independently, so the picture fills the range in both directions and keeps
  // its proportions only if the range has the same ones.
  const double sx = (a.x1 - a.x0) * (1 - a.margin_left - a.margin_right) / (bx1 - bx0);
  const double sy = (a.y1 - a.y0 - 2 * my) / (by1 - by0);
  std::vector<float> xy;
  for (const Tri& t : tris)
    for (int i = 0; i < 3; ++i) {
      xy.push_back(static_cast<float>(a.x0 + mx + (t.x[i] - bx0) * sx));
      xy.push_back(static_cast<float>(a.y0 + my + (t.y[i] - by0) * sy));
    }
  // A thin triangle can collapse once its corners are floats. Checking before the file is opened
  // means that a refused picture leaves an existing source untouched.
  for (size_t k = 0; k < xy.size(); k += 6)
    if (std::fabs(area2(&xy[k])) < 1e-14) {
      fprintf(stderr, "artgen: %s triangle %zu is degenerate after rounding\n", a.symbol, k / 6);
      return false;
    }

  const std::string path = outdir + "/" + a.symbol + ".cpp";
  FILE* f = fopen(path.c_str(), "w");
  if (!f) {
    fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    return false;
  }
  const int per = a.spatial ? 9 : 6;
  fprintf(f, "// %s\n", a.comment);
  fprintf(f, "// Written by tools/artgen; rerun it rather than editing by hand.\n");
  fprintf(f, "// One triangle a line: %s.\n",
          a.spatial ? "x0, y0, z0, x1, y1, z1, x2, y2, z2 (z is carried, never drawn)" : "x0, y0, x1, y1, x2, y2");
  fprintf(f, "#include \"art.h\"\n\n");
  fprintf(f, "// clang-format off\n");
  // The array size is written as an expression and has to agree with the zeros appended below. The
  // job table uses tails of 0, 1 and 4 floats, which are the cases spelled out here.
  const char* extra = a.trailing_zeros ? (a.trailing_zeros == 1 ? " + 1" : " + 4") : "";
  fprintf(f, "const float %s[%s * %d%s] = {\n", a.symbol, a.count_name, per, extra);
  for (size_t k = 0; k < xy.size(); k += 6) {
    fprintf(f, "   ");
    for (int v = 0; v < 3; ++v) {
      fprintf(f, " %s, %s,", literal(xy[k + 2 * v]).c_str(), literal(xy[k + 2 * v + 1]).c_str());
      // xy holds only flat pairs, so the z of a spatial asset is added while printing.
      if (a.spatial) fprintf(f, " 0.0f,");
    }
    fprintf(f, "\n");
  }
  // Six floats make one flat triangle; the asset's _TRIANGLES constant already counts it, so the
  // array size needs no extra term.
  if (a.zero_triangle) fprintf(f, "    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  // never drawn\n");
  if (a.trailing_zeros) {
    fprintf(f, "   ");
    for (int i = 0; i < a.trailing_zeros; ++i) fprintf(f, " 0.0f,");
    fprintf(f, "  // after the last triangle, part of none\n");
  }
  fprintf(f, "};\n");
  fprintf(f, "// clang-format on\n");
  fclose(f);
  if (!preview_dir.empty()) write_preview(a, xy, preview_dir);
  return true;
}
