// VCF: a state-variable filter, one pass per frame; the outputs are read
// back from the stored (float) words.
#pragma once
#include "unit_common.h"

// The filter's state between frames, as its workspace words keep it.
struct SynVcfState {
  float low, high, band, f;
};

// One frame of the filter on input x, with the frame's frequency modulation:
// the state moves on, rounded to float as the words store it, and the output
// is read back from the rounded values. The unit below and its block loop
// (render_block.cpp) both take this step.
[[gnu::always_inline]] inline double syn_vcf_step(SynVcfState& st, double frequency, double resonance, int type,
                                                  double modulation, double x) {
  double f = frequency + modulation;
  f = f * f;
  st.f = static_cast<float>(f);
  const double low = st.low + f * st.band;
  const double high = x - low - resonance * st.band;
  const double band = st.band + f * high;
  st.low = static_cast<float>(low);
  st.high = static_cast<float>(high);
  st.band = static_cast<float>(band);
  double y = 0.0;
  if (type & 1) y += st.low;
  if (type & 2) y += st.high;
  if (type & 4) y += st.band;
  if (type & 8) y = y + st.low - st.high;
  return y;
}

inline SynVcfState syn_vcf_state(const SynWord* w) { return {w[0].f, w[1].f, w[2].f, w[3].f}; }
inline void syn_vcf_keep(SynWord* w, const SynVcfState& st) {
  w[0].f = st.low;
  w[1].f = st.high;
  w[2].f = st.band;
  w[3].f = st.f;
}

inline double* synVCF_func(SynUnitCall& u, double* sp) {
  if (u.voice->note == 0) return sp;
  SynVcfState st = syn_vcf_state(u.work);
  sp[-1] = syn_vcf_step(st, u.value[0], u.value[1], u.byte[2], u.work[4].f, sp[-1]);
  syn_vcf_keep(u.work, st);
  return sp;
}
