// FST: stores a scaled copy of the top value into any workspace word of the
// same voice block, where it modulates a parameter of that unit.
#include "units.h"

double* synFST_func(SynUnitCall& u, double* sp) {
  double amount = u.value[0];
  int destination = u.byte[1];
  double v = (amount - SYN_CENTRE) * 2.0 * sp[-1];
  u.voice->work[destination / SYN_WORDS_PER_UNIT][destination % SYN_WORDS_PER_UNIT].f =
      static_cast<float>(v);
  return sp;
}
