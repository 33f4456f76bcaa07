// The small units that only move values: FOP (stack operations), FST (the
// modulation store), PAN and OUT. Defined here, inline, so that a renderer
// may run them without a call; the opcode table holds the same functions.
#pragma once
#include "unit_common.h"

// FOP: stack operations, one function per operation code so that a
// renderer that knows the code can run it without the switch. The stack is
// written top first in the comments.
template <int Code>
inline double* syn_stack_op(double* sp) {
  if constexpr (Code == 1) {  // drop: a ... -> ...
    return sp - 1;
  } else if constexpr (Code == 2) {  // add and drop: a b ... -> b+a ...
    sp[-2] = sp[-2] + sp[-1];
    return sp - 1;
  } else if constexpr (Code == 3) {  // multiply and drop: a b ... -> b*a ...
    sp[-2] = sp[-2] * sp[-1];
    return sp - 1;
  } else if constexpr (Code == 4) {  // duplicate: a ... -> a a ...
    sp[0] = sp[-1];
    return sp + 1;
  } else if constexpr (Code == 5) {  // swap: a b ... -> b a ...
    double a = sp[-1];
    sp[-1] = sp[-2];
    sp[-2] = a;
    return sp;
  } else if constexpr (Code == 6) {  // add: a b ... -> a+b b ...
    sp[-1] = sp[-1] + sp[-2];
    return sp;
  } else if constexpr (Code == 7) {  // multiply: a b ... -> a*b b ...
    sp[-1] = sp[-1] * sp[-2];
    return sp;
  } else if constexpr (Code == 8) {  // stereo add and drop: a b c d ... -> c+a d+b ...
    sp[-4] = sp[-4] + sp[-2];
    sp[-3] = sp[-3] + sp[-1];
    return sp - 2;
  } else {  // any other code leaves the stack as it is
    return sp;
  }
}

inline double* synFOP_func(SynUnitCall& u, double* sp) {
  switch (u.byte[0]) {
    case 1: return syn_stack_op<1>(sp);
    case 2: return syn_stack_op<2>(sp);
    case 3: return syn_stack_op<3>(sp);
    case 4: return syn_stack_op<4>(sp);
    case 5: return syn_stack_op<5>(sp);
    case 6: return syn_stack_op<6>(sp);
    case 7: return syn_stack_op<7>(sp);
    case 8: return syn_stack_op<8>(sp);
    default: return sp;
  }
}

// FST: stores a scaled copy of the top value into any workspace word of the
// same voice block, where it modulates a parameter of that unit. Amount
// byte 0 scales by -1, 64 by 0, 128 by +1.
inline double syn_store_scale(double amount) { return (amount - SYN_CENTRE) * 2.0; }
inline float syn_store_value(double scale, double top) { return static_cast<float>(scale * top); }

inline double* synFST_func(SynUnitCall& u, double* sp) {
  int destination = u.byte[1];
  u.voice->work[destination / SYN_WORDS_PER_UNIT][destination % SYN_WORDS_PER_UNIT].f =
      syn_store_value(syn_store_scale(u.value[0]), sp[-1]);
  return sp;
}

// PAN splits a mono value into a pair; OUT writes a pair into the quad.
// The block renderer runs both over a block with the parameters held.
inline void syn_pan_pair(double panning, double x, double* pair) {
  pair[0] = x * panning;          // right
  pair[1] = x * (1.0 - panning);  // left, on top
}

inline double* synPAN_func(SynUnitCall& u, double* sp) {
  syn_pan_pair(u.value[0], sp[-1], sp - 1);
  return sp + 1;
}

// The quad from the pair right, left (left on top).
inline void syn_out_quad(double gain, double aux, const double* pair, float* out) {
  double left = pair[1];
  double right = pair[0];
  out[SYN_AUX_LEFT] = static_cast<float>(left * aux);
  out[SYN_AUX_RIGHT] = static_cast<float>(right * aux);
  out[SYN_MAIN_LEFT] = static_cast<float>(left * gain);
  out[SYN_MAIN_RIGHT] = static_cast<float>(right * gain);
}

// OUT into any quad: a renderer may keep each frame's quad elsewhere.
inline double* syn_out_values(const float* value, double* sp, float* out) {
  syn_out_quad(value[0], value[1], sp - 2, out);
  return sp - 2;
}
inline double* syn_out(const SynUnitCall& u, double* sp, float* out) { return syn_out_values(u.value, sp, out); }

inline double* synOUT_func(SynUnitCall& u, double* sp) { return syn_out(u, sp, u.voice->out); }
