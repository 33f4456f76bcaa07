// ACC: the output quads of all instruments back onto the global chain's
// stack.
#include "units.h"

double* synACC_func(SynUnitCall& u, double* sp) {
  // Source 0 sums the main pairs, source 8 the aux pairs.
  int pair = u.byte[0] == 0 ? SYN_MAIN_LEFT : SYN_AUX_LEFT;
  double left = 0.0, right = 0.0;
  for (int b = 0; b < SYN_INSTRUMENTS; ++b) {
    left += u.blocks[b].out[pair];
    right += u.blocks[b].out[pair + 1];
  }
  sp[0] = right;
  sp[1] = left;
  return sp + 2;
}
