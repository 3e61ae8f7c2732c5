// The printed mains-signalling 2 rows over the fake view: the Mains Signaling
// page's chart of each channel, empty groups, the step after phase 3.
#include <gtest/gtest.h>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

TEST(SheetRowsMains, GroupsByChartAndChannel) {
  const auto ms = ViewPanel::MainsSignaling;
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t mask;
    ColumnFlags boxes;
    std::set<std::pair<ViewPanel, int>> shown;
    const char* caption;
    Cells cells;
  };
  const ColumnFlags all{false, true, true, true, true, false};
  const Case cases[] = {
      // L1 printed; L2 shown but absent: an empty group; L3 not shown: no
      // group, but the step after phase 3; N in the group after it.
      {"a shown chart without its channel leaves an empty group",
       code::Mains2,
       0x09,
       all,
       {{ms, 0}, {ms, 1}, {ms, 3}},
       "Mains Signaling 2%",
       {{0, "100 %"}, {1, "200 %"}, {2, "300 %"}, {9, "101 %"}, {10, "201 %"}, {11, "301 %"}}},
      {"no chart shown, no step but phase 3's",
       code::Mains2V3s,
       0x09,
       all,
       {{ms, 3}},
       "M Signaling  2V3s",
       {{3, "101 V"}, {4, "201 V"}, {5, "301 V"}}},
      {"Phase3 unticked: no extra step",
       code::Mains2V3s,
       0x0B,
       {false, true, true, false, true, false},
       {{ms, 0}, {ms, 1}, {ms, 3}},
       "M Signaling  2V3s",
       {{0, "100 V"},
        {1, "200 V"},
        {2, "300 V"},
        {3, "101 V"},
        {4, "201 V"},
        {5, "301 V"},
        {6, "102 V"},
        {7, "202 V"},
        {8, "302 V"}}},
      {"another page's chart decides nothing",
       code::Mains2,
       0x01,
       all,
       {{ViewPanel::VoltsAmps, 0}},
       "Mains Signaling 2%",
       {}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = c.boxes;
    v.shown = c.shown;
    v.Add(c.code, c.mask, kDay);
    Page p;
    p.Print(v);
    EXPECT_EQ(ValueCells(p, c.caption, c.boxes), c.cells) << c.name;
    EXPECT_GE(RowTexts(p, c.caption).size(), 2u) << c.name;
  }
}

TEST(SheetRowsMains, ScaledByTheChannelsExponent) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  v.shown = {{ViewPanel::MainsSignaling, 0}};
  v.exponents = {{{static_cast<int>(ViewPanel::MainsSignaling), 0, 0}, 3}};
  auto r = NewRecord(code::Mains2V3s, 0x01, kDay);
  auto* m = static_cast<Medida*>(r.get());
  m->minValues[0] = m->avgValues[0] = m->maxValues[0] = 2500.0f;
  v.Add(std::move(r));
  Page p;
  p.Print(v);
  EXPECT_EQ(ValueCells(p, "M Signaling  2V3s", v.boxes), (Cells{{0, "2.5 kV"}, {1, "2.5 kV"}, {2, "2.5 kV"}}));
}

}  // namespace
}  // namespace ks::sheetprint
