// The Debian fonts the pictures are lettered with.
#pragma once
// fonts-misaki: an 8-pixel bitmap-style face, used at its own pixel size.
constexpr const char* PIXEL_FONT = "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf";
// fonts-kaushanscript: brush lettering.
constexpr const char* BRUSH_FONT = "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf";
