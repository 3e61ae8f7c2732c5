// The printed rows of the apparent, reactive and active power: the phases and
// the total, by the Power page's chart flags and exponents.
#include <gtest/gtest.h>

#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

// Prints one power record per case through a fake view and compares the cells of its row with
// expected pairs of column and text. Power builds the record, the test sets type, topology, charts
// and exponents on the view, and Page prints it. The three values of a slot are equal, so a
// channel fills its three columns with one text, and the slot number added to the value tells
// which slot a cell came from: 100 in slot 2 prints as 102. The code passed must be one whose
// record is a Medida, as the cast is unchecked.
OwnedRecord Power(uint8_t code, uint8_t mask, float value) {
  auto r = NewRecord(code, mask, kDay);
  auto* m = static_cast<Medida*>(r.get());
  for (size_t s = 0; s < 8; ++s) m->minValues[s] = m->avgValues[s] = m->maxValues[s] = value + static_cast<float>(s);
  return r;
}

constexpr int kPower = static_cast<int>(ViewPanel::Power);

TEST(SheetRowsPower, UnitsAndExponentsByCode) {
  struct Case {
    const char* name;
    uint8_t code;
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    const char* caption;
    const char* text;
  };
  // An entry of 3 turns 12500 into 12.5 with the k prefix, and 6 turns it into 0.0125, which
  // prints rounded as 0.013 with M. An entry under a key the row does not read leaves 12500 in the
  // bare unit.
  const Case cases[] = {
      {"active, row 11", code::PActiva, {{{kPower, 11, 0}, 3}}, "Active Power", "12.5 kW"},
      {"active, no exponent", code::PActiva, {{{kPower, 13, 0}, 3}}, "Active Power", "12500 W"},
      {"reactive, row 13", code::PReactiva, {{{kPower, 13, 0}, 3}}, "Reactive Power", "12.5 kvar"},
      {"apparent, row 13 at channel + 4", code::PAparente, {{{kPower, 13, 4}, 6}}, "Apparent Power", "0.013 MVA"},
      {"apparent, not its channel's entry", code::PAparente, {{{kPower, 13, 0}, 3}}, "Apparent Power", "12500 VA"},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.ShowAll();
    v.exponents = c.exponents;
    v.Add(Power(c.code, 0x01, 12500.0f));
    Page p;
    p.Print(v);
    const int cw = WidthOf(v.boxes);
    EXPECT_EQ(ValueCells(p, c.caption, ValueStart(v.boxes, cw), cw), (V{{0, c.text}, {1, c.text}, {2, c.text}}))
        << c.name;
  }
}

TEST(SheetRowsPower, TotalStepAndHiddenCharts) {
  const ColumnFlags all{true, true, true, true, true, true};
  struct Case {
    const char* name;
    char tipo;
    int topol;
    uint8_t mask;
    int hiddenChart;  // -1 none
    V cells;
  };
  // Three columns make a group, so Total starts at 12 when the four groups before it are ticked.
  // Mask 0x09 holds channels 0 and 3 in slots 0 and 1, hence 101 and not 103 for channel 3. A
  // hidden channel still uses up its slot: channel 2 prints 102 in the columns channel 1 would
  // have had.
  const Case cases[] = {
      {"three-wire total-only record under Total", '5', 1, 0x08, -1, V{{12, "100 W"}, {13, "100 W"}, {14, "100 W"}}},
      {"topology 5 the same", '4', 5, 0x08, -1, V{{12, "100 W"}, {13, "100 W"}, {14, "100 W"}}},
      {"'5' on topology 0 steps over Neutral", '5', 0, 0x0F, -1,
       V{{0, "100 W"},
         {1, "100 W"},
         {2, "100 W"},
         {3, "101 W"},
         {4, "101 W"},
         {5, "101 W"},
         {6, "102 W"},
         {7, "102 W"},
         {8, "102 W"},
         {12, "103 W"},
         {13, "103 W"},
         {14, "103 W"}}},
      {"'4' on topology 0 does not", '4', 0, 0x09, -1,
       V{{0, "100 W"}, {1, "100 W"}, {2, "100 W"}, {3, "101 W"}, {4, "101 W"}, {5, "101 W"}}},
      {"a hidden chart leaves no gap", '5', 2, 0x07, 1,
       V{{0, "100 W"}, {1, "100 W"}, {2, "100 W"}, {3, "102 W"}, {4, "102 W"}, {5, "102 W"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.ShowAll();
    // This has to follow ShowAll, which would otherwise bring the chart back.
    if (c.hiddenChart >= 0) v.shown.erase({ViewPanel::Power, c.hiddenChart});
    v.boxes = all;
    v.tipo = c.tipo;
    v.topol = c.topol;
    v.Add(Power(code::PActiva, c.mask, 100.0f));
    Page p;
    p.Print(v);
    const int cw = WidthOf(all);
    EXPECT_EQ(ValueCells(p, "Active Power", ValueStart(all, cw), cw), c.cells) << c.name;
  }
}

}  // namespace
}  // namespace ks::sheetprint
