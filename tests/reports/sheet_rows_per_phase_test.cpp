// The printed per-channel rows without a total (THD W) and the total demand
// distortion over the fake view.
#include <gtest/gtest.h>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

constexpr ColumnFlags kFourGroups{false, true, true, true, true, false};

TEST(SheetRowsPerPhase, CellsByRow) {
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t mask;
    char tipo;
    uint32_t status1;  // the status word of the second slot
    Cells cells;
  };
  const Case cases[] = {
      // No chart flag; an absent channel moves the next one left.
      {"THD W per phase, no L2",
       code::THDW,
       0x0D,
       '5',
       0,
       {{0, "100 %"},
        {1, "200 %"},
        {2, "300 %"},
        {3, "101 %"},
        {4, "201 %"},
        {5, "301 %"},
        {6, "102 %"},
        {7, "202 %"},
        {8, "302 %"}}},
      {"THD W GF with the channel's flags",
       code::THDW_GF,
       0x03,
       '5',
       kStatusUnstable,
       {{0, "100 %"}, {1, "200 %"}, {2, "300 %"}, {3, "101 % (U)"}, {4, "201 % (U)"}, {5, "301 % (U)"}}},
      {"THD W GR on type '4': no flags",
       code::THDW_GR,
       0x03,
       '4',
       kStatusUnstable,
       {{0, "100 %"}, {1, "200 %"}, {2, "300 %"}, {3, "101 %"}, {4, "201 %"}, {5, "301 %"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.tipo = c.tipo;
    v.boxes = kFourGroups;
    auto r = NewRecord(c.code, c.mask, kDay);
    static_cast<Medida*>(r.get())->statusWords[1] = c.status1;
    v.Add(std::move(r));
    Page p;
    p.Print(v);
    EXPECT_EQ(ValueCells(p, "THD W", v.boxes), c.cells) << c.name;
  }
}

TEST(SheetRowsPerPhase, TddNeedsRecordsAndALoadCurrent) {
  struct Case {
    const char* name;
    int32_t count;
    double loadCurrent;
    bool line;
  };
  const Case cases[] = {
      {"both", 1, 25.0, true},
      {"no load current", 1, 0.0, false},
      {"no TDD records counted", 0, 25.0, false},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = kFourGroups;
    v.counters[code::TDD] = c.count;
    v.loadCurrent = c.loadCurrent;
    v.shown = {{ViewPanel::Harmonics, 4}, {ViewPanel::Harmonics, 6}};
    v.Add(code::TDD, 0x70, kDay).Add(code::RMSVoltPhN, 0x01, kDay);
    Page p;
    p.Print(v);
    if (c.line) {
      // L1 and L3 shown on the Harmonics page; L2's chart hidden moves L3 left.
      EXPECT_EQ(ValueCells(p, "TDD", v.boxes),
                (Cells{{0, "100 %"}, {1, "200 %"}, {2, "300 %"}, {3, "102 %"}, {4, "202 %"}, {5, "302 %"}}))
          << c.name;
    } else {
      EXPECT_EQ(p.Find("TDD"), nullptr) << c.name;
    }
    // Without its line the next record prints on the first line's place.
    FakeView only;
    only.boxes = kFourGroups;
    only.Add(code::RMSVoltPhN, 0x01, kDay);
    Page q;
    q.Print(only);
    const auto* rms = p.Find("Vrms ph-n");
    ASSERT_NE(rms, nullptr);
    EXPECT_EQ(rms->rect.top == q.Find("Vrms ph-n")->rect.top, !c.line) << c.name;
  }
}

}  // namespace
}  // namespace ks::sheetprint
