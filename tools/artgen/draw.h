// Small cairo helpers for stencil drawing: every shape is laid down with a
// dark gap around it, so overlapping parts stay apart as in a cut stencil.
#pragma once
#include <cairo.h>

#include <cmath>

#include "artgen.h"

// Fills the current path with ink after clearing a gap around it.
inline void ink(cairo_t* cr, double gap) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, 2 * gap);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
  cairo_restore(cr);
  cairo_fill(cr);
}

// Clears the current path (a dark hole in the ink).
inline void cut(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Clears along the current path with a round pen.
inline void cut_line(cairo_t* cr, double width) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Inks along the current path with a round pen.
inline void ink_line(cairo_t* cr, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

inline void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, double angle = 0) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// Lays text into the path centred on (cx, cy), turned by angle, sized to
// fit width w.
inline void text_fit(cairo_t* cr, Font* f, const char* text, double cx, double cy, double w, double angle) {
  cairo_text_extents_t e;
  text_extents(cr, f, text, 100, &e);
  const double size = 100 * w / e.width;
  text_extents(cr, f, text, size, &e);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  text_path(cr, f, text, -e.x_bearing - e.width / 2, -e.y_bearing - e.height / 2, size);
  cairo_restore(cr);
}

// Traces a canvas into one layer and frees it.
inline Layer trace_layer(Canvas& c, Order o, double detail = 1.0, bool sharp = false) {
  Layer l;
  l.paths = canvas_trace(c, sharp);
  l.order = o;
  l.detail = detail;
  canvas_free(c);
  return l;
}
