// The table of the seven pictures, sized from the arrays themselves.
#include "art.h"

#define ART_FLOATS(a) static_cast<int>(sizeof a / sizeof a[0])

const art_asset art_assets[ART_ASSETS] = {
    {"art_intro", art_intro, ART_INTRO_TRIANGLES, ART_INTRO_TRIANGLES, 6, ART_FLOATS(art_intro)},
    {"art_title", art_title, ART_TITLE_TRIANGLES, ART_TITLE_TRIANGLES, 6, ART_FLOATS(art_title)},
    {"art_credits", art_credits, ART_CREDITS_TRIANGLES, ART_CREDITS_TRIANGLES, 6, ART_FLOATS(art_credits)},
    {"art_portrait1", art_portrait1, ART_PORTRAIT1_TRIANGLES, ART_PORTRAIT1_TRIANGLES, 6, ART_FLOATS(art_portrait1)},
    {"art_portrait2", art_portrait2, ART_PORTRAIT2_TRIANGLES, ART_PORTRAIT2_TRIANGLES, 6, ART_FLOATS(art_portrait2)},
    {"art_portrait3", art_portrait3, ART_PORTRAIT3_TRIANGLES, ART_PORTRAIT3_TRIANGLES, 9, ART_FLOATS(art_portrait3)},
    {"art_logo", art_logo, ART_LOGO_TRIANGLES, ART_LOGO_DRAWN, 6, ART_FLOATS(art_logo)},
};
