// The printed frequency rows: one triple under Phase1, the frequency when a
// chart of any channel is shown on the Voltage and Current or the Power page,
// its tolerance and modulation by their own chart rule.
#include <gtest/gtest.h>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

TEST(SheetRowsFrequency, CellsByPhase1AndShownCharts) {
  const V cells{{0, "49.9 Hz (U)"}, {1, "50 Hz (U)"}, {2, "50.1 Hz (U)"}};
  // On type '3' the same record, with kStatusUnstable set, is expected without the (U).
  const V plain{{0, "49.9 Hz"}, {1, "50 Hz"}, {2, "50.1 Hz"}};
  struct Case {
    const char* name;
    char tipo;
    bool phase1;
    std::set<std::pair<ViewPanel, int>> shown;
    V cells;
  };
  const Case cases[] = {
      {"a voltage chart", '5', true, {{ViewPanel::VoltsAmps, 2}}, cells},
      {"a power chart", '5', true, {{ViewPanel::Power, 7}}, cells},
      {"no chart", '5', true, {{ViewPanel::Energy, 0}}, {}},
      {"Phase1 not ticked", '5', false, {{ViewPanel::VoltsAmps, 0}}, {}},
      {"type '3': channel 4 not through the Power page", '3', true, {{ViewPanel::Power, 4}}, {}},
      {"type '3': channel 4 through the Voltage and Current page", '3', true, {{ViewPanel::VoltsAmps, 4}}, plain},
      {"type '3': another channel through the Power page", '3', true, {{ViewPanel::Power, 5}}, plain},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.tipo = c.tipo;
    v.shown = c.shown;
    // The second group stays ticked in both variants, so a triple that wrongly moved over when
    // Phase1 is unticked would still have a place to appear and fail the comparison.
    v.boxes = {false, c.phase1, true, false, false, false};
    // Mask 0: the record names no channel and holds its one triple in plain fields instead of
    // slots, so there is no channel of its own whose chart could be asked.
    auto r = NewRecord(code::Frecuencia, 0, kDay);
    auto* u = static_cast<UnbalanceVn*>(r.get());
    u->minValue = 49.9f, u->avgValue = 50.0f, u->maxValue = 50.1f, u->statusFlags = kStatusUnstable;
    v.Add(std::move(r));
    Page p;
    p.Print(v);
    const int cw = WidthOf(v.boxes);
    EXPECT_EQ(ValueCells(p, "Frequency", ValueStart(v.boxes, cw), cw), c.cells) << c.name;
    // The line is printed even when its triple is not: time and caption remain, so the count is 5
    // with cells and 2 without.
    EXPECT_EQ(RowTexts(p, "Frequency").size(), 2 + c.cells.size()) << c.name;
  }
}

// Hz tol is expected with no chart shown, while Hz tol% then stays blank; with Phase1 unticked the
// triple is missing even if a chart is shown. The percentage codes are expected with the unit Hz
// too, not with %.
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
    // The chart need not be channel 0's: channel 7 of the Power page satisfies the rule for a
    // triple printed under Phase1.
    if (c.anyChart) v.shown.insert({ViewPanel::Power, 7});
    auto r = NewRecord(c.code, 0, kDay);
    auto* u = static_cast<UnbalanceVn*>(r.get());
    u->minValue = 49.9f, u->avgValue = 50.0f, u->maxValue = 50.1f;
    // One flag serves the whole triple, so (OL) is expected after minimum, average and maximum
    // alike.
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
