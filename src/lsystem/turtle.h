// The turtle: one global drawing state, two bounded state stacks, and the
// run that draws the first lastframe symbols of an L-system string.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct plotter {
  float angle;      // heading in degrees; 0 along +x, 90 along +y
  float divisor;    // the run's base turn is 360 / divisor
  float step;       // forward length a run may take from the state
  float x, y, z;    // position
  float zangle;     // elevation that drives motion along z
  int32_t color;    // carried with the state, never read
  int32_t turnflag; // turn symbols act only while it is 1
};

constexpr int STACK_ENTRIES = 10000;  // entry 0 unused: 9,999 states at most
struct stack {
  int32_t count;
  plotter entry[STACK_ENTRIES];
};

extern plotter p;
extern stack st;
extern stack st2;
// Symbols the next run interprets.
extern int32_t lastframe;

void push(plotter state, stack* s);
plotter pop(stack* s);
void forward(float len, int draw);
void turn(float a);
void lineTo(float x, float y, float z);

// "No value" for the optional run parameters below.
constexpr float TURTLE_NONE = -1.0f;

// One scene's run: which string, how it is drawn, and the scene's turn and
// colour expressions of the symbol index i (they read the clocks and sync
// values from their globals).
struct turtle_run {
  int slot;
  stack* save_stack;        // &st or &st2
  GLenum primitive;         // GL_LINES or GL_POLYGON
  float line_width;         // TURTLE_NONE: the width stays as it was
  float divisor;            // TURTLE_NONE: the state's own divisor stays
  float step;               // TURTLE_NONE: the state's own step field
  double (*minus_turn)(int i);
  double (*plus_turn)(int i);
  void (*color)(int i, double rgb[3]);
};

// One turtle run under the model-view matrix the caller set up. It pushes and
// pops no matrix: the scene that pushes its matrix before the run pops it.
void render_lsystem(const turtle_run& run);

// trunc((clock - start) * rate) + offset, formed in double, truncated toward
// zero to a 32-bit integer.
int32_t growth_count(float clock, double start, double rate, int32_t offset = 0);
// lastframe at or past the slot's length becomes the length minus 1.
void clamp_lastframe(int slot);
