// The four built-in L-systems, rewritten once at start-up.
#pragma once
#include <cstdint>

constexpr int LSYSTEM_SLOTS = 8;
constexpr int LSYSTEM_SLOT_BYTES = 65000;  // 64,999 symbols and the terminator
constexpr int LSYSTEM_RULE_BYTES = 8192;   // 8,191 characters and the terminator
constexpr int LSYSTEM_MAX_RULES = 512;

extern char lsystem_axiom[LSYSTEM_SLOTS][LSYSTEM_SLOT_BYTES];
extern char lsystem_rules[LSYSTEM_SLOTS][LSYSTEM_RULE_BYTES];
extern int32_t max_iterations[LSYSTEM_SLOTS];
extern char* split_rules[LSYSTEM_MAX_RULES];
extern char* processed_rules[LSYSTEM_MAX_RULES][LSYSTEM_MAX_RULES];

// Sets every entry of split_rules and processed_rules to null; start-up
// calls it before the L-systems are defined.
void lsystem_clear_rules();
// Writes the axioms and rule texts of the four built-in L-systems into
// slots 0 to 3.
void lsystem_define();
// Rewrites slots 0 to 7 in order, each as often as max_iterations says;
// start-up calls it once, after lsystem_define. A slot whose
// rule text has no terminator within its 8,192 bytes, that has more than 512
// rules, or whose rewrite would pass 64,999 symbols ends the process with
// "Unable to rewrite L-system <slot>: <reason>" on standard error, status 1.
void lsystem_iteration();
// Appends c to the string in buf, a slot-sized buffer. A string that already
// holds 64,999 symbols is left as it is, so the slot is never overrun.
void append(char* buf, char c);
