// Puts the L-system slots back to their state after start-up, or to a single
// grammar of a test's own, so every test starts from known strings.
#pragma once
#include <string>

// Clears the rule tables, defines the built-in L-systems and rewrites them,
// as start-up does, on freshly zeroed slots.
void rebuild_lsystems();
// Empties every slot, writes one grammar into slot 4 and rewrites it
// `rewrites` times (no other slot is rewritten). Returns slot 4's string.
std::string rewrite_grammar(const std::string& axiom, const std::string& rules, int rewrites);
