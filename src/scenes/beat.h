// The beat accumulator: the First and Second tree scenes widen and narrow
// their turns with it as the watched instrument hits and releases.
#pragma once
#include <cstdint>

extern float bauns;
// 1 while a release is due, 0 once the limit was passed, -1 before any hit.
extern int32_t bauns_t;

struct beat_row {
  const float* watched;  // the sync value e
  double threshold;      // h
  double hit_step;       // s1, while e > h
  double release_step;   // s2, while e < h after a hit
  double limit;          // L
};

extern const beat_row BEAT_FIRST_TREE;
extern const beat_row BEAT_SECOND_TREE;

// Once per frame, by the scene that owns the row.
void bauns_update(const beat_row& row);
