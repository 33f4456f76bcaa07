// The title card and the makers' logo: pixel lettering around a pill.
#include <cmath>

#include "artgen.h"
#include "fonts.h"

namespace {

// Builds two cards as ordered lists of layers, each pairing traced paths with the sweep that
// orders them. Both cards set the canvas size through their reference parameters, then push the
// upper lettering, the pill's outline, its fill and the lower lettering. Sizes and positions are
// in y-down canvas pixels.
Font* pixel_font() {
  static Font* f = font_load(PIXEL_FONT);
  return f;
}

// Pixel lettering centred on cx with its top at y (y-down canvas pixels).
Paths centred_pixel_text(const char* text, double cx, double y, double cell, int canvas_h) {
  double width = 0;
  // This first pass only measures: its paths are dropped and the width shifts the second pass left
  // by half.
  pixel_text(pixel_font(), text, 8, 0, 0, cell, canvas_h, true, &width);
  return pixel_text(pixel_font(), text, 8, cx - width / 2, y, cell, canvas_h, true);
}

void rounded_oblong(cairo_t* cr, double cx, double cy, double w, double h) {
  const double r = h / 2;
  // Without a fresh sub-path, cairo would join any current point to the first arc with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + w / 2 - r, cy, r, -M_PI / 2, M_PI / 2);
  cairo_arc(cr, cx - w / 2 + r, cy, r, M_PI / 2, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The pill: its outline first, drawn around from the top, then the filled
// left half sweeping in from the left.
void pill(std::vector<Layer>& layers, int w, int h, double cx, double cy, double pw, double ph, double line) {
  Canvas ring = canvas_new(w, h);
  rounded_oblong(ring.cr, cx, cy, pw, ph);
  cairo_set_line_width(ring.cr, line);
  cairo_stroke(ring.cr);
  Layer outline;
  outline.paths = canvas_trace(ring);
  // The sweep's centre takes y measured up from the bottom, hence h - cy.
  outline.order = {Sweep::around, cx, h - cy, M_PI / 2};
  canvas_free(ring);

  Canvas half = canvas_new(w, h);
  const double gap = line * 1.1;
  // Each side moves in by half the stroke plus the gap; on the title card 36 / 2 + 39.6 = 57.6, so
  // 924 by 330 becomes 808.8 by 214.8.
  rounded_oblong(half.cr, cx, cy, pw - 2 * (line / 2 + gap), ph - 2 * (line / 2 + gap));
  cairo_clip(half.cr);
  cairo_rectangle(half.cr, 0, 0, cx - gap / 2, h);
  cairo_fill(half.cr);
  Layer fill;
  fill.paths = canvas_trace(half);
  fill.order = {Sweep::left_to_right};
  canvas_free(half);

  layers.push_back(outline);
  layers.push_back(fill);
}

Layer lettering(Paths p) {
  Layer l;
  l.paths = p;
  l.order = {Sweep::left_to_right};
  l.detail = 0.5;
  return l;
}

}  // namespace

std::vector<Layer> picture_title(int& w, int& h) {
  w = 1155;
  h = 1000;
  std::vector<Layer> layers;
  const double cell = 20;
  layers.push_back(lettering(centred_pixel_text("VEL", w / 2.0, 10, cell, h)));
  pill(layers, w, h, w / 2.0, h / 2.0, w * 0.8, 330, 36);
  layers.push_back(lettering(centred_pixel_text("QUANTA", w / 2.0, h - 10 - 8 * cell, cell, h)));
  return layers;
}

std::vector<Layer> picture_logo(int& w, int& h) {
  w = 1300;
  h = 1000;
  std::vector<Layer> layers;
  const double cell = 20;
  layers.push_back(lettering(centred_pixel_text("OSTRANE", w / 2.0, 10, cell, h)));
  pill(layers, w, h, w / 2.0, h * 0.52, w * 0.74, 300, 32);
  // The top uses the full cell, 1000 - 10 - 160 = 830, while the digits use cells of 18.
  layers.push_back(lettering(centred_pixel_text("2026", w / 2.0, h - 10 - 8 * cell, cell * 0.9, h)));
  return layers;
}
