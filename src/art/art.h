// The seven built-in triangle-list pictures and their progressive renderers.
#pragma once

// Plane layout: x0 y0 x1 y1 x2 y2 per triangle. Spatial layout (portrait 3):
// x0 y0 z0 x1 y1 z1 x2 y2 z2. The counts and ranges come with the pictures
// from the generator; the logo stores one all-zero triangle it never draws.
#include "art_sizes.h"

extern const float art_intro[ART_INTRO_TRIANGLES * 6];
extern const float art_title[ART_TITLE_TRIANGLES * 6 + 4];
extern const float art_credits[ART_CREDITS_TRIANGLES * 6];
extern const float art_portrait1[ART_PORTRAIT1_TRIANGLES * 6];
extern const float art_portrait2[ART_PORTRAIT2_TRIANGLES * 6];
extern const float art_portrait3[ART_PORTRAIT3_TRIANGLES * 9 + 1];
extern const float art_logo[ART_LOGO_TRIANGLES * 6];

// The seven pictures in one table, for code that walks them all.
struct art_asset {
  const char* name;  // the array's name
  const float* data;
  int stored;        // triangles in the array
  int drawn;         // triangles a caller draws at most
  int per_triangle;  // floats: 6 plane, 9 spatial
  int floats;        // the array's whole length, zeros after the last triangle included
  const double* range;  // x0, x1, y0, y1 of the range the picture fills
};
constexpr int ART_ASSETS = 7;
extern const art_asset art_assets[ART_ASSETS];

// Each draws the first triangles of data, one rotation before each triangle.
void render_vectors(const float* data, int size, int count, float time);
void render_vectors3(const float* data, int size, int count, float time);
void render_vectors4(const float* data, int size, int count, float time);
