// VCF: a state-variable filter, one pass per frame; the outputs are read
// back from the stored (float) words.
#pragma once
#include "unit_common.h"

inline double* synVCF_func(SynUnitCall& u, double* sp) {
  if (u.voice->note == 0) return sp;
  SynWord* w = u.work;
  double frequency = u.value[0], resonance = u.value[1];
  int type = u.byte[2];
  double x = sp[-1];
  double f = frequency + w[4].f;
  f = f * f;
  w[3].f = static_cast<float>(f);
  double low = w[0].f + f * w[2].f;
  w[0].f = static_cast<float>(low);
  double high = x - low - resonance * w[2].f;
  w[1].f = static_cast<float>(high);
  double band = w[2].f + f * high;
  w[2].f = static_cast<float>(band);
  double y = 0.0;
  if (type & 1) y += w[0].f;
  if (type & 2) y += w[1].f;
  if (type & 4) y += w[2].f;
  if (type & 8) y = y + w[0].f - w[1].f;
  sp[-1] = y;
  return sp;
}
