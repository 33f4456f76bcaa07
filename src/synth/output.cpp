// PAN, OUT and ACC: from a mono value to the voice's output quad, and from
// the quads of all instruments back onto the global chain's stack.
#include "units.h"

double* synPAN_func(SynUnitCall& u, double* sp) {
  double panning = u.value[0];
  double x = sp[-1];
  sp[-1] = x * panning;      // right
  sp[0] = x * (1.0 - panning);  // left, on top
  return sp + 1;
}

double* synOUT_func(SynUnitCall& u, double* sp) {
  double gain = u.value[0], aux = u.value[1];
  double left = sp[-1];
  double right = sp[-2];
  float* out = u.voice->out;
  out[SYN_AUX_LEFT] = static_cast<float>(left * aux);
  out[SYN_AUX_RIGHT] = static_cast<float>(right * aux);
  out[SYN_MAIN_LEFT] = static_cast<float>(left * gain);
  out[SYN_MAIN_RIGHT] = static_cast<float>(right * gain);
  return sp - 2;
}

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
