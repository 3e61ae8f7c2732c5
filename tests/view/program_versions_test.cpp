// Version texts of the program builds that wrote a measurement.
#include "app/view/program_versions.h"

#include <gtest/gtest.h>

#include <set>

namespace ks::view {
namespace {

// Checks the program and library texts derived from a build number, first for chosen builds and
// then for the order and size of the table behind them.
TEST(ProgramVersions, TextsByBuildNumber) {
  struct Case {
    int build;
    const char* program;
    const char* library;
  };
  // Rows pin the edges: 2899 has no text while 2900 is 2.9, and 7, 42 and 120 come back as plain
  // numbers. The space ending "4.0 pre RC1 " is part of the text.
  const Case cases[] = {
      {5300, "5.3", "1.2.0.12"},
      {3009, "3.0 beta 9", "0.0.0.26"},
      {3008, "3.0 beta 8", "N/A"},
      {3122, "N/A", "N/A"},
      {4023, "N/A", "N/A"},
      {2899, "N/A", "N/A"},
      {4015, "4.0 pre RC1 ", "1.0.0.9"},
      {30105, "3.0 beta 105", "N/A"},
      {53000, "5.30", "N/A"},
      {123, "1.2 beta 3", "N/A"},
      {0, "N/A", "N/A"},
      {7, "7", "N/A"},
      {42, "42", "N/A"},
      {120, "120", "N/A"},
      {2900, "2.9", "N/A"},
      {3212, "3.2 (RC5+)", "0.0.0.60"},
      {3216, "3.2 (RC9)", "0.0.0.60"},
      {3121, "3.1 beta 21", "0.0.0.56"},
  };
  for (const Case& c : cases) {
    const SoftwareVersionTexts t = SoftwareVersionOf(c.build, "N/A");
    EXPECT_EQ(t.program, c.program) << c.build;
    EXPECT_EQ(t.library, c.library) << c.build;
  }
}

TEST(ProgramVersions, TableIsSortedWithoutDuplicates) {
  std::set<int> seen;
  int last = 0;
  for (const ProgramVersionRow& row : ProgramVersionTable()) {
    // Strictly greater rules out duplicates as well as disorder.
    EXPECT_GT(row.build, last);
    last = row.build;
    seen.insert(row.build);
  }
  // A row added to the table has to raise this count.
  EXPECT_EQ(seen.size(), 150u);
}

}  // namespace
}  // namespace ks::view
