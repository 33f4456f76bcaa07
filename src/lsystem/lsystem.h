// The four built-in L-systems, rewritten once at start-up.
#pragma once
#include <cstdint>

constexpr int LSYSTEM_SLOTS = 8;
constexpr int LSYSTEM_SLOT_BYTES = 65000;
constexpr int LSYSTEM_RULE_BYTES = 8192;
constexpr int LSYSTEM_MAX_RULES = 512;

extern char lsystem_axiom[LSYSTEM_SLOTS][LSYSTEM_SLOT_BYTES];
extern char lsystem_rules[LSYSTEM_SLOTS][LSYSTEM_RULE_BYTES];
extern int32_t max_iterations[LSYSTEM_SLOTS];
extern char* split_rules[LSYSTEM_MAX_RULES];
extern char* processed_rules[LSYSTEM_MAX_RULES][LSYSTEM_MAX_RULES];

// Start-up step 5: every entry of split_rules and processed_rules to null.
void lsystem_clear_rules();
// Start-up step 6, first half: the axioms and rule texts of slots 0 to 3.
void lsystem_define();
// Start-up step 6, second half: rewrites slots 0 to 7 in order.
void lsystem_iteration();
void append(char* buf, char c);
