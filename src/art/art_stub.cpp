// Placeholder until the pictures land: empty lists of the right sizes.
#include "art.h"
// Supplies zero-filled arrays and renderers that draw nothing, enough to satisfy the declarations
// in art.h, whose extern keeps these const arrays visible to other files.
const float art_intro[ART_INTRO_TRIANGLES * 6] = {};
const float art_title[ART_TITLE_TRIANGLES * 6 + 4] = {};
const float art_credits[ART_CREDITS_TRIANGLES * 6] = {};
const float art_portrait1[ART_PORTRAIT1_TRIANGLES * 6] = {};
const float art_portrait2[ART_PORTRAIT2_TRIANGLES * 6] = {};
const float art_portrait3[ART_PORTRAIT3_TRIANGLES * 9 + 1] = {};
const float art_logo[ART_LOGO_TRIANGLES * 6] = {};
// Same signatures as in render_vectors.cpp, so a program can link only one of the two files.
void render_vectors(const float*, int, int, float) {}
void render_vectors3(const float*, int, int, float) {}
void render_vectors4(const float*, int, int, float) {}
