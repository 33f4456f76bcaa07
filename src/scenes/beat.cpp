#include "beat.h"

#include "clocks.h"

float bauns = 0.0f;
int32_t bauns_t = -1;

const beat_row BEAT_FIRST_TREE = {&snareEnv, 0.5, +0.001, -0.001, 0.007};
const beat_row BEAT_SECOND_TREE = {&basariEnv, 0.8, -0.01, +0.01, 0.2};

void bauns_update(const beat_row& row) {
  // Compared as doubles: the float sync value against the exact constant.
  double e = *row.watched;
  if (e > row.threshold) {
    bauns = static_cast<float>(bauns + row.hit_step);
    bauns_t = 1;
  }
  if (e < row.threshold && bauns_t == 1) bauns = static_cast<float>(bauns + row.release_step);
  if (bauns > row.limit) bauns_t = 0;
}
