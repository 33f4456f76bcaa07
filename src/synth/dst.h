// DST: the wave shaper as a distortion, behind a sample-and-hold whose
// counter lowers the update rate.
#pragma once
#include "unit_common.h"

inline double* synDST_func(SynUnitCall& u, double* sp) {
  if (u.voice->note == 0) return sp;
  SynWord* w = u.work;
  double drive = u.value[0], hold = u.value[1];
  double counter = w[1].f - hold * hold;
  w[1].f = static_cast<float>(counter);
  if (counter > 0.0) {
    sp[-1] = w[0].f;
    return sp;
  }
  w[1].f = static_cast<float>(counter + 1.0);
  double y = syn_shape(sp[-1], drive);
  w[0].f = static_cast<float>(y);
  sp[-1] = y;
  return sp;
}
