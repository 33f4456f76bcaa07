/*
 * Each picture here is the same filled disc of radius 480 in the middle of a 1000 by 1000 canvas,
 * traced into a single layer; w and h return the canvas size.
 */
#include "artgen.h"
#include <cmath>
static std::vector<Layer> disc(int& w, int& h) {
  w = 1000; h = 1000;
  Canvas c = canvas_new(w, h);
  cairo_arc(c.cr, 500, 500, 480, 0, 2 * M_PI);
  cairo_fill(c.cr);
  Layer l; l.paths = canvas_trace(c); canvas_free(c);
  return {l};
}
std::vector<Layer> picture_intro(int& w, int& h) { return disc(w, h); }
std::vector<Layer> picture_credits(int& w, int& h) { return disc(w, h); }
std::vector<Layer> picture_portrait1(int& w, int& h) { return disc(w, h); }
std::vector<Layer> picture_portrait2(int& w, int& h) { return disc(w, h); }
std::vector<Layer> picture_portrait3(int& w, int& h) { return disc(w, h); }
