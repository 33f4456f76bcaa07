// Prints the golden table for the tree as it stands; scripts/golden.sh puts
// it in place of tests/golden_hashes.csv.
#include <cstdio>

#include "golden_hashes.h"

int main() {
  write_golden_table(compute_golden_hashes(), stdout);
  return 0;
}
