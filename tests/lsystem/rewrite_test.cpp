/*
 * Runs the L-system rewriter on the built-in grammars and on small ones made up here, and compares
 * the strings it leaves with exact lengths, symbols and texts. The slots and rule tables are
 * globals shared by the tests, so tests that need known slots first call rebuild_lsystems or
 * rewrite_grammar, which reset them. The size limits are probed from both sides: the largest input
 * that fits is rewritten in this process, while input past a limit runs in a child process,
 * because a refusal ends the program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lsystem.h"
#include "lsystem_fixture.h"

namespace {

// The grammars of slots 0 to 3, rewritten one pass at a time.
struct Growth {
  int slot;
  // lengths[n] is the string's size after n passes, so lengths[0] is the size of the axiom itself.
  std::vector<size_t> lengths;  // from the axiom on
};

TEST(BuiltInLsystems, GrowThroughTheTabledLengths) {
  const Growth growths[] = {
      {0, {2, 15, 80, 405, 2030}},
      {1, {5, 24, 176, 1392, 11120}},
      {2, {2, 9, 23, 51, 107, 219, 443, 891, 1787, 3579, 7163}},
      {3, {1, 3, 19, 99, 499, 2499}},
  };
  rebuild_lsystems();
  // The axioms are spelled out because after start-up lsystem_axiom holds the fully rewritten
  // strings, no longer the axioms.
  const std::string axioms[] = {"fx", "++++f", "fx", "f"};
  // Copied into strings before the loop: rewrite_grammar empties every slot, so the built-in rule
  // texts are gone from the globals after its first call.
  const std::string rules_of[] = {lsystem_rules[0], lsystem_rules[1], lsystem_rules[2], lsystem_rules[3]};
  for (const Growth& g : growths) {
    const std::string& rules = rules_of[g.slot];
    // Each n starts again from the axiom and makes n passes, so a wrong length names the first
    // pass that went astray.
    for (size_t n = 0; n < g.lengths.size(); ++n)
      EXPECT_EQ(rewrite_grammar(axioms[g.slot], rules, static_cast<int>(n)).size(), g.lengths[n])
          << "slot " << g.slot << " after " << n << " rewrites";
  }
}

TEST(BuiltInLsystems, FinalStringsHaveTheirLengthsAndSymbolCounts) {
  struct Counts {
    size_t length;
    // The seven counts of a row add up to its length; for slot 3, 1250 + 625 + 312 + 312 = 2499.
    int f, x, y, plus, minus, open, close;
  };
  const Counts expected[] = {
      {2030, 781, 313, 312, 312, 312, 0, 0},
      {11120, 4096, 0, 0, 2344, 2340, 1170, 1170},
      {7163, 2047, 512, 512, 2046, 2046, 0, 0},
      {2499, 1250, 625, 0, 312, 312, 0, 0},
  };
  rebuild_lsystems();
  for (int slot = 0; slot < 4; ++slot) {
    const std::string s = lsystem_axiom[slot];
    const Counts& e = expected[slot];
    auto count = [&](char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); };
    EXPECT_EQ(s.size(), e.length) << "slot " << slot;
    EXPECT_EQ(count('f'), e.f) << "slot " << slot;
    EXPECT_EQ(count('x'), e.x) << "slot " << slot;
    EXPECT_EQ(count('y'), e.y) << "slot " << slot;
    EXPECT_EQ(count('+'), e.plus) << "slot " << slot;
    EXPECT_EQ(count('-'), e.minus) << "slot " << slot;
    EXPECT_EQ(count('['), e.open) << "slot " << slot;
    EXPECT_EQ(count(']'), e.close) << "slot " << slot;
    EXPECT_EQ(s.find_first_not_of("fxy+-[]"), std::string::npos) << "slot " << slot;
  }
}

TEST(BuiltInLsystems, FinalStringsBeginAndEndAsDrawn) {
  struct Ends {
    const char* begins;
    const char* ends;
  };
  const Ends expected[] = {
      {"fffffx+fx+fxfy-fy-+ffx", "fy-fy-"},
      {"++++ff-[-f+f+f]+[+f-f-f]ff-", "f]]]]"},
      {"f-f-f-f-f-f-f-f-f-f-fx++fy-", "fy+++++++++-"},
      {"fxf+fxf-fxf-fxf+fxf+fxf+", "fxf"},
  };
  rebuild_lsystems();
  for (int slot = 0; slot < 4; ++slot) {
    const std::string s = lsystem_axiom[slot];
    const std::string begins = expected[slot].begins, ends = expected[slot].ends;
    EXPECT_EQ(s.substr(0, begins.size()), begins) << "slot " << slot;
    EXPECT_EQ(s.substr(s.size() - ends.size()), ends) << "slot " << slot;
  }
}

// Slot 4 may still hold a grammar from an earlier rewrite_grammar call in the same process, so
// this also checks that a rebuild clears it.
TEST(BuiltInLsystems, SlotsFourToSevenStayEmpty) {
  rebuild_lsystems();
  for (int slot = 4; slot < LSYSTEM_SLOTS; ++slot) {
    EXPECT_EQ(lsystem_axiom[slot][0], '\0') << "slot " << slot;
    EXPECT_EQ(lsystem_rules[slot][0], '\0') << "slot " << slot;
    EXPECT_EQ(max_iterations[slot], 0) << "slot " << slot;
  }
}

TEST(BuiltInLsystems, StartUpDefinesTheRuleTextsWithTheirTerminators) {
  rebuild_lsystems();
  const size_t bytes[] = {34, 23, 22, 22};
  // strlen leaves out the terminator, hence the + 1: slot 0's rule text is 33 characters in 34
  // bytes.
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(strlen(lsystem_rules[slot]) + 1, bytes[slot]) << "slot " << slot;
}

TEST(RuleTables, ClearingNullsEveryEntry) {
  static char marker[] = "x";
  // Marks entries at high indices as well as one near the start, so that a clear which stops short
  // leaves a marker behind.
  split_rules[511] = marker;
  processed_rules[511][511] = marker;
  processed_rules[3][1] = marker;
  lsystem_clear_rules();
  for (char* rule : split_rules) ASSERT_EQ(rule, nullptr);
  for (auto& row : processed_rules)
    for (char* entry : row) ASSERT_EQ(entry, nullptr);
}

TEST(RuleTables, NoPointerIntoFreedRuleTextSurvivesARewrite) {
  rebuild_lsystems();
  for (char* rule : split_rules) EXPECT_EQ(rule, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(processed_rules[k][0], nullptr) << "rule " << k;
}

// One rewrite of slot 4 with a grammar of its own.
struct RuleCase {
  const char* axiom;
  const char* rules;
  // The whole string expected after a single pass.
  const char* result;
  const char* why;
};

// For each symbol, the successors of all rules whose predecessor starts with it are appended in
// rule order; a symbol without a rule is copied. With y=1,x=2,y=3, the axiom xyx gives 2, then 1
// and 3, then 2: 2132.
TEST(RuleText, SplitsLikeTheTokenizer) {
  const RuleCase cases[] = {
      {"x", "x=ab,x=cd", "abcd", "two rules for one symbol: both successors in rule order"},
      {"xyx", "y=1,x=2,y=3", "2132", "matches are concatenated in rule order"},
      {"x", ",,x=ab,,,", "ab", "runs of commas and empty pieces at either end are skipped"},
      {"x", "x=a=b", "b", "the successor is the text after the last ="},
      {"x", "x==ab=", "ab", "runs of = count as one, a trailing = is skipped"},
      {"a", "=ab", "ab", "a leading = is skipped: ab is both predecessor and successor"},
      {"qz", "qq", "qqz", "a piece without = is its own predecessor and successor"},
      {"xyz", "xy=ab", "abyz", "only the first character of a predecessor counts"},
      {"x=", "=,x=y", "y=", "a piece of = alone names no symbol"},
      {"f+-[]!", "", "f+-[]!", "no rules: every symbol is copied"},
      {"f+-[]!x", "x=f", "f+-[]!f", "symbols no rule names are copied unchanged"},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(rewrite_grammar(c.axiom, c.rules, 1), c.result) << c.why;
}

// Symbols written during a pass must wait for the next one. From a the passes give ab, aba, abaab,
// abaababa and abaababaabaab, with lengths 2, 3, 5, 8 and 13.
TEST(RuleText, EachPassRewritesOnlyThePreviousGeneration) {
  EXPECT_EQ(rewrite_grammar("a", "a=ab,b=a", 1), "ab");
  EXPECT_EQ(rewrite_grammar("a", "a=ab,b=a", 2), "aba");
  EXPECT_EQ(rewrite_grammar("a", "a=ab,b=a", 5), "abaababaabaab");
}

TEST(RuleText, FiveHundredAndTwelveRulesAreAccepted) {
  std::string rules = "a=b";
  for (int k = 1; k < LSYSTEM_MAX_RULES; ++k) rules += ",c=d";
  // The a becomes b, and the c meets 511 equal rules that each add a d: one in "bd" and 510 after
  // it.
  EXPECT_EQ(rewrite_grammar("ac", rules, 1), "bd" + std::string(LSYSTEM_MAX_RULES - 2, 'd'));
}

TEST(RuleText, RuleTextOfEightThousandOneHundredAndNinetyOneCharactersIsAccepted) {
  // Two characters for f= and 8189 for the successor make 8191, which leaves one byte of the
  // buffer for the terminator.
  const std::string rules = "f=" + std::string(LSYSTEM_RULE_BYTES - 3, 'g');
  ASSERT_EQ(rules.size(), 8191u);
  EXPECT_EQ(rewrite_grammar("f", rules, 1), std::string(8189, 'g'));
}

TEST(RewriteLimit, AStringOfExactly64999SymbolsFits) {
  // 311 symbols, each rewritten into 209: 64,999 in all.
  const std::string s = rewrite_grammar(std::string(311, 'f'), "f=" + std::string(209, 'f'), 1);
  EXPECT_EQ(s.size(), 64999u);
  EXPECT_EQ(lsystem_axiom[4][64999], '\0');
  // A full axiom that no rule touches must also come through, copied symbol by symbol up to the
  // limit.
  EXPECT_EQ(rewrite_grammar(std::string(64999, '+'), "f=g", 1).size(), 64999u);
}

TEST(Append, AddsOneSymbolAndATerminator) {
  char buf[LSYSTEM_SLOT_BYTES];
  memset(buf, 'z', sizeof buf);
  strcpy(buf, "ab");
  append(buf, 'c');
  EXPECT_STREQ(buf, "abc");
  // The new text takes bytes 0 to 3, terminator included; the z filler after it shows that append
  // wrote no further.
  EXPECT_EQ(buf[4], 'z');
}

TEST(Append, NeverWritesPastAFullSlot) {
  // Exactly one slot on the heap, so the sanitizer build catches any overrun.
  std::vector<char> buf(LSYSTEM_SLOT_BYTES, 'f');
  buf[LSYSTEM_SLOT_BYTES - 1] = '\0';
  // With 64,999 symbols there is no room left, so the symbol is dropped and the string stays as it
  // was.
  append(buf.data(), 'x');
  EXPECT_EQ(strlen(buf.data()), 64999u);
  EXPECT_EQ(buf[64998], 'f');

  // One symbol shorter, the slot has room for exactly one more: x lands at 64998 and the
  // terminator stays in the last byte.
  buf[64998] = '\0';
  append(buf.data(), 'x');
  EXPECT_EQ(buf[64998], 'x');
  EXPECT_EQ(buf[64999], '\0');
}

// The refusals at start-up: exact message, standard error only, status 1.
struct RefusalCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string axiom;
  std::string rules;
  int rewrites;
  // Placed inside a regular expression, so a character with a special meaning there would need
  // escaping.
  const char* message;
};

// A case prints, and names its test, by its name alone: its axiom and rules
// run to thousands of symbols.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// The pattern is anchored at both ends, so any extra output fails the case. If no refusal comes,
// the child prints its own line and exits with 0, which misses both the pattern and the status.
TEST_P(Refusal, EndsStartUpWithOneMessage) {
  const RefusalCase& c = GetParam();
  EXPECT_EXIT(
      {
        // The child's standard output must stay empty: send it where the
        // regular expression below sees it.
        fflush(stdout);
        dup2(2, 1);
        rewrite_grammar(c.axiom, c.rules, c.rewrites);
        fprintf(stderr, "rewrite went through\n");
        exit(0);
      },
      ::testing::ExitedWithCode(1), std::string("^") + c.message + "\n$");
}

// Joins n copies of f=g with commas, for n of at least 1. 513 of them take only 2051 characters,
// so the limit on rules is met before the one on text length.
std::string many_rules(int n) {
  std::string rules = "f=g";
  for (int k = 1; k < n; ++k) rules += ",f=g";
  return rules;
}

// The growth cases overrun at different points: TenfoldGrowth holds 10,000 symbols after four
// passes and would reach 100,000 in the fifth, while OneRewritePastTheSlot and LastSymbolDoubles
// come to 65,000, one too many.
INSTANTIATE_TEST_SUITE_P(
    OverLongGrammars, Refusal,
    ::testing::Values(
        RefusalCase{"TenfoldGrowth", "f", "f=ffffffffff", 5, "Unable to rewrite L-system 4: a rewrite passes 64999 symbols"},
        RefusalCase{"OneRewritePastTheSlot", std::string(311, 'f') + "+", "f=" + std::string(209, 'f'), 1,
                    "Unable to rewrite L-system 4: a rewrite passes 64999 symbols"},
        RefusalCase{"LastSymbolDoubles", std::string(64998, '+') + "f", "f=gg", 1,
                    "Unable to rewrite L-system 4: a rewrite passes 64999 symbols"},
        RefusalCase{"LongSuccessor", "ff", "f=" + std::string(8000, 'f'), 5,
                    "Unable to rewrite L-system 4: a rewrite passes 64999 symbols"},
        RefusalCase{"AxiomWithoutTerminator", std::string(LSYSTEM_SLOT_BYTES, '+'), "f=g", 1,
                    "Unable to rewrite L-system 4: string longer than 64999 symbols"},
        RefusalCase{"TooManyRules", "f", many_rules(513), 1, "Unable to rewrite L-system 4: more than 512 rules"},
        RefusalCase{"RuleTextWithoutTerminator", "f", "f=" + std::string(LSYSTEM_RULE_BYTES, 'g'), 1,
                    "Unable to rewrite L-system 4: rule text longer than 8191 characters"}),
    ::testing::PrintToStringParamName());

}  // namespace
