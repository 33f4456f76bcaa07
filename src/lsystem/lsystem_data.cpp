// The L-system slots and the four built-in grammars that start-up writes
// into slots 0 to 3.
#include <cstring>

#include "lsystem.h"

char lsystem_axiom[LSYSTEM_SLOTS][LSYSTEM_SLOT_BYTES];
char lsystem_rules[LSYSTEM_SLOTS][LSYSTEM_RULE_BYTES];
int32_t max_iterations[LSYSTEM_SLOTS] = {4, 4, 10, 5, 0, 0, 0, 0};
char* split_rules[LSYSTEM_MAX_RULES];
char* processed_rules[LSYSTEM_MAX_RULES][LSYSTEM_MAX_RULES];

namespace {

struct lsystem_definition {
  const char* axiom;
  const char* rules;
};

// Slots 4 to 7 stay empty: no axiom, no rules, no rewrites.
const lsystem_definition definitions[] = {
    {"fx", "x=fx+fx+fxfy-fy-,y=+fx+fxfy-fy-fy"},  // the first and second trees
    {"++++f", "f=ff-[-f+f+f]+[+f-f-f]"},          // the bush of the third tree
    {"fx", "y=+fx--fy+,x=-fx++fy-"},              // the fine lines of the fourth tree
    {"f", "f=fxf,x=+fxf-fxf-fxf+"},               // the finale's figure
};

}  // namespace

void lsystem_clear_rules() {
  for (char*& rule : split_rules) rule = nullptr;
  for (auto& row : processed_rules)
    for (char*& entry : row) entry = nullptr;
}

void lsystem_define() {
  int slot = 0;
  for (const lsystem_definition& d : definitions) {
    memcpy(lsystem_axiom[slot], d.axiom, strlen(d.axiom) + 1);
    memcpy(lsystem_rules[slot], d.rules, strlen(d.rules) + 1);
    ++slot;
  }
}
