// The scene-specific steps each scene's file defines, named in the table,
// and the scenes' own formulas, each a function of the clock it reads.
#pragma once

#include "turtle.h"

void intro_content();
void first_tree_content();
void title_content();
void second_tree_content();
void third_tree_growth(float T);
void third_tree_content();
void fourth_tree_growth(float T);
void fourth_tree_extra_quads();
void fourth_tree_content();
void credits_content();
void finale_growth(float T);
void finale_content();

// The tree scenes' turtle runs: their turn and colour expressions read the
// frame clock and the sync values from their globals.
extern const turtle_run first_tree_run;
extern const turtle_run second_tree_run;
extern const turtle_run third_tree_run;
extern const turtle_run fourth_tree_run;
extern const turtle_run finale_run;

// Seconds into the title card's zoom; 0 before it.
double title_zoom(double td);
// The Second tree's tilt term, rounded to float: the figure turns by 7.5
// times it about (1, 0, 1).
float second_tree_tilt(double td);

// One point of the Fourth tree's 10x10 grid, row r and column c.
struct grid_point {
  float size;  // 0 and below: GL keeps the last accepted size
  float r, g, b;
  float x, y;
};
grid_point fourth_tree_grid_point(int r, int c, double td);

// The Credits' wire spheres: each turns the matrix by this many degrees
// about (1, 1, 0.5) before it is drawn, so the second one, the only one with
// a radius, is drawn under twice the turn.
float credits_sphere_turn(double td);
double credits_sphere_radius(int k);
