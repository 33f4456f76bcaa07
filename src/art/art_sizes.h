// The pictures' sizes: triangles stored, triangles a caller draws at most,
// and the range each fills (x0, x1, y0, y1).
// Written by tools/artgen; rerun it rather than editing by hand.
#pragma once

// art_intro
constexpr int ART_INTRO_TRIANGLES = 1728;
constexpr int ART_INTRO_DRAWN = 1728;
constexpr double ART_INTRO_RANGE[4] = {-0.1036, 0.0959, -0.1092, 0.0972};

// art_title
constexpr int ART_TITLE_TRIANGLES = 470;
constexpr int ART_TITLE_DRAWN = 470;
constexpr double ART_TITLE_RANGE[4] = {-0.0817, 0.0908, -0.0764, 0.073};

// art_credits
constexpr int ART_CREDITS_TRIANGLES = 1032;
constexpr int ART_CREDITS_DRAWN = 1032;
constexpr double ART_CREDITS_RANGE[4] = {-0.2191, 0.229, -0.1102, 0.1472};

// art_portrait1
constexpr int ART_PORTRAIT1_TRIANGLES = 1124;
constexpr int ART_PORTRAIT1_DRAWN = 1124;
constexpr double ART_PORTRAIT1_RANGE[4] = {-0.031, 0.1728, -0.0986, 0.097};

// art_portrait2
constexpr int ART_PORTRAIT2_TRIANGLES = 671;
constexpr int ART_PORTRAIT2_DRAWN = 671;
constexpr double ART_PORTRAIT2_RANGE[4] = {-0.0775, 0.0594, -0.0817, 0.0997};

// art_portrait3
constexpr int ART_PORTRAIT3_TRIANGLES = 1215;
constexpr int ART_PORTRAIT3_DRAWN = 1215;
constexpr double ART_PORTRAIT3_RANGE[4] = {-0.5078, 0.2681, -0.4334, 0.4453};

// art_logo
constexpr int ART_LOGO_TRIANGLES = 412;
constexpr int ART_LOGO_DRAWN = 411;
constexpr double ART_LOGO_RANGE[4] = {-0.1051, 0.1288, -0.0871, 0.0928};
