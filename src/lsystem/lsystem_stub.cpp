#include "lsystem.h"
char lsystem_axiom[LSYSTEM_SLOTS][LSYSTEM_SLOT_BYTES];
char lsystem_rules[LSYSTEM_SLOTS][LSYSTEM_RULE_BYTES];
int32_t max_iterations[LSYSTEM_SLOTS] = {4, 4, 10, 5, 0, 0, 0, 0};
char* split_rules[LSYSTEM_MAX_RULES];
char* processed_rules[LSYSTEM_MAX_RULES][LSYSTEM_MAX_RULES];
void lsystem_clear_rules() {}
void lsystem_define() {}
void lsystem_iteration() {}
void append(char*, char) {}
