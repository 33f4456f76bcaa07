/*
 * Loads the global L-system tables and runs the rewriter on them. Both entry points zero the slots
 * first, and rewrite_grammar restores the built-in rewrite counts afterwards because
 * max_iterations is shared.
 */
#include "lsystem_fixture.h"

#include <algorithm>
#include <cstring>

#include "lsystem.h"

namespace {

const int32_t built_in_iterations[LSYSTEM_SLOTS] = {4, 4, 10, 5, 0, 0, 0, 0};

void empty_slots() {
  memset(lsystem_axiom, 0, sizeof lsystem_axiom);
  memset(lsystem_rules, 0, sizeof lsystem_rules);
  // The pointer tables are separate from the texts zeroed above and need their own clearing.
  lsystem_clear_rules();
}

}  // namespace

void rebuild_lsystems() {
  empty_slots();
  memcpy(max_iterations, built_in_iterations, sizeof max_iterations);
  lsystem_define();
  lsystem_iteration();
}

std::string rewrite_grammar(const std::string& axiom, const std::string& rules, int rewrites) {
  empty_slots();
  memset(max_iterations, 0, sizeof max_iterations);
  max_iterations[4] = rewrites;
  // Texts too long for their slot fill it without a terminator.
  memcpy(lsystem_axiom[4], axiom.c_str(), std::min(axiom.size() + 1, sizeof lsystem_axiom[4]));
  memcpy(lsystem_rules[4], rules.c_str(), std::min(rules.size() + 1, sizeof lsystem_rules[4]));
  lsystem_iteration();
  // Copied out, so later changes to the slot leave the result alone.
  std::string result = lsystem_axiom[4];
  memcpy(max_iterations, built_in_iterations, sizeof max_iterations);
  return result;
}
