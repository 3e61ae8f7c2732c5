// The printed input and output voltages and currents over the fake view.
#include <gtest/gtest.h>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

constexpr ColumnFlags kFourGroups{false, true, true, true, true, false};

TEST(SheetRowsInOut, CellsByRow) {
  const int va = static_cast<int>(ViewPanel::VoltsAmps);
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t mask;
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    const char* caption;
    Cells cells;
  };
  const Case cases[] = {
      {"V in in the Phase1 group",
       code::Vin,
       0x01,
       {{{va, 4, 0}, 3}},
       "V in",
       {{0, "0.1 kV"}, {1, "0.2 kV"}, {2, "0.3 kV"}}},
      {"V in without channel 0", code::Vin, 0x00, {}, "V in", {}},
      {"A in, channel 4", code::Ain, 0x10, {}, "A in", {{0, "100 A"}, {1, "200 A"}, {2, "300 A"}}},
      // The averages only, in the middle of each group; L2 absent.
      {"V Out averages", code::Vout, 0x0D, {{{va, 4, 3}, 3}}, "V Out", {{1, "200 V"}, {4, "201 V"}, {7, "0.202 kV"}}},
      {"A Out averages", code::Aout, 0x70, {}, "A Out", {{1, "200 A"}, {4, "201 A"}, {7, "202 A"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = kFourGroups;
    v.exponents = c.exponents;
    v.Add(c.code, c.mask, kDay);
    Page p;
    p.Print(v);
    EXPECT_EQ(ValueCells(p, c.caption, v.boxes), c.cells) << c.name;
    EXPECT_GE(RowTexts(p, c.caption).size(), 2u) << c.name;
  }
}

// The input's unit getter was handed the slot for the channel: Ain's slot 0
// read as channel 0, outside its mask, lost the flags of channel 4.
TEST(SheetRowsInOut, UnitGetterHandedTheSlotForTheChannel) {
  struct Case {
    uint8_t code;
    uint8_t mask;
    size_t slot;
    const char* caption;
    Cells cells;
  };
  const Case cases[] = {
      {code::Ain, 0x10, 0, "A in", {{0, "100 A (OL)"}, {1, "200 A (OL)"}, {2, "300 A (OL)"}}},
      {code::Vout, 0x06, 1, "V Out", {{1, "200 V"}, {4, "201 V (OL)"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = kFourGroups;
    auto r = NewRecord(c.code, c.mask, kDay);
    static_cast<Medida*>(r.get())->statusWords[c.slot] = kStatusOverload;
    v.Add(std::move(r));
    Page p;
    p.Print(v);
    EXPECT_EQ(ValueCells(p, c.caption, v.boxes), c.cells) << c.caption;
  }
}

}  // namespace
}  // namespace ks::sheetprint
