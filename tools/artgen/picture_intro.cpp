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

// The figure: legs apart, arms raised high, cheering.
Layer figure(int w, int h) {
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  const double fx = CX - 20;
  // Legs, tapering to the ankles, with feet turned out.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 8, 575);
    cairo_line_to(cr, fx + s * 60, 570);
    cairo_curve_to(cr, fx + s * 75, 650, fx + s * 95, 720, fx + s * 102, 770);
    cairo_line_to(cr, fx + s * 74, 774);
    cairo_curve_to(cr, fx + s * 60, 720, fx + s * 35, 660, fx + s * 8, 600);
    cairo_close_path(cr);
    ink(cr, 8);
    ellipse(cr, fx + s * 100, 790, 34, 16, s * 0.2);
    ink(cr, 6);
  }
  // Torso: broad shoulders, narrow waist.
  cairo_move_to(cr, fx - 78, 385);
  cairo_curve_to(cr, fx - 30, 372, fx + 30, 372, fx + 78, 385);
  cairo_curve_to(cr, fx + 60, 440, fx + 42, 480, fx + 45, 510);
  cairo_curve_to(cr, fx + 55, 540, fx + 62, 560, fx + 62, 585);
  cairo_line_to(cr, fx - 62, 585);
  cairo_curve_to(cr, fx - 62, 560, fx - 55, 540, fx - 45, 510);
  cairo_curve_to(cr, fx - 42, 480, fx - 60, 440, fx - 78, 385);
  cairo_close_path(cr);
  ink(cr, 8);
  // A belt, and the shadow down the figure's left flank.
  cairo_move_to(cr, fx - 50, 540);
  cairo_line_to(cr, fx + 50, 540);
  cut_line(cr, 10);
  cairo_move_to(cr, fx + 50, 410);
  cairo_curve_to(cr, fx + 35, 450, fx + 28, 480, fx + 32, 515);
  cut_line(cr, 8);
  // Arms: upper arm out and up to the elbow, forearm up to an open hand.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 68, 395);
    cairo_line_to(cr, fx + s * 128, 330);
    cairo_line_to(cr, fx + s * 150, 262);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_set_line_width(cr, 52);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
    ink_line(cr, 36);
    ellipse(cr, fx + s * 156, 236, 24, 30, s * 0.3);
    cairo_fill(cr);
    for (int k = -1; k <= 1; ++k) {
      cairo_move_to(cr, fx + s * 156, 236);
      cairo_line_to(cr, fx + s * (166 + 22 * k), 198 - 8 * std::abs(k));
      ink_line(cr, 12);
    }
    cairo_move_to(cr, fx + s * 140, 245);
    cairo_line_to(cr, fx + s * 122, 228);
    ink_line(cr, 12);
  }
  // Head thrown back a little, mouth open in a cheer.
  cairo_rectangle(cr, fx - 18, 340, 36, 40);
  ink(cr, 6);
  ellipse(cr, fx, 300, 50, 58);
  ink(cr, 8);
  ellipse(cr, fx + 6, 322, 13, 15);
  cut(cr);
  for (int s = -1; s <= 1; s += 2) {
    ellipse(cr, fx + s * 20 + 6, 290, 6, 9);
    cut(cr);
    cairo_move_to(cr, fx + s * 20 - 6, 270);
    cairo_line_to(cr, fx + s * 20 + 16, 266);
    cut_line(cr, 7);
  }
  return trace_layer(c, {Sweep::bottom_up});
}

// The face at the lower right, over the band.
Layer face(int w, int h) {
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  ellipse(cr, FACE_X, FACE_Y, FACE_R, FACE_R);
  cairo_fill(cr);
  // Hair over the top of the face, parted by a swept line, with strands.
  cairo_move_to(cr, FACE_X - FACE_R, FACE_Y - 5);
  cairo_curve_to(cr, FACE_X - 70, FACE_Y - 95, FACE_X + 10, FACE_Y - 30, FACE_X + FACE_R, FACE_Y - 55);
  cut_line(cr, 12);
  for (int i = 0; i < 3; ++i) {
    cairo_move_to(cr, FACE_X - 40 + 45 * i, FACE_Y - FACE_R + 15);
    cairo_curve_to(cr, FACE_X - 55 + 45 * i, FACE_Y - 100, FACE_X - 60 + 48 * i, FACE_Y - 80, FACE_X - 75 + 50 * i,
                   FACE_Y - 62 + 8 * i);
    cut_line(cr, 7);
  }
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
