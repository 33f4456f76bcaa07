// Rewriting: every pass reads the slot's previous generation and grows the
// next one in a scratch buffer, so nothing written in a pass is rewritten in
// the same pass.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lsystem.h"

namespace {

constexpr size_t MAX_SYMBOLS = LSYSTEM_SLOT_BYTES - 1;

// The built-in grammars stay far inside the buffers; anything else that
// would overrun them stops start-up here instead.
[[noreturn]] void refuse(int slot, const char* reason) {
  fprintf(stderr, "Unable to rewrite L-system %d: %s\n", slot, reason);
  exit(1);
}

void* scratch(int slot, size_t bytes) {
  void* buf = malloc(bytes);
  if (!buf) refuse(slot, "out of memory");
  return buf;
}

// Splits the rule text at commas into split_rules, then each piece at "="
// into a processed_rules row, with the tokenizer's semantics: runs of
// separators count as one and empty pieces are skipped. A piece made of "="
// alone names no symbol and gives no row. Returns the number of rows.
int split_rule_text(int slot, char* text) {
  int pieces = 0;
  char* save = nullptr;
  for (char* piece = strtok_r(text, ",", &save); piece; piece = strtok_r(nullptr, ",", &save)) {
    if (pieces == LSYSTEM_MAX_RULES) refuse(slot, "more than 512 rules");
    split_rules[pieces++] = piece;
  }
  int rows = 0;
  for (int k = 0; k < pieces; ++k) {
    char* first = strtok_r(split_rules[k], "=", &save);
    if (!first) continue;
    char* last = first;
    for (char* sub = strtok_r(nullptr, "=", &save); sub; sub = strtok_r(nullptr, "=", &save)) last = sub;
    processed_rules[rows][0] = first;  // predecessor
    processed_rules[rows][1] = last;   // successor: the text after the last "="
    ++rows;
  }
  return rows;
}

// The rule tables point into the rule text copy, which is about to be freed.
void forget_rules(int rows) {
  for (char*& rule : split_rules) rule = nullptr;
  for (int k = 0; k < rows; ++k) processed_rules[k][0] = processed_rules[k][1] = nullptr;
}

void rewrite_once(int slot) {
  const size_t text_len = strnlen(lsystem_rules[slot], LSYSTEM_RULE_BYTES);
  if (text_len == LSYSTEM_RULE_BYTES) refuse(slot, "rule text longer than 8191 characters");
  const char* current = lsystem_axiom[slot];
  const size_t current_len = strnlen(current, LSYSTEM_SLOT_BYTES);
  if (current_len > MAX_SYMBOLS) refuse(slot, "string longer than 64999 symbols");

  char* text = static_cast<char*>(scratch(slot, text_len + 1));
  memcpy(text, lsystem_rules[slot], text_len + 1);
  const int rows = split_rule_text(slot, text);

  char* out = static_cast<char*>(scratch(slot, LSYSTEM_SLOT_BYTES));
  out[0] = '\0';
  size_t out_len = 0;
  for (size_t j = 0; j < current_len; ++j) {
    bool matched = false;
    // Every matching rule contributes, in rule order; only the first
    // character of a predecessor counts.
    for (int k = 0; k < rows; ++k) {
      if (processed_rules[k][0][0] != current[j]) continue;
      const char* successor = processed_rules[k][1];
      const size_t n = strlen(successor);
      if (out_len + n > MAX_SYMBOLS) refuse(slot, "a rewrite passes 64999 symbols");
      memcpy(out + out_len, successor, n + 1);
      out_len += n;
      matched = true;
    }
    if (!matched) {
      if (out_len + 1 > MAX_SYMBOLS) refuse(slot, "a rewrite passes 64999 symbols");
      append(out, current[j]);
      ++out_len;
    }
  }
  memcpy(lsystem_axiom[slot], out, out_len + 1);

  free(out);
  free(text);
  forget_rules(rows);
}

}  // namespace

void append(char* buf, char c) {
  const size_t n = strnlen(buf, MAX_SYMBOLS);
  if (n == MAX_SYMBOLS) return;
  buf[n] = c;
  buf[n + 1] = '\0';
}

void lsystem_iteration() {
  for (int slot = 0; slot < LSYSTEM_SLOTS; ++slot)
    for (int pass = 0; pass < max_iterations[slot]; ++pass) rewrite_once(slot);
}
