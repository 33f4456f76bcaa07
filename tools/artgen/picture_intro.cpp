// The intro emblem: a figure with raised arms inside a round band of scales,
// a face breaking into the band at the lower right, a brush letter.
#include <cmath>

#include "artgen.h"
#include "draw.h"
#include "fonts.h"

namespace {

const double CX = 483, CY = 500;            // centre of the emblem, y-down
const double OUTER = 478, INNER = 360;      // the band
const double FACE_X = 735, FACE_Y = 760, FACE_R = 140;

void clear_face(cairo_t* cr) {
  ellipse(cr, FACE_X, FACE_Y, FACE_R + 16, FACE_R + 16);
  cut(cr);
}

// The band: a ring with rows of scales cut into it, each scale a small arc
// opening towards the rim.
Layer band(int w, int h) {
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  cairo_new_sub_path(cr);
  cairo_arc(cr, CX, CY, OUTER, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, CX, CY, INNER, 2 * M_PI, 0);
  cairo_fill(cr);
  // A thin rim line inside the outer and inner edges.
  for (double r : {OUTER - 18, INNER + 18}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, CX, CY, r, 0, 2 * M_PI);
    cut_line(cr, 7);
  }
  // Two rows of scales, the outer row shifted by half a scale.
  const int n = 40;
  const double rows[2] = {INNER + 38, INNER + 74};
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < n; ++i) {
      const double a = (i + 0.5 * row) * 2 * M_PI / n;
      const double sx = CX + rows[row] * std::cos(a), sy = CY + rows[row] * std::sin(a);
      const double s = M_PI * rows[row] / n;
      cairo_new_sub_path(cr);
      // Half a circle on the rim side of the scale's centre.
      cairo_arc(cr, sx, sy, s, a - M_PI / 2, a + M_PI / 2);
      cut_line(cr, 7);
    }
  }
  clear_face(cr);
  return trace_layer(c, {Sweep::around, CX, h - CY, M_PI / 2});
}

// The figure: legs apart, arms raised in a wide V.
Layer figure(int w, int h) {
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  const double fx = CX - 20;
  // Legs.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 30, 560);
    cairo_curve_to(cr, fx + s * 50, 640, fx + s * 75, 700, fx + s * 95, 790);
    ink_line(cr, 46);
  }
  // Torso.
  cairo_move_to(cr, fx - 62, 380);
  cairo_curve_to(cr, fx - 30, 370, fx + 30, 370, fx + 62, 380);
  cairo_curve_to(cr, fx + 55, 470, fx + 50, 520, fx + 55, 585);
  cairo_line_to(cr, fx - 55, 585);
  cairo_curve_to(cr, fx - 50, 520, fx - 55, 470, fx - 62, 380);
  cairo_close_path(cr);
  ink(cr, 8);
  cairo_move_to(cr, fx - 55, 560);
  cairo_line_to(cr, fx + 55, 560);
  cut_line(cr, 10);
  // Arms raised, with open hands.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 55, 395);
    cairo_curve_to(cr, fx + s * 105, 370, fx + s * 135, 320, fx + s * 155, 265);
    ink_line(cr, 40);
    ellipse(cr, fx + s * 163, 235, 27, 36, s * 0.35);
    cairo_fill(cr);
    for (int k = -1; k <= 1; ++k) {
      cairo_move_to(cr, fx + s * 163, 235);
      cairo_line_to(cr, fx + s * (176 + 24 * k), 192 - 10 * std::abs(k));
      ink_line(cr, 13);
    }
  }
  // Head, thrown back a little, mouth open in a cheer.
  ellipse(cr, fx, 300, 52, 60);
  ink(cr, 10);
  ellipse(cr, fx + 8, 318, 14, 16);
  cut(cr);
  for (int s = -1; s <= 1; s += 2) {
    ellipse(cr, fx + s * 20 + 6, 285, 6, 9);
    cut(cr);
  }
  return trace_layer(c, {Sweep::bottom_up});
}

// The face at the lower right, over the band.
Layer face(int w, int h) {
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  ellipse(cr, FACE_X, FACE_Y, FACE_R, FACE_R);
  cairo_fill(cr);
  // Wavy hair over the top of the face.
  cairo_move_to(cr, FACE_X - FACE_R, FACE_Y - 10);
  for (int i = 0; i < 5; ++i) {
    const double x = FACE_X - FACE_R + (i + 0.5) * (2 * FACE_R / 5.0);
    cairo_curve_to(cr, x - 20, FACE_Y - 60, x + 10, FACE_Y - 70, x + 28, FACE_Y - 40 - 5 * (i % 2));
  }
  cut_line(cr, 10);
  for (int s = -1; s <= 1; s += 2) {
    // Eyes with lids, cheeks.
    ellipse(cr, FACE_X + s * 48, FACE_Y, 20, 13);
    cut(cr);
    ellipse(cr, FACE_X + s * 48, FACE_Y + 3, 8, 8);
    cairo_fill(cr);
    cairo_move_to(cr, FACE_X + s * 25, FACE_Y - 30);
    cairo_line_to(cr, FACE_X + s * 72, FACE_Y - 36);
    cut_line(cr, 9);
  }
  cairo_move_to(cr, FACE_X, FACE_Y + 8);
  cairo_curve_to(cr, FACE_X - 6, FACE_Y + 35, FACE_X - 8, FACE_Y + 45, FACE_X + 10, FACE_Y + 48);
  cut_line(cr, 8);
  cairo_move_to(cr, FACE_X - 50, FACE_Y + 72);
  cairo_curve_to(cr, FACE_X - 20, FACE_Y + 100, FACE_X + 25, FACE_Y + 100, FACE_X + 52, FACE_Y + 70);
  cut_line(cr, 11);
  return trace_layer(c, {Sweep::centre_out, FACE_X, h - FACE_Y});
}

// The letter, brushed on at the left inside the band.
Layer letter(int w, int h) {
  Canvas c = canvas_new(w, h);
  Font* f = font_load(BRUSH_FONT);
  text_fit(c.cr, f, "V", 250, 520, 190, -0.15);
  cairo_fill(c.cr);
  return trace_layer(c, {Sweep::top_down}, 0.6);
}

}  // namespace

std::vector<Layer> picture_intro(int& w, int& h) {
  w = 967;
  h = 1000;
  std::vector<Layer> layers;
  // The figure rises first, then the band closes round it.
  layers.push_back(figure(w, h));
  layers.push_back(band(w, h));
  layers.push_back(face(w, h));
  layers.push_back(letter(w, h));
  return layers;
}
