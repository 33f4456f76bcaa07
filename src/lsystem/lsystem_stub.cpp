/*
 * Gives the L-system tables and the turtle real storage and starting values, while the functions
 * do nothing: no string is rewritten, no vertex emitted.
 */
#include "lsystem.h"
char lsystem_axiom[LSYSTEM_SLOTS][LSYSTEM_SLOT_BYTES];
char lsystem_rules[LSYSTEM_SLOTS][LSYSTEM_RULE_BYTES];
int32_t max_iterations[LSYSTEM_SLOTS] = {4, 4, 10, 5, 0, 0, 0, 0};
char* split_rules[LSYSTEM_MAX_RULES];
char* processed_rules[LSYSTEM_MAX_RULES][LSYSTEM_MAX_RULES];
void lsystem_clear_rules() {}
void lsystem_define() {}
void lsystem_iteration() {}
void append(char*, char) {}
#include "turtle.h"
plotter p = {0.0f, 4.0f, 0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0x00FFFFFF, 1};
stack st, st2;
int32_t lastframe = 0;
void push(plotter, stack*) {}
// Ignores the stack and returns the current global state, so p = pop(...) changes nothing.
plotter pop(stack*) { return p; }
void forward(float, int) {}
void turn(float) {}
void lineTo(float, float, float) {}
void render_lsystem(const turtle_run&) {}
int32_t growth_count(float, double, double, int32_t) { return 0; }
void clamp_lastframe(int) {}
