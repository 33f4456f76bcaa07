// The table of the seven pictures: their sizes from the generator, their
// lengths from the arrays themselves.
#include "art.h"

// Builds a constant table, one row per picture, so code can walk them all without naming each
// array. The macro needs a real array whose bound is visible, as art.h declares it; given a
// pointer, sizeof would measure the pointer instead.
#define ART_FLOATS(a) static_cast<int>(sizeof a / sizeof a[0])

// The length can exceed stored times per_triangle: art_title holds 470 * 6 + 4 = 2824 floats, so
// loop over triangles, not floats. The extern declaration in art.h gives this const table external
// linkage.
const art_asset art_assets[ART_ASSETS] = {
    {"art_intro", art_intro, ART_INTRO_TRIANGLES, ART_INTRO_DRAWN, 6, ART_FLOATS(art_intro), ART_INTRO_RANGE},
    {"art_title", art_title, ART_TITLE_TRIANGLES, ART_TITLE_DRAWN, 6, ART_FLOATS(art_title), ART_TITLE_RANGE},
    {"art_credits", art_credits, ART_CREDITS_TRIANGLES, ART_CREDITS_DRAWN, 6, ART_FLOATS(art_credits),
     ART_CREDITS_RANGE},
    {"art_portrait1", art_portrait1, ART_PORTRAIT1_TRIANGLES, ART_PORTRAIT1_DRAWN, 6, ART_FLOATS(art_portrait1),
     ART_PORTRAIT1_RANGE},
    {"art_portrait2", art_portrait2, ART_PORTRAIT2_TRIANGLES, ART_PORTRAIT2_DRAWN, 6, ART_FLOATS(art_portrait2),
     ART_PORTRAIT2_RANGE},
    {"art_portrait3", art_portrait3, ART_PORTRAIT3_TRIANGLES, ART_PORTRAIT3_DRAWN, 9, ART_FLOATS(art_portrait3),
     ART_PORTRAIT3_RANGE},
    {"art_logo", art_logo, ART_LOGO_TRIANGLES, ART_LOGO_DRAWN, 6, ART_FLOATS(art_logo), ART_LOGO_RANGE},
};
