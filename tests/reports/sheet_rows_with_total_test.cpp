// The printed rows per phase with a total (power, energy, IEEE power, power
// factor, voltage tolerance and modulation, relative voltage change) over the
// fake view: where each channel's cells land, the step before the total by
// row, the page whose chart gates a channel, values, units and gaps.
#include <gtest/gtest.h>

#include <functional>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

// Checks which value cell each minimum, average and maximum lands in, printing one record at a
// time. A case sets the type, topology, ticked boxes and shown charts on a new view, adds its
// record, prints to a page and compares the map of cell index to text found under the caption.
// Records from NewRecord hold 100, 200, 300 in the first slot and 101, 201, 301 in the next, so a
// text tells which slot it came from. WithSlot0 replaces the first slot where a case needs its own
// numbers.
OwnedRecord WithSlot0(uint8_t code, uint8_t mask, float mn, float av, float mx) {
  auto r = NewRecord(code, mask, kDay);
  auto* m = static_cast<Medida*>(r.get());
  m->minValues[0] = mn;
  m->avgValues[0] = av;
  m->maxValues[0] = mx;
  return r;
}

// The second and third flags tick phases 1 and 2, the last one the total. In the record masks
// these channels are 0x01, 0x02 and 0x08, and the values are packed: with mask 0x0B the total is
// the third channel present, so it prints slot 2 (102, 202, 302).
constexpr ColumnFlags kP1P2Total{false, true, true, false, false, true};
// The flag before the last is Neutral. In the cases that use it this box prints no value of its
// own and shows at most as a gap before the total: in the DPF case phase 1 fills cells 0 to 2,
// cells 3 to 5 stay empty and the total starts at 6.
constexpr ColumnFlags kP1P2NeutralTotal{false, true, true, false, true, true};
constexpr ColumnFlags kPhase1Only{false, true, false, false, false, false};

TEST(SheetRowsWithTotal, CellsByRow) {
  struct Case {
    const char* name;
    // Called in the loop after the library check, so no record is made when the test skips.
    std::function<OwnedRecord()> make;
    // Decides which of the three values print for some quantities: DPF gives all three on '5',
    // only the maximum on '3' and only the average on 'F'.
    char tipo;
    int32_t topol;
    ColumnFlags boxes;
    // The one page whose charts count as shown. A quantity that is gated by another page then
    // prints no values, which is what the cases with empty cells expect.
    ViewPanel shownPanel;
    // Channel numbers from 0 to 7 that are left out of the shown charts. With 0 hidden, phase 2
    // prints its 101, 201, 301 in cells 0 to 2 instead of 3 to 5.
    std::set<int> hiddenCharts;
    // The key starts with the page number and the value is a power of ten: 3 prints 102 VA as
    // 0.102 kVA, and 6 prints 2.5e6 Wh as 2.5 MWh. Without an entry the value prints unscaled, as
    // in the 1000000 Wh of the type '1' case.
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    const char* caption;
    // The index is three times the group plus 0 for the minimum, 1 for the average or 2 for the
    // maximum, so cell 10 is the average of the fourth group. The whole map is compared, so a cell
    // too many fails as well as a missing one.
    Cells cells;
  };
  const int pw = static_cast<int>(ViewPanel::Power);
  const Case cases[] = {
      // The topology table: two ticked phase boxes on Topol 2 step one group.
      {"VA Full IEEE, Topol 2",
       [] { return NewRecord(code::VAFullIEEE, 0x0B, kDay); },
       '5',
       2,
       kP1P2Total,
       ViewPanel::Power,
       {},
       {{{pw, 13, 7}, 3}},
       "VA Full IEEE",
       {{0, "100 VA"},
        {1, "200 VA"},
        {2, "300 VA"},
        {3, "101 VA"},
        {4, "201 VA"},
        {5, "301 VA"},
        {9, "0.102 kVA"},
        {10, "0.202 kVA"},
        {11, "0.302 kVA"}}},
      // The star-only step: nothing on Topol 2; the class's empty unit.
      {"Efficiency Factor IEEE, Topol 2",
       [] { return NewRecord(code::EffFactor_IEEE, 0x0B, kDay); },
       '5',
       2,
       kP1P2Total,
       ViewPanel::Power,
       {},
       {},
       "Efficiency Factor IEEE",
       {{0, "100 "},
        {1, "200 "},
        {2, "300 "},
        {3, "101 "},
        {4, "201 "},
        {5, "301 "},
        {6, "102 "},
        {7, "202 "},
        {8, "302 "}}},
      // The neutral-only step: the Neutral group on any topology.
      {"DPF, Topol 2 with Neutral, type '5' prints all three",
       [] { return NewRecord(code::PF_Pos, 0x09, kDay); },
       '5',
       2,
       kP1P2NeutralTotal,
       ViewPanel::Energy,
       {},
       {},
       "DPF",
       {{0, "100"}, {1, "200"}, {2, "300"}, {6, "101"}, {7, "201"}, {8, "301"}}},
      {"DPF on type '3': the maximum only",
       [] { return NewRecord(code::PF_Pos, 0x01, kDay); },
       '3',
       0,
       kPhase1Only,
       ViewPanel::Energy,
       {},
       {},
       "DPF",
       {{2, "300"}}},
      {"DPF on type 'F': the average only",
       [] { return NewRecord(code::PF_Pos, 0x01, kDay); },
       'F',
       0,
       kPhase1Only,
       ViewPanel::Energy,
       {},
       {},
       "DPF",
       {{1, "200"}}},
      {"DPF gated by the Energy page, not the Power page",
       [] { return NewRecord(code::PF_Pos, 0x01, kDay); },
       '5',
       0,
       kPhase1Only,
       ViewPanel::Power,
       {},
       {},
       "DPF",
       {}},
      {"PF IEEE no data on '4'",
       [] { return WithSlot0(code::PF_IEEE, 0x01, 99, 0, 0); },
       '4',
       0,
       kPhase1Only,
       ViewPanel::Power,
       {},
       {},
       "PF IEEE",
       {{0, "--"}, {1, "--"}, {2, "--"}}},
      {"DPF IEEE numbers on '5'",
       [] { return WithSlot0(code::DPF_IEEE, 0x01, 99, 0, 0); },
       '5',
       0,
       kPhase1Only,
       ViewPanel::Power,
       {},
       {},
       "DPF IEEE",
       {{0, "99"}, {1, "0"}, {2, "0"}}},
      {"Cos Phi IEEE has no no-data rule",
       [] { return WithSlot0(code::CosPhi_IEEE, 0x01, 99, 0, 0); },
       '4',
       0,
       kPhase1Only,
       ViewPanel::Power,
       {},
       {},
       "Cos Phi IEEE",
       {{0, "99"}, {1, "0"}, {2, "0"}}},
      {"Active energy on '5': the maximum, scaled",
       [] { return WithSlot0(code::EActiva, 0x01, 1e6f, 2e6f, 2.5e6f); },
       '5',
       0,
       kPhase1Only,
       ViewPanel::Energy,
       {},
       {{{static_cast<int>(ViewPanel::Energy), 0, 0}, 6}},
       "Active Energy",
       {{2, "2.5 MWh"}}},
      {"Reactive energy on 'F': the average",
       [] { return NewRecord(code::EReactiva, 0x01, kDay); },
       'F',
       0,
       kPhase1Only,
       ViewPanel::Energy,
       {},
       {},
       "Reactive Energy",
       {{1, "200 varh"}}},
      {"Active energy on '1': all three",
       [] { return WithSlot0(code::EActiva, 0x01, 1e6f, 2e6f, 2.5e6f); },
       '1',
       0,
       kPhase1Only,
       ViewPanel::Energy,
       {},
       {},
       "Active Energy",
       {{0, "1000000 Wh"}, {1, "2000000 Wh"}, {2, "2500000 Wh"}}},
      // A hidden chart: the next channel moves one group left.
      {"VA Full Classic, phase 1 chart hidden",
       [] { return NewRecord(code::VAFullClassic, 0x07, kDay); },
       '5',
       0,
       kP1P2Total,
       ViewPanel::Power,
       {0},
       {},
       "VA Full Classic",
       {{0, "101 VA"}, {1, "201 VA"}, {2, "301 VA"}}},
      // Topol 4: every ticked group is stepped over before the total.
      {"VA Full Classic, Topol 4",
       [] { return NewRecord(code::VAFullClassic, 0x0B, kDay); },
       '5',
       4,
       kP1P2NeutralTotal,
       ViewPanel::Power,
       {},
       {},
       "VA Full Classic",
       {{0, "100 VA"},
        {1, "200 VA"},
        {2, "300 VA"},
        {3, "101 VA"},
        {4, "201 VA"},
        {5, "301 VA"},
        {15, "102 VA"},
        {16, "202 VA"},
        {17, "302 VA"}}},
      // The Neutral step of the distortion power is for type 'F' only.
      {"Distortion Power on '5', Topol 0",
       [] { return NewRecord(code::DPotencia, 0x08, kDay); },
       '5',
       0,
       kP1P2NeutralTotal,
       ViewPanel::Power,
       {},
       {},
       "Distortion Power",
       {{0, "100 VA"}, {1, "200 VA"}, {2, "300 VA"}}},
      {"Distortion Power on 'F', Topol 0",
       [] { return NewRecord(code::DPotencia, 0x08, kDay); },
       'F',
       0,
       kP1P2NeutralTotal,
       ViewPanel::Power,
       {},
       {},
       "Distortion Power",
       {{3, "100 VA"}, {4, "200 VA"}, {5, "300 VA"}}},
      // Topol 2 and Neutral: the voltage tolerance steps over it, the relative
      // voltage change does not.
      {"V tol% steps the Neutral group on Topol 2",
       [] { return NewRecord(code::VoltTol, 0x08, kDay); },
       '5',
       2,
       kP1P2NeutralTotal,
       ViewPanel::VoltsAmps,
       {},
       {},
       "V tol%",
       {{3, "100 "}, {4, "200 "}, {5, "300 "}}},
      {"DVV does not on Topol 2",
       [] { return NewRecord(code::DVV, 0x08, kDay); },
       '5',
       2,
       kP1P2NeutralTotal,
       ViewPanel::Flicker,
       {},
       {},
       "\xE2\x88\x86V/V",
       {{0, "100 %"}, {1, "200 %"}, {2, "300 %"}}},
      {"DVV gated by the Flicker page",
       [] { return NewRecord(code::DVV, 0x01, kDay); },
       '5',
       0,
       kPhase1Only,
       ViewPanel::VoltsAmps,
       {},
       {},
       "\xE2\x88\x86V/V",
       {}},
  };
  for (const Case& c : cases) {
    FakeView v;
    // The skip returns from the test body, so without the library the first case ends the whole
    // test.
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.tipo = c.tipo;
    v.topol = c.topol;
    v.boxes = c.boxes;
    v.exponents = c.exponents;
    // Only the case's own page gets shown charts; every other page stays without any.
    for (int ch = 0; ch < 8; ++ch)
      if (c.hiddenCharts.count(ch) == 0) v.shown.insert({c.shownPanel, ch});
    v.Add(c.make());
    Page p;
    p.Print(v);
    EXPECT_EQ(ValueCells(p, c.caption, c.boxes), c.cells) << c.name;
    // At least two texts must stand in the row even when no value is expected, so an empty map
    // cannot pass just because the row was never printed.
    EXPECT_GE(RowTexts(p, c.caption).size(), 2u) << c.name;
  }
}

// The Total box unticked: no total cells and no step.
TEST(SheetRowsWithTotal, NoTotalBoxNoTotal) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  v.ShowAll();
  v.topol = 1;
  // Only the last flag differs from kP1P2Total.
  v.boxes = {false, true, true, false, false, false};
  // The mask holds four channels but only two have a ticked box, so the texts from slots 2 and 3
  // must not appear anywhere in the row.
  v.Add(code::VARFundIEEE, 0x0F, kDay);
  Page p;
  p.Print(v);
  EXPECT_EQ(ValueCells(p, "VAR IEEE", v.boxes),
            (Cells{{0, "100 var"}, {1, "200 var"}, {2, "300 var"}, {3, "101 var"}, {4, "201 var"}, {5, "301 var"}}));
}

}  // namespace
}  // namespace ks::sheetprint
