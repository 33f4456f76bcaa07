// The credits card: a half-length figure with crossed arms over a two-line
// hand-lettered caption naming the makers.
#include <cmath>

#include "artgen.h"
#include "draw.h"
#include "fonts.h"

namespace {

// A forearm as a rounded band from (x0, y0) to (x1, y1), the hand at x1.
void forearm(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, width + 20);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke_preserve(cr);
  cairo_restore(cr);
  ink_line(cr, width);
}

}  // namespace

std::vector<Layer> picture_credits(int& w, int& h) {
  w = 1740;
  h = 1000;
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  const double fx = 870;

  // Torso in a t-shirt, cut off at the waist.
  cairo_move_to(cr, fx - 200, 330);
  cairo_curve_to(cr, fx - 100, 300, fx + 100, 300, fx + 200, 330);
  cairo_curve_to(cr, fx + 240, 420, fx + 210, 560, fx + 170, 640);
  cairo_line_to(cr, fx - 170, 640);
  cairo_curve_to(cr, fx - 210, 560, fx - 240, 420, fx - 200, 330);
  cairo_close_path(cr);
  ink(cr, 10);
  // Neckline.
  cairo_move_to(cr, fx - 55, 305);
  cairo_curve_to(cr, fx - 30, 350, fx + 30, 350, fx + 55, 305);
  cut_line(cr, 12);
  // Upper arms down the sides.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 200, 335);
    cairo_curve_to(cr, fx + s * 270, 360, fx + s * 280, 470, fx + s * 250, 560);
    cairo_line_to(cr, fx + s * 180, 540);
    cairo_curve_to(cr, fx + s * 200, 460, fx + s * 190, 400, fx + s * 160, 360);
    cairo_close_path(cr);
    ink(cr, 10);
  }
  // Crossed forearms: the left one under, the right one over it.
  forearm(cr, fx - 215, 545, fx + 170, 470, 70);
  ellipse(cr, fx + 185, 455, 42, 34, -0.3);
  ink(cr, 8);
  forearm(cr, fx + 215, 555, fx - 170, 480, 74);
  ellipse(cr, fx - 185, 468, 42, 34, 0.3);
  ink(cr, 8);
  // Neck and head.
  cairo_rectangle(cr, fx - 40, 220, 80, 95);
  ink(cr, 8);
  ellipse(cr, fx, 160, 92, 112);
  ink(cr, 10);
  // Short hair with a quiff.
  cairo_move_to(cr, fx - 95, 160);
  cairo_curve_to(cr, fx - 110, 60, fx - 40, 20, fx + 20, 30);
  cairo_curve_to(cr, fx + 90, 20, fx + 115, 90, fx + 95, 160);
  cairo_curve_to(cr, fx + 70, 110, fx + 20, 95, fx - 20, 105);
  cairo_curve_to(cr, fx - 60, 110, fx - 80, 130, fx - 95, 160);
  cairo_close_path(cr);
  cut_line(cr, 16);
  cairo_move_to(cr, fx - 95, 160);
  cairo_curve_to(cr, fx - 110, 60, fx - 40, 20, fx + 20, 30);
  cairo_curve_to(cr, fx + 90, 20, fx + 115, 90, fx + 95, 160);
  cairo_curve_to(cr, fx + 70, 110, fx + 20, 95, fx - 20, 105);
  cairo_curve_to(cr, fx - 60, 110, fx - 80, 130, fx - 95, 160);
  cairo_close_path(cr);
  cairo_fill(cr);
  // A side parting and a few strands swept back from it.
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, fx - 30 + 28 * i, 100 - 4 * i);
    cairo_curve_to(cr, fx - 10 + 30 * i, 70, fx + 20 + 25 * i, 55, fx + 45 + 20 * i, 52 + 6 * i);
    cut_line(cr, 7);
  }
  // Face: eyes, brows, nose and a confident grin.
  for (int s = -1; s <= 1; s += 2) {
    ellipse(cr, fx + s * 38, 165, 12, 15);
    cut(cr);
    cairo_move_to(cr, fx + s * 18, 138);
    cairo_line_to(cr, fx + s * 60, 132);
    cut_line(cr, 10);
  }
  cairo_move_to(cr, fx + 2, 175);
  cairo_line_to(cr, fx + 10, 205);
  cairo_line_to(cr, fx - 4, 208);
  cut_line(cr, 7);
  cairo_move_to(cr, fx - 38, 232);
  cairo_curve_to(cr, fx - 10, 250, fx + 20, 248, fx + 42, 226);
  cut_line(cr, 10);
  // Shading down the figure's right.
  cairo_move_to(cr, fx + 80, 120);
  cairo_curve_to(cr, fx + 95, 170, fx + 85, 230, fx + 40, 262);
  cut_line(cr, 9);

  // The caption, in two lines written one after the other.
  Canvas l1 = canvas_new(w, h), l2 = canvas_new(w, h);
  Font* brush = font_load(BRUSH_FONT);
  text_fit(l1.cr, brush, "a demo made with love by", fx, 735, 1100, -0.03);
  cairo_fill(l1.cr);
  text_fit(l2.cr, brush, "Ostrane", fx, 890, 760, -0.03);
  cairo_fill(l2.cr);

  std::vector<Layer> layers;
  layers.push_back(trace_layer(c, {Sweep::top_down}));
  layers.push_back(trace_layer(l1, {Sweep::left_to_right}, 0.6));
  layers.push_back(trace_layer(l2, {Sweep::left_to_right}, 0.6));
  return layers;
}
