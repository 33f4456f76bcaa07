// The three stencil portraits of the credits. Lit parts (skin, hair,
// clothes) are ink; eyes, mouth, shadows and the gaps between parts are cut.
// The faces are invented, built from plain shapes.
#include <cmath>

#include "artgen.h"
#include "draw.h"
#include "fonts.h"

namespace {
Font* brush() {
  static Font* f = font_load(BRUSH_FONT);
  return f;
}
}  // namespace

// Smiling, long hair, lettering over the left side.
std::vector<Layer> picture_portrait1(int& w, int& h) {
  w = 1040;
  h = 1000;
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  const double fx = 640;  // the face's centre line

  // Shoulders and a round neckline.
  cairo_move_to(cr, 300, 1000);
  cairo_curve_to(cr, 320, 820, 480, 760, fx, 760);
  cairo_curve_to(cr, 800, 760, 960, 820, 990, 1000);
  cairo_close_path(cr);
  ink(cr, 10);
  // Neck.
  cairo_move_to(cr, fx - 70, 560);
  cairo_line_to(cr, fx - 80, 800);
  cairo_curve_to(cr, fx - 30, 840, fx + 30, 840, fx + 80, 800);
  cairo_line_to(cr, fx + 70, 560);
  cairo_close_path(cr);
  ink(cr, 10);
  // Long hair falling to the shoulders, a parting on the left.
  cairo_move_to(cr, fx - 30, 110);
  cairo_curve_to(cr, fx - 260, 110, fx - 300, 300, fx - 290, 500);
  cairo_curve_to(cr, fx - 280, 700, fx - 340, 820, fx - 300, 930);
  cairo_curve_to(cr, fx - 230, 880, fx - 200, 800, fx - 170, 760);
  cairo_line_to(cr, fx - 150, 420);
  cairo_curve_to(cr, fx - 60, 300, fx, 250, fx + 20, 190);
  cairo_curve_to(cr, fx + 60, 260, fx + 120, 300, fx + 170, 360);
  cairo_line_to(cr, fx + 170, 760);
  cairo_curve_to(cr, fx + 200, 820, fx + 250, 880, fx + 310, 920);
  cairo_curve_to(cr, fx + 350, 800, fx + 300, 700, fx + 300, 500);
  cairo_curve_to(cr, fx + 310, 300, fx + 240, 110, fx - 30, 110);
  cairo_close_path(cr);
  ink(cr, 12);
  // Strands.
  for (int i = 0; i < 4; ++i) {
    const double dx = 40 + 45 * i;
    cairo_move_to(cr, fx - 60 - dx * 0.4, 140 + 10 * i);
    cairo_curve_to(cr, fx - 150 - dx, 260, fx - 170 - dx * 0.5, 520, fx - 190 - dx * 0.3, 780 + 30 * i);
    cut_line(cr, 9);
    cairo_move_to(cr, fx + 60 + dx * 0.6, 150 + 10 * i);
    cairo_curve_to(cr, fx + 190 + dx * 0.4, 300, fx + 200 + dx * 0.3, 520, fx + 215 + dx * 0.2, 760 + 30 * i);
    cut_line(cr, 9);
  }
  // The face: an oval narrowing to the chin.
  cairo_move_to(cr, fx, 170 + 60);
  cairo_curve_to(cr, fx + 120, 230, fx + 165, 320, fx + 160, 420);
  cairo_curve_to(cr, fx + 155, 540, fx + 80, 640, fx, 650);
  cairo_curve_to(cr, fx - 80, 640, fx - 155, 540, fx - 160, 420);
  cairo_curve_to(cr, fx - 165, 320, fx - 120, 230, fx, 230);
  cairo_close_path(cr);
  ink(cr, 12);
  // The fringe over the forehead.
  cairo_move_to(cr, fx - 170, 380);
  cairo_curve_to(cr, fx - 120, 250, fx - 40, 200, fx + 20, 190);
  cairo_curve_to(cr, fx + 40, 260, fx + 100, 300, fx + 175, 330);
  cairo_curve_to(cr, fx + 80, 330, fx - 20, 290, fx - 60, 260);
  cairo_curve_to(cr, fx - 100, 300, fx - 130, 340, fx - 170, 380);
  cairo_close_path(cr);
  ink(cr, 8);
  // Brows.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 25, 365);
    cairo_curve_to(cr, fx + s * 60, 345, fx + s * 100, 345, fx + s * 125, 362);
    cut_line(cr, 16);
  }
  // Laughing eyes: curved lids with a lash at the outer corner.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 35, 420);
    cairo_curve_to(cr, fx + s * 55, 392, fx + s * 100, 392, fx + s * 120, 420);
    cut_line(cr, 14);
    cairo_move_to(cr, fx + s * 120, 420);
    cairo_line_to(cr, fx + s * 138, 408);
    cut_line(cr, 8);
  }
  // Nose: the shadow of one side and the nostril.
  cairo_move_to(cr, fx + 10, 430);
  cairo_curve_to(cr, fx + 20, 470, fx + 35, 500, fx + 25, 515);
  cut_line(cr, 10);
  ellipse(cr, fx - 12, 518, 14, 7);
  cut(cr);
  // A wide open smile with the upper teeth showing.
  cairo_move_to(cr, fx - 85, 560);
  cairo_curve_to(cr, fx - 40, 575, fx + 40, 575, fx + 85, 560);
  cairo_curve_to(cr, fx + 60, 625, fx - 60, 625, fx - 85, 560);
  cairo_close_path(cr);
  cut(cr);
  cairo_move_to(cr, fx - 62, 574);
  cairo_curve_to(cr, fx - 30, 584, fx + 30, 584, fx + 62, 574);
  cairo_curve_to(cr, fx + 40, 595, fx - 40, 595, fx - 62, 574);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Dimples.
  for (int s = -1; s <= 1; s += 2) {
    cairo_move_to(cr, fx + s * 100, 545);
    cairo_curve_to(cr, fx + s * 110, 560, fx + s * 108, 580, fx + s * 98, 590);
    cut_line(cr, 8);
  }
  // The lettering over the left side, cut free of the hair.
  Canvas l = canvas_new(w, h);
  cairo_t* lr = l.cr;
  text_fit(lr, brush(), "code", 250, 640, 520, -1.15);
  cairo_path_t* letters = cairo_copy_path(lr);
  cairo_new_path(cr);
  cairo_append_path(cr, letters);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, 24);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_fill(lr);
  cairo_path_destroy(letters);

  std::vector<Layer> layers;
  layers.push_back(trace_layer(c, {Sweep::top_down}));
  layers.push_back(trace_layer(l, {Sweep::bottom_up}, 0.6));
  return layers;
}

// Glasses and a hat, lettering at the right.
std::vector<Layer> picture_portrait2(int& w, int& h) {
  w = 760;
  h = 1000;
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;
  const double fx = 300, fy = 520;

  // Coat shoulders with a collar.
  cairo_move_to(cr, 20, 1000);
  cairo_curve_to(cr, 40, 860, 150, 810, fx, 800);
  cairo_curve_to(cr, 450, 810, 560, 860, 580, 1000);
  cairo_close_path(cr);
  ink(cr, 10);
  cairo_move_to(cr, fx - 70, 800);
  cairo_line_to(cr, fx, 930);
  cairo_line_to(cr, fx + 70, 800);
  cut_line(cr, 14);
  // Neck.
  cairo_rectangle(cr, fx - 65, fy + 120, 130, 200);
  ink(cr, 10);
  // Short hair at the sides, under the hat.
  ellipse(cr, fx, fy - 20, 185, 190);
  ink(cr, 10);
  // Ears.
  for (int s = -1; s <= 1; s += 2) {
    ellipse(cr, fx + s * 160, fy + 10, 30, 55);
    ink(cr, 8);
  }
  // The face: broad, with a square jaw.
  cairo_move_to(cr, fx - 150, fy - 90);
  cairo_line_to(cr, fx + 150, fy - 90);
  cairo_curve_to(cr, fx + 160, fy + 40, fx + 140, fy + 150, fx + 70, fy + 205);
  cairo_curve_to(cr, fx + 30, fy + 230, fx - 30, fy + 230, fx - 70, fy + 205);
  cairo_curve_to(cr, fx - 140, fy + 150, fx - 160, fy + 40, fx - 150, fy - 90);
  cairo_close_path(cr);
  ink(cr, 10);
  // Round glasses, cut into the face: the skin is ink already, so rims,
  // bridge and arms are dark lines, and the clear lenses let the eyes show.
  for (int s = -1; s <= 1; s += 2) {
    const double ex = fx + s * 70, ey = fy - 5;
    // The eye behind the lens: an upper lid and the pupil under it.
    cairo_move_to(cr, ex - 30, ey + 2);
    cairo_curve_to(cr, ex - 16, ey - 18, ex + 16, ey - 18, ex + 30, ey + 2);
    cut_line(cr, 9);
    ellipse(cr, ex, ey + 5, 13, 13);
    cut(cr);
    // The rim, and a glint across the glass at its upper outer side.
    ellipse(cr, ex, ey, 55, 52);
    cut_line(cr, 15);
    cairo_move_to(cr, ex + s * 20, ey - 34);
    cairo_curve_to(cr, ex + s * 31, ey - 30, ex + s * 37, ey - 22, ex + s * 39, ey - 12);
    cut_line(cr, 6);
    // The arm, from the rim's outer edge back to the ear.
    cairo_move_to(cr, ex + s * 53, ey - 14);
    cairo_line_to(cr, fx + s * 186, fy - 20);
    cut_line(cr, 13);
  }
  // The bridge, arched over the nose.
  cairo_move_to(cr, fx - 17, fy - 18);
  cairo_curve_to(cr, fx - 10, fy - 32, fx + 10, fy - 32, fx + 17, fy - 18);
  cut_line(cr, 12);
  // Nose, moustache-free calm mouth, chin dimple.
  cairo_move_to(cr, fx - 5, fy + 30);
  cairo_curve_to(cr, fx + 20, fy + 70, fx + 25, fy + 90, fx + 5, fy + 100);
  cut_line(cr, 10);
  cairo_move_to(cr, fx - 50, fy + 140);
  cairo_curve_to(cr, fx - 20, fy + 155, fx + 25, fy + 155, fx + 55, fy + 135);
  cut_line(cr, 13);
  cairo_move_to(cr, fx - 15, fy + 195);
  cairo_curve_to(cr, fx - 5, fy + 200, fx + 5, fy + 200, fx + 15, fy + 195);
  cut_line(cr, 7);
  // Shadow down the face's right side.
  cairo_move_to(cr, fx + 150, fy - 80);
  cairo_curve_to(cr, fx + 160, fy + 40, fx + 140, fy + 150, fx + 70, fy + 205);
  cairo_curve_to(cr, fx + 122, fy + 130, fx + 140, fy + 40, fx + 150, fy - 80);
  cairo_close_path(cr);
  cut(cr);
  // The hat: a crown with a band, over a wide curved brim.
  cairo_move_to(cr, fx - 150, fy - 150);
  cairo_curve_to(cr, fx - 170, fy - 260, fx - 140, fy - 380, fx - 60, fy - 390);
  cairo_curve_to(cr, fx - 20, fy - 360, fx + 20, fy - 360, fx + 60, fy - 390);
  cairo_curve_to(cr, fx + 140, fy - 380, fx + 170, fy - 260, fx + 150, fy - 150);
  cairo_close_path(cr);
  ink(cr, 10);
  cairo_move_to(cr, fx - 157, fy - 200);
  cairo_curve_to(cr, fx - 60, fy - 215, fx + 60, fy - 215, fx + 157, fy - 200);
  cairo_line_to(cr, fx + 152, fy - 160);
  cairo_curve_to(cr, fx + 60, fy - 175, fx - 60, fy - 175, fx - 152, fy - 160);
  cairo_close_path(cr);
  cut(cr);
  cairo_move_to(cr, fx - 290, fy - 120);
  cairo_curve_to(cr, fx - 200, fy - 175, fx + 200, fy - 175, fx + 290, fy - 120);
  cairo_curve_to(cr, fx + 200, fy - 130, fx - 200, fy - 130, fx - 290, fy - 120);
  cairo_close_path(cr);
  ink(cr, 10);

  // Lettering at the right, reading upwards.
  Canvas l = canvas_new(w, h);
  text_fit(l.cr, brush(), "music", 660, 480, 700, -M_PI / 2);
  cairo_fill(l.cr);

  std::vector<Layer> layers;
  layers.push_back(trace_layer(c, {Sweep::top_down}));
  layers.push_back(trace_layer(l, {Sweep::bottom_up}, 0.6));
  return layers;
}

// In profile, facing left, with a cap and sunglasses; lettering down the right.
std::vector<Layer> picture_portrait3(int& w, int& h) {
  w = 883;
  h = 1000;
  Canvas c = canvas_new(w, h);
  cairo_t* cr = c.cr;

  // Shoulders in a hooded top.
  cairo_move_to(cr, 90, 1000);
  cairo_curve_to(cr, 110, 890, 220, 830, 330, 820);
  cairo_line_to(cr, 520, 780);
  cairo_curve_to(cr, 640, 800, 700, 880, 720, 1000);
  cairo_close_path(cr);
  ink(cr, 10);
  cairo_move_to(cr, 330, 830);
  cairo_curve_to(cr, 380, 900, 470, 900, 540, 800);
  cut_line(cr, 12);
  // Head and neck: the profile from the forehead down, the nape back up.
  cairo_move_to(cr, 290, 300);
  cairo_curve_to(cr, 250, 330, 232, 370, 228, 405);
  cairo_curve_to(cr, 226, 425, 240, 440, 238, 460);
  cairo_curve_to(cr, 215, 500, 180, 530, 160, 555);
  cairo_curve_to(cr, 165, 575, 200, 580, 222, 585);
  cairo_curve_to(cr, 215, 600, 205, 612, 212, 625);
  cairo_curve_to(cr, 222, 632, 228, 640, 220, 655);
  cairo_curve_to(cr, 210, 665, 228, 685, 232, 695);
  cairo_curve_to(cr, 215, 715, 220, 750, 262, 760);
  cairo_curve_to(cr, 320, 770, 370, 750, 390, 740);
  cairo_line_to(cr, 360, 840);
  cairo_line_to(cr, 530, 810);
  cairo_curve_to(cr, 510, 740, 520, 680, 545, 620);
  cairo_curve_to(cr, 590, 540, 600, 420, 560, 320);
  cairo_close_path(cr);
  ink(cr, 10);
  // Ear, with its inner curve.
  ellipse(cr, 450, 500, 42, 62, 0.2);
  ink(cr, 8);
  cairo_move_to(cr, 440, 470);
  cairo_curve_to(cr, 470, 470, 475, 520, 448, 540);
  cut_line(cr, 10);
  // Hair at the nape, below the cap.
  for (int i = 0; i < 4; ++i) {
    cairo_move_to(cr, 505 + 18 * i, 380 + 10 * i);
    cairo_curve_to(cr, 520 + 20 * i, 450, 515 + 15 * i, 520, 500 + 10 * i, 580 + 15 * i);
    cut_line(cr, 8);
  }
  // Shadow line of the jaw and the cap's shadow across the brow.
  cairo_move_to(cr, 275, 752);
  cairo_curve_to(cr, 330, 735, 390, 700, 420, 600);
  cut_line(cr, 14);
  cairo_move_to(cr, 235, 360);
  cairo_curve_to(cr, 320, 380, 420, 380, 565, 345);
  cairo_line_to(cr, 565, 330);
  cairo_line_to(cr, 235, 330);
  cairo_close_path(cr);
  cut(cr);
  // Mouth corner and nostril.
  cairo_move_to(cr, 214, 628);
  cairo_line_to(cr, 245, 632);
  cut_line(cr, 9);
  cairo_move_to(cr, 190, 560);
  cairo_curve_to(cr, 200, 555, 210, 560, 212, 570);
  cut_line(cr, 8);
  // Sunglasses: a dark lens with a glint, the arm running back to the ear.
  cairo_move_to(cr, 200, 420);
  cairo_curve_to(cr, 250, 410, 300, 412, 330, 425);
  cairo_curve_to(cr, 330, 470, 300, 505, 255, 505);
  cairo_curve_to(cr, 215, 500, 195, 460, 200, 420);
  cairo_close_path(cr);
  cairo_path_t* lens = cairo_copy_path(cr);
  ink(cr, 10);
  cairo_append_path(cr, lens);
  cairo_save(cr);
  cairo_translate(cr, 0, 0);
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, 215, 432);
  cairo_curve_to(cr, 255, 424, 295, 426, 316, 436);
  cairo_curve_to(cr, 314, 470, 290, 492, 256, 492);
  cairo_curve_to(cr, 226, 488, 211, 460, 215, 432);
  cairo_close_path(cr);
  cut(cr);
  cairo_path_destroy(lens);
  cairo_move_to(cr, 240, 445);
  cairo_line_to(cr, 275, 445);
  ink_line(cr, 10);
  cairo_move_to(cr, 330, 430);
  cairo_line_to(cr, 430, 445);
  cut_line(cr, 32);
  cairo_move_to(cr, 330, 430);
  cairo_line_to(cr, 430, 445);
  ink_line(cr, 14);
  // The cap: a dome with seams and a button, the peak out over the face.
  cairo_move_to(cr, 255, 345);
  cairo_curve_to(cr, 250, 200, 360, 150, 440, 150);
  cairo_curve_to(cr, 540, 150, 610, 230, 600, 360);
  cairo_curve_to(cr, 490, 340, 360, 335, 255, 345);
  cairo_close_path(cr);
  ink(cr, 10);
  cairo_move_to(cr, 440, 160);
  cairo_curve_to(cr, 400, 220, 380, 280, 385, 338);
  cut_line(cr, 9);
  cairo_move_to(cr, 445, 160);
  cairo_curve_to(cr, 510, 220, 530, 280, 520, 345);
  cut_line(cr, 9);
  ellipse(cr, 442, 146, 22, 14);
  ink(cr, 7);
  cairo_move_to(cr, 40, 360);
  cairo_curve_to(cr, 120, 320, 230, 310, 330, 330);
  cairo_line_to(cr, 320, 365);
  cairo_curve_to(cr, 220, 350, 120, 355, 40, 380);
  cairo_close_path(cr);
  ink(cr, 10);

  // Lettering down the right side.
  Canvas l = canvas_new(w, h);
  text_fit(l.cr, brush(), "graphics", 800, 500, 900, M_PI / 2);
  cairo_fill(l.cr);

  std::vector<Layer> layers;
  layers.push_back(trace_layer(c, {Sweep::top_down}));
  layers.push_back(trace_layer(l, {Sweep::top_down}, 0.6));
  return layers;
}
