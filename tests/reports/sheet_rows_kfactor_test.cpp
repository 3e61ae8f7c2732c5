// The printed K-factor rows: four channels in the Phase1 to Neutral groups by
// the Harmonics page (current) or the Power Harmonics page (power).
#include <gtest/gtest.h>

#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

// Values come from the channel's slot, but chart and exponent are looked up by channel number.
// With mask 0x70 and chart 5 hidden, channel 6 is slot 2, so its average is 202; it moves up into
// the second group, and exponent 3 under the key (Harmonics, 0, 6) makes it 0.202 k.
TEST(SheetRowsKFactor, ChannelsPagesAndExponents) {
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t mask;
    ViewPanel panel;  // whose charts are shown
    int hidden;       // a channel whose chart is not, -1 none
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    const char* caption;
    V cells;
  };
  const int harm = static_cast<int>(ViewPanel::Harmonics);
  const int powerHarm = static_cast<int>(ViewPanel::PowerHarmonics);
  const Case cases[] = {
      {"current channels in the four groups",
       code::KFactorA,
       0xF0,
       ViewPanel::Harmonics,
       -1,
       {},
       "K-Factor A",
       V{{0, "100 "},
         {1, "200 "},
         {2, "300 "},
         {3, "101 "},
         {4, "201 "},
         {5, "301 "},
         {6, "102 "},
         {7, "202 "},
         {8, "302 "},
         {9, "103 "},
         {10, "203 "},
         {11, "303 "}}},
      {"a hidden chart leaves no gap",
       code::KFactorA,
       0x70,
       ViewPanel::Harmonics,
       5,
       {{{harm, 0, 6}, 3}},
       "K-Factor A",
       V{{0, "100 "}, {1, "200 "}, {2, "300 "}, {3, "0.102 k"}, {4, "0.202 k"}, {5, "0.302 k"}}},
      {"current on the Power Harmonics page: nothing",
       code::KFactorA,
       0xF0,
       ViewPanel::PowerHarmonics,
       -1,
       {},
       "K-Factor A",
       V{}},
      {"power channels by the Power Harmonics page",
       code::KFactorW,
       0x03,
       ViewPanel::PowerHarmonics,
       -1,
       {{{powerHarm, 0, 1}, 3}},
       "K-Factor W",
       V{{0, "100 "}, {1, "200 "}, {2, "300 "}, {3, "0.101 k"}, {4, "0.201 k"}, {5, "0.301 k"}}},
      {"power on the Harmonics page: nothing", code::KFactorW, 0x0F, ViewPanel::Harmonics, -1, {}, "K-Factor W", V{}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = {true, true, true, true, true, false};
    // A hidden of -1 matches no channel, so all eight charts are shown. Those of channels outside
    // the record's mask add no cells.
    for (int ch = 0; ch < 8; ++ch)
      if (ch != c.hidden) v.shown.insert({c.panel, ch});
    v.exponents = c.exponents;
    v.Add(c.code, c.mask, kDay);
    Page p;
    p.Print(v);
    const int cw = WidthOf(v.boxes);
    // A K-factor has no unit, but the blank before the unit stays: 100 is expected as "100 " and
    // the scaled 102 as "0.102 k".
    EXPECT_EQ(ValueCells(p, c.caption, ValueStart(v.boxes, cw), cw), c.cells) << c.name;
  }
}

// The status flags are those of the channel's slot.
TEST(SheetRowsKFactor, FlagsOfTheChannelsSlot) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  // Phase3 alone is ticked, which is channel 6's group. Its cells therefore start at column 0, and
  // channel 4, which belongs under Phase1, is not printed.
  v.boxes = {false, false, false, true, false, false};
  for (int ch = 0; ch < 8; ++ch) v.shown.insert({ViewPanel::Harmonics, ch});
  auto r = NewRecord(code::KFactorA, 0x50, kDay);  // channels 4 and 6
  // Slot 1 is channel 6, because channel 5 is not in the mask. A lookup by the channel number or
  // by the group's place, 2, would miss this flag.
  static_cast<Medida*>(r.get())->statusWords[1] = kStatusOverload;
  v.Add(std::move(r));
  Page p;
  p.Print(v);
  const int cw = WidthOf(v.boxes);
  EXPECT_EQ(ValueCells(p, "K-Factor A", ValueStart(v.boxes, cw), cw),
            (V{{0, "101 (OL)"}, {1, "201 (OL)"}, {2, "301 (OL)"}}));
}

}  // namespace
}  // namespace ks::sheetprint
