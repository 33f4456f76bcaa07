// The picture generator: pictures are drawn as bitmaps (cairo) or pixel
// lettering (FreeType), traced into outlines (potrace), cleaned and merged
// (Clipper), cut into triangles (CGAL) and written out as asset sources.
#pragma once
#include <cairo.h>
#include <polyclipping/clipper.hpp>

#include <string>
#include <vector>

using ClipperLib::Path;
using ClipperLib::Paths;

// Outline coordinates are canvas pixels, +y up, stored as integers in
// 1/CLIP_SCALE pixel units so Clipper can work on them exactly.
constexpr double CLIP_SCALE = 256.0;

// The order in which a layer's triangles appear on screen.
enum class Sweep { left_to_right, right_to_left, top_down, bottom_up, centre_out, outside_in, around };
struct Order {
  Sweep sweep = Sweep::left_to_right;
  double cx = 0, cy = 0;  // centre for the radial sweeps, canvas pixels, +y up
  double a0 = 0;          // start angle for Sweep::around, radians
};

// One part of a picture, drawn in full before the next one starts.
struct Layer {
  Paths paths;          // outlines with holes, even-odd
  Order order;
  double detail = 1.0;  // smaller keeps more outline vertices
};

struct Tri {
  double x[3], y[3];
};

// A canvas in y-down pixels: ink is drawn opaque, cut with CAIRO_OPERATOR_CLEAR.
struct Canvas {
  int w, h;
  cairo_surface_t* surface;
  cairo_t* cr;
};
Canvas canvas_new(int w, int h);
void canvas_free(Canvas& c);
// Traces the ink into outlines. sharp keeps every corner (for blocky shapes).
Paths canvas_trace(const Canvas& c, bool sharp = false);

// Lettering. Fonts are looked up by file name in the Debian font folders.
struct Font;
Font* font_load(const char* path);
// Lays text into the cairo path at (x, y) baseline-left, size in pixels.
void text_path(cairo_t* cr, Font* f, const char* text, double x, double y, double size);
// Width of text at the given size, and its ink extents.
void text_extents(cairo_t* cr, Font* f, const char* text, double size, cairo_text_extents_t* ext);
// Pixel lettering: each lit pixel of the font's own tiny bitmap becomes a
// cell x cell square; (x, y) is the top-left in y-down canvas pixels.
// bold widens every stroke by one pixel to the right. Returns outlines, +y up.
Paths pixel_text(Font* f, const char* text, int pixel_size, double x, double y, double cell, int canvas_h,
                 bool bold, double* width_out = nullptr);

// Outline helpers.
Paths union_paths(const Paths& a, const Paths& b = Paths());
Paths difference_paths(const Paths& a, const Paths& b);
Paths intersect_paths(const Paths& a, const Paths& b);

// Cuts the layers into exactly target triangles, in drawing order.
std::vector<Tri> mesh_layers(const std::vector<Layer>& layers, int target);

// The asset as it is written out.
struct Asset {
  const char* symbol;       // art_intro
  const char* count_name;   // ART_INTRO_TRIANGLES
  const char* comment;      // what it shows, one line
  int target;               // triangles drawn
  double x0, x1, y0, y1;    // the range the picture fills
  bool spatial = false;     // 9 floats a triangle
  int trailing_zeros = 0;   // floats after the last triangle
  bool zero_triangle = false;  // an all-zero triangle after the drawn ones
  // Share of the x range left free at each side; a card that the show puts
  // against the edge of the screen keeps its lettering a little way in.
  double margin_left = 0.01, margin_right = 0.01;
};
// Maps the triangles into the asset's range and writes OUTDIR/<symbol>.cpp;
// with a preview dir also writes a PNG of the triangles there.
bool write_asset(const Asset& a, const std::vector<Tri>& tris, const std::string& outdir,
                 const std::string& preview_dir);
// Writes OUTDIR/art_sizes.h: each asset's triangles stored and drawn and its
// range, the one place the demo, the tests and the tools read them from.
bool write_sizes(const std::vector<Asset>& assets, const std::string& outdir);

// The pictures: each returns its layers on a canvas of its own size.
std::vector<Layer> picture_intro(int& w, int& h);
std::vector<Layer> picture_title(int& w, int& h);
std::vector<Layer> picture_logo(int& w, int& h);
std::vector<Layer> picture_credits(int& w, int& h);
std::vector<Layer> picture_portrait1(int& w, int& h);
std::vector<Layer> picture_portrait2(int& w, int& h);
std::vector<Layer> picture_portrait3(int& w, int& h);
