#include "app/pages/stat_page/stat_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ks::statpage {
namespace {

using charts::RecordCountTable;

std::vector<std::string> Captions(const std::vector<ParameterItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.caption);
  return out;
}

TEST(OfferedParameters, FixedListHasEveryEntry) { EXPECT_EQ(ParameterEntryCount(), 170); }

TEST(OfferedParameters, VoltageAndCurrentCountersSplitTheEntries) {
  RecordCountTable counts;
  counts[charts::CountMedidaV] = 3;
  counts[charts::CountMedidaPeakA] = 2;
  const auto items = OfferedParameters(counts, "200ms Period", "");
  EXPECT_EQ(Captions(items), (std::vector<std::string>{"200ms Period Voltage", "Peak Current"}));
  EXPECT_EQ(items[0].code, charts::kCountRowTable[charts::CountMedidaV].code);
}

TEST(OfferedParameters, ThdOnEitherCounterAndTddOnlyWithALoadCurrent) {
  struct Case {
    charts::CountRow thd;
    const char* load;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {charts::CountTHDV, "", {"THD"}},
      {charts::CountTHDA, "0", {"THD"}},
      {charts::CountTHDA, "0.0", {"THD"}},  // no load current on any page
      {charts::CountTHDA, "12", {"THD", "TDD"}},
  };
  for (const Case& c : cases) {
    RecordCountTable counts;
    counts[c.thd] = 1;
    counts[charts::CountTDD] = 1;
    EXPECT_EQ(Captions(OfferedParameters(counts, "200ms Period", c.load)), c.captions) << c.load;
  }
}

}  // namespace
}  // namespace ks::statpage
