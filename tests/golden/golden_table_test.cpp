// The golden table against the tree: each hash of tests/golden_hashes.csv
// against the bytes it guards, one row at a time, so that a changed song,
// string, picture or reference frame names itself. scripts/golden.sh writes
// the table afresh when a change is meant.
#include <gtest/gtest.h>

#include "golden_hashes.h"

namespace {

TEST(GoldenTable, EveryHashMatchesWhatItGuards) {
  const std::vector<GoldenHash> table = read_golden_table(golden_table_path());
  ASSERT_FALSE(table.empty()) << "cannot read " << golden_table_path();
  const std::vector<GoldenHash> now = compute_golden_hashes();
  ASSERT_EQ(table.size(), now.size()) << "the table's rows differ from what is guarded; run scripts/golden.sh";
  for (size_t k = 0; k < now.size(); ++k) {
    EXPECT_EQ(table[k].what + "," + table[k].name, now[k].what + "," + now[k].name) << "row " << k + 2;
    EXPECT_EQ(table[k].sha256, now[k].sha256) << now[k].what << " " << now[k].name;
  }
}

}  // namespace
