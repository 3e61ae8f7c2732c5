// The printed rows of one value in the Total group (unbalance and sequence
// quantities, voltage and current imbalance, IEEE unbalance power, input and
// output power) over the fake view.
#include <gtest/gtest.h>

#include <functional>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_rows_cells.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

OwnedRecord Single(uint8_t code, float mn, float av, float mx, uint32_t status = 0) {
  auto r = NewRecord(code, 0, kDay);
  auto* u = static_cast<UnbalanceVn*>(r.get());
  u->minValue = mn;
  u->avgValue = av;
  u->maxValue = mx;
  u->statusFlags = status;
  return r;
}

constexpr ColumnFlags kAllBoxes{true, true, true, true, true, true};
constexpr ColumnFlags kNoGroups{false, false, false, false, false, false};

TEST(SheetRowsTotalGroup, CellsByRow) {
  struct Case {
    const char* name;
    std::function<OwnedRecord()> make;
    char tipo;
    ColumnFlags boxes;
    std::set<std::pair<ViewPanel, int>> shown;
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    const char* caption;
    Cells cells;
  };
  const std::set<std::pair<ViewPanel, int>> anyChart{{ViewPanel::VoltsAmps, 7}};
  const Case cases[] = {
      {"Unbalance Az after four groups",
       [] { return Single(code::UnbalanceAz, 1, 2.5f, 3); },
       '5',
       kAllBoxes,
       anyChart,
       {},
       "Unbalance Az",
       {{12, "1%"}, {13, "2.5%"}, {14, "3%"}}},
      {"no groups: right after the duration",
       [] { return Single(code::UnbalanceVz, 1, 2, 3); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "Unbalance Vz",
       {{0, "1%"}, {1, "2%"}, {2, "3%"}}},
      {"the status flags on type '5'",
       [] { return Single(code::UnbalanceAn, 1, 2, 3, kStatusOverload); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "Unbalance An",
       {{0, "1% (OL)"}, {1, "2% (OL)"}, {2, "3% (OL)"}}},
      {"no flags on type '4'",
       [] { return Single(code::UnbalanceAn, 1, 2, 3, kStatusOverload); },
       '4',
       kNoGroups,
       anyChart,
       {},
       "Unbalance An",
       {{0, "1%"}, {1, "2%"}, {2, "3%"}}},
      {"Apos in A",
       [] { return Single(code::SequenceApos, 1, 2, 3); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "Unbalance Apos",
       {{0, "1A"}, {1, "2A"}, {2, "3A"}}},
      {"Aneg on a Power page chart",
       [] { return Single(code::SequenceAneg, 1, 2, 3); },
       '5',
       kNoGroups,
       {{ViewPanel::Power, 2}},
       {},
       "Unbalance Aneg",
       {{0, "1A"}, {1, "2A"}, {2, "3A"}}},
      {"voltage imbalance",
       [] { return Single(code::VoltImbal, 1.2f, 1.2f, 1.2f); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "V imb%",
       {{0, "1.2%"}, {1, "1.2%"}, {2, "1.2%"}}},
      {"current imbalance",
       [] { return Single(code::AmpImbal, 1.2f, 1.2f, 1.2f); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "A imb%",
       {{0, "1.2 A"}, {1, "1.2 A"}, {2, "1.2 A"}}},
      {"IEEE unbalance power, unscaled",
       [] { return Single(code::UnbPower_IEEE, 1500, 2500, 3500); },
       '5',
       kNoGroups,
       anyChart,
       {{{static_cast<int>(ViewPanel::Power), 1, 3}, 3}},
       "Unbalance Power IEEE",
       {{0, "1500VA"}, {1, "2500VA"}, {2, "3500VA"}}},
      {"W In, the total chart shown",
       [] {
         auto r = NewRecord(code::Win, 0x08, kDay);
         static_cast<Medida*>(r.get())->avgValues[0] = 12340.0f;
         return r;
       },
       '5',
       kAllBoxes,
       {{ViewPanel::Power, 3}},
       {{{static_cast<int>(ViewPanel::Power), 0, 3}, 3}},
       "W In",
       {{12, "0.1 kW"}, {13, "12.34 kW"}, {14, "0.3 kW"}}},
      {"W Out, the total chart hidden",
       [] { return NewRecord(code::Wout, 0x08, kDay); },
       '5',
       kAllBoxes,
       {{ViewPanel::Power, 0}, {ViewPanel::VoltsAmps, 3}},
       {},
       "W Out",
       {}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.tipo = c.tipo;
    v.boxes = c.boxes;
    v.shown = c.shown;
    v.exponents = c.exponents;
    v.Add(c.make());
    Page p;
    p.Print(v);
    EXPECT_EQ(ValueCells(p, c.caption, c.boxes), c.cells) << c.name;
    EXPECT_GE(RowTexts(p, c.caption).size(), 2u) << c.name;
  }
}

// These rows tested the chart flag of whatever channel an earlier row's loop
// had left (past the eight flags after a current row): now any shown chart of
// the Voltage and Current or the Power page prints them, and none prints none.
TEST(SheetRowsTotalGroup, ChartFlagOfTheChannelAnEarlierRowLeft) {
  for (bool anyShown : {false, true}) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    if (anyShown) v.shown.insert({ViewPanel::Power, 6});
    v.shown.insert({ViewPanel::Energy, 0});  // another page's chart decides nothing
    v.Add(code::RMSCurrent, 0xF0, kDay).Add(Single(code::UnbalanceAz, 1, 2, 3)).Add(Single(code::AmpImbal, 1, 2, 3));
    Page p;
    p.Print(v);
    EXPECT_EQ(RowTexts(p, "Unbalance Az").size(), anyShown ? 5u : 2u);
    EXPECT_EQ(RowTexts(p, "A imb%").size(), anyShown ? 5u : 2u);
  }
}

}  // namespace
}  // namespace ks::sheetprint
