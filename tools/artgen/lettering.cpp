// Lettering from Debian's fonts through FreeType: hand lettering as cairo
// paths, pixel lettering from the font's own tiny bitmaps.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "artgen.h"

// Both handles stand for the same FreeType face. Cairo does not take ownership of it, so face has
// to stay open for as long as cairo_face is in use.
struct Font {
  FT_Face face;
  cairo_font_face_t* cairo_face;
};

namespace {
// Starts FreeType on the first call and hands out the same instance afterwards. A failure ends the
// program, so callers need no check.
FT_Library library() {
  static FT_Library lib = nullptr;
  if (!lib && FT_Init_FreeType(&lib)) {
    fprintf(stderr, "artgen: FreeType did not start\n");
    exit(1);
  }
  return lib;
}
}  // namespace

// Ends the program if the font cannot be opened, so the returned pointer is always usable.
Font* font_load(const char* path) {
  Font* f = new Font;
  if (FT_New_Face(library(), path, 0, &f->face)) {
    fprintf(stderr, "artgen: cannot open font %s\n", path);
    exit(1);
  }
  f->cairo_face = cairo_ft_font_face_create_for_ft_face(f->face, 0);
  return f;
}

void text_path(cairo_t* cr, Font* f, const char* text, double x, double y, double size) {
  cairo_set_font_face(cr, f->cairo_face);
  cairo_set_font_size(cr, size);
  // Moving first starts a new subpath at the baseline, so the text joins whatever path is already
  // there. Nothing is painted until the caller fills or strokes.
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text);
}

void text_extents(cairo_t* cr, Font* f, const char* text, double size, cairo_text_extents_t* ext) {
  // The face and size stay set on cr after the call.
  cairo_set_font_face(cr, f->cairo_face);
  cairo_set_font_size(cr, size);
  cairo_text_extents(cr, text, ext);
}

namespace {
Path square(double x, double y, double s, int canvas_h) {
  // Counter-clockwise in +y-up coordinates, as Clipper's outer rings are.
  auto pt = [&](double px, double py) {
    return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::lround(px * CLIP_SCALE)),
                                static_cast<ClipperLib::cInt>(std::lround((canvas_h - py) * CLIP_SCALE)));
  };
  // Corners are given in y-down pixels and flipped by pt. With canvas_h 100, the corner (10, 25)
  // becomes (10, 75) and is stored as (2560, 19200).
  return Path{pt(x, y + s), pt(x + s, y + s), pt(x + s, y), pt(x, y)};
}
}  // namespace

Paths pixel_text(Font* f, const char* text, int pixel_size, double x, double y, double cell, int canvas_h,
                 bool bold, double* width_out) {
  // This changes the size on the shared face; a width of 0 means the same as the height.
  FT_Set_Pixel_Sizes(f->face, 0, pixel_size);
  Paths squares;
  int pen = 0;  // in font pixels
  // FreeType gives metrics in 1/64 pixel, so the shift by 6 yields whole font pixels.
  const int ascent = static_cast<int>(f->face->size->metrics.ascender >> 6);
  for (const char* c = text; *c; ++c) {
    // The face's full-width forms are its square 8x8 cells.
    const unsigned char ch = static_cast<unsigned char>(*c);
    // Printable ASCII moves to the full-width block: 'A', 0x41, becomes 0xff21. The space keeps
    // its own code.
    const FT_ULong code = (ch > 0x20 && ch < 0x7f) ? 0xfee0 + ch : ch;
    if (FT_Load_Char(f->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
      fprintf(stderr, "artgen: no glyph for '%c'\n", *c);
      exit(1);
    }
    const FT_GlyphSlot g = f->face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        // A mono bitmap packs eight pixels to a byte, leftmost in the highest bit, with pitch
        // bytes to a row: column 10 is bit 0x20 of the row's second byte.
        const unsigned char byte = bm.buffer[row * bm.pitch + col / 8];
        if (!(byte & (0x80 >> (col % 8)))) continue;
        const int px = pen + g->bitmap_left + static_cast<int>(col);
        // bitmap_top counts upwards from the baseline, so subtracting it from the ascent gives
        // rows down from the top of the line.
        const int py = ascent - g->bitmap_top + static_cast<int>(row);
        // The bold copy overlaps the next lit pixel's square; the final union merges the two.
        for (int b = 0; b <= (bold ? 1 : 0); ++b)
          squares.push_back(square(x + (px + b) * cell, y + py * cell, cell, canvas_h));
      }
    // Bold letters advance one pixel more, or the widened stroke would use up the gap to the next
    // letter.
    pen += static_cast<int>(g->advance.x >> 6) + (bold ? 1 : 0);
  }
  if (width_out) *width_out = pen * cell;
  return union_paths(squares);
}
