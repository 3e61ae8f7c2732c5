// The printed frequency tolerance and modulation rows over the fake view.
#include <gtest/gtest.h>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_rows_cells.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

TEST(SheetRowsFrequency, PhaseOneCellsAndTheirChartRule) {
  struct Case {
    const char* name;
    uint8_t code;
    bool phase1;
    bool anyChart;
    const char* caption;
    bool cells;
  };
  const Case cases[] = {
      {"Hz tol without any chart", code::FrecTol, true, false, "Hz tol", true},
      {"Hz tol with Phase1 unticked", code::FrecTol, false, true, "Hz tol", false},
      {"Hz tol% without any chart", code::FrecTolPerc, true, false, "Hz tol%", false},
      {"Hz tol% with a chart", code::FrecTolPerc, true, true, "Hz tol%", true},
      {"Hz mod with a chart", code::FrecMod, true, true, "Hz mod", true},
      {"Hz mod% with Phase1 unticked", code::FrecModPerc, false, true, "Hz mod%", false},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = {false, c.phase1, true, false, false, false};
    if (c.anyChart) v.shown.insert({ViewPanel::Power, 7});
    auto r = NewRecord(c.code, 0, kDay);
    auto* u = static_cast<UnbalanceVn*>(r.get());
    u->minValue = 49.9f, u->avgValue = 50.0f, u->maxValue = 50.1f;
    u->statusFlags = kStatusOverload;
    v.Add(std::move(r));
    Page p;
    p.Print(v);
    EXPECT_EQ(ValueCells(p, c.caption, v.boxes),
              c.cells ? (Cells{{0, "49.9 Hz (OL)"}, {1, "50 Hz (OL)"}, {2, "50.1 Hz (OL)"}}) : Cells{})
        << c.name;
    EXPECT_EQ(RowTexts(p, c.caption).size(), c.cells ? 5u : 2u) << c.name;
  }
}

}  // namespace
}  // namespace ks::sheetprint
