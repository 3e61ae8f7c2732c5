// The printed rows of the mains-signalling levels over the fake view.
#include <gtest/gtest.h>

#include <functional>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

TEST(SheetRowsMainsLevels, GroupsByShownChartAndChannel) {
  constexpr auto MS = ViewPanel::MainsSignaling;
  auto level = [](uint8_t code, uint8_t mask, float value) {
    return [=] {
      auto r = NewRecord(code, mask, kDay);
      auto& m = static_cast<Medida&>(*r);
      // Only slot 0 gets the value; further slots keep what NewRecord put there, which is why slot
      // 1 of mask 0x05 is expected as 101, 201 and 301.
      m.minValues[0] = m.avgValues[0] = m.maxValues[0] = value;
      return r;
    };
  };
  const ColumnFlags four{false, true, true, true, true, false};
  struct Case {
    const char* name;
    std::function<OwnedRecord()> make;
    ColumnFlags boxes;
    std::set<std::pair<ViewPanel, int>> shown;
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    const char* caption;
    V cells;
  };
  // An absent channel and a hidden chart act differently. With mask 0x05 and chart 1 shown,
  // channel 1's group stays empty at columns 3 to 5 and channel 2 starts at 6. With mask 0x0F and
  // chart 1 hidden, channel 2 starts at 3.
  const Case cases[] = {
      {"percent at exponent 0: a blank and %",
       level(code::Mains1, 0x01, 1.25f),
       {false, true, false, false, false, false},
       {{MS, 0}},
       {},
       "Mains Signaling 1%",
       {{0, "1.25 %"}, {1, "1.25 %"}, {2, "1.25 %"}}},
      {"volts: the caption's labels joined with one blank more",
       level(code::Mains1V3s, 0x01, 2.3f),
       {false, true, false, false, false, false},
       {{MS, 0}},
       {},
       "M Signaling  1V3s",
       {{0, "2.3 V"}, {1, "2.3 V"}, {2, "2.3 V"}}},
      {"scaled by the panel's row 0 of the channel",
       level(code::Mains1V3s, 0x01, 2300.0f),
       {false, true, false, false, false, false},
       {{MS, 0}},
       {{{static_cast<int>(MS), 0, 0}, 3}},
       "M Signaling  1V3s",
       {{0, "2.3 kV"}, {1, "2.3 kV"}, {2, "2.3 kV"}}},
      {"a shown chart without its channel leaves an empty group",
       level(code::Mains1, 0x05, 1.0f),
       four,
       {{MS, 0}, {MS, 1}, {MS, 2}},
       {},
       "Mains Signaling 1%",
       {{0, "1 %"}, {1, "1 %"}, {2, "1 %"}, {6, "101 %"}, {7, "201 %"}, {8, "301 %"}}},
      {"a hidden chart closes up",
       level(code::Mains1, 0x0F, 1.0f),
       four,
       {{MS, 0}, {MS, 2}, {MS, 3}},
       {},
       "Mains Signaling 1%",
       {{0, "1 %"},
        {1, "1 %"},
        {2, "1 %"},
        {3, "102 %"},
        {4, "202 %"},
        {5, "302 %"},
        {6, "103 %"},
        {7, "203 %"},
        {8, "303 %"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = c.boxes;
    v.shown = c.shown;
    // An empty map leaves the values unscaled. The one entry used, exponent 3 for row 0 of channel
    // 0, turns 2300 into 2.3 kV.
    v.exponents = c.exponents;
    v.Add(c.make());
    Page p;
    p.Print(v);
    // A row that was never printed and a row without value cells would both compare as an empty
    // list, so the caption is checked first. A missing one ends the test, later cases included.
    ASSERT_NE(p.Find(c.caption), nullptr) << c.name;
    EXPECT_EQ(ValueCells(p, c.caption, c.boxes), c.cells) << c.name;
  }
}

}  // namespace
}  // namespace ks::sheetprint
