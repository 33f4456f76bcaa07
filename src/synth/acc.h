// ACC: the output quads of all instruments back onto the global chain's
// stack.
#pragma once
#include "unit_common.h"

// The sum over the 13 instruments in block order; quad(b) gives block b's
// output quad wherever a renderer keeps it.
// Source 0 sums the main pairs, source 8 the aux pairs.
inline int syn_accumulated_pair(const uint8_t* byte) { return byte[0] == 0 ? SYN_MAIN_LEFT : SYN_AUX_LEFT; }

// The sum may leave out the instruments in `silent` (bits), whose pair is
// zero: it starts at +0 and never becomes -0, so a zero of either sign
// added to it leaves it as it is.
template <typename Quad>
inline double* syn_accumulate(const uint8_t* byte, Quad quad, double* sp, uint32_t silent = 0) {
  int pair = syn_accumulated_pair(byte);
  double left = 0.0, right = 0.0;
  for (int b = 0; b < SYN_INSTRUMENTS; ++b) {
    if (silent >> b & 1) continue;
    const float* out = quad(b);
    left += out[pair];
    right += out[pair + 1];
  }
  sp[0] = right;
  sp[1] = left;
  return sp + 2;
}

inline double* synACC_func(SynUnitCall& u, double* sp) {
  return syn_accumulate(u.byte, [&u](int b) { return u.blocks[b].out; }, sp);
}
