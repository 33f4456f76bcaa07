// FOP: stack operations. The stack is written top first in the comments.
#include "units.h"

double* synFOP_func(SynUnitCall& u, double* sp) {
  switch (u.byte[0]) {
    case 1:  // drop: a ... -> ...
      return sp - 1;
    case 2:  // add and drop: a b ... -> b+a ...
      sp[-2] = sp[-2] + sp[-1];
      return sp - 1;
    case 3:  // multiply and drop: a b ... -> b*a ...
      sp[-2] = sp[-2] * sp[-1];
      return sp - 1;
    case 4:  // duplicate: a ... -> a a ...
      sp[0] = sp[-1];
      return sp + 1;
    case 5: {  // swap: a b ... -> b a ...
      double a = sp[-1];
      sp[-1] = sp[-2];
      sp[-2] = a;
      return sp;
    }
    case 6:  // add: a b ... -> a+b b ...
      sp[-1] = sp[-1] + sp[-2];
      return sp;
    case 7:  // multiply: a b ... -> a*b b ...
      sp[-1] = sp[-1] * sp[-2];
      return sp;
    case 8:  // stereo add and drop: a b c d ... -> c+a d+b ...
      sp[-4] = sp[-4] + sp[-2];
      sp[-3] = sp[-3] + sp[-1];
      return sp - 2;
    default:
      return sp;
  }
}
