// The printed rows of one value triple in the Total group's place: load
// unbalances, losses, costs, energy losses, unbalance and sequences.
#include <gtest/gtest.h>

#include <functional>

#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

OwnedRecord Single(uint8_t code, float mn, float av, float mx, uint32_t status = 0) {
  auto r = NewRecord(code, 0x08, kDay);
  auto* u = static_cast<UnbalanceVn*>(r.get());
  u->minValue = mn, u->avgValue = av, u->maxValue = mx, u->statusFlags = status;
  return r;
}

const std::string kOrdinal = "\xC2\xBA";  // U+00BA, the angle rows' sign
const std::string kFlag = "\xC6\x92";     // the flagged mark (0x83) as UTF-8

TEST(SheetRowsTotalGroup, CaptionsValuesAndUnits) {
  struct Case {
    const char* name;
    std::function<OwnedRecord()> make;
    const char* caption;
    V cells;
    std::string currency = "EUR";
  };
  auto plain = [](uint8_t code, uint8_t mask = 0x08) { return [=] { return NewRecord(code, mask, kDay); }; };
  auto flagged = [] {
    // Channels 1 and 2: element 0 is channel 1's, its status word the first.
    auto r = NewRecord(code::EnergyLossActive, 0x06, kDay);
    auto* m = static_cast<Medida*>(r.get());
    m->statusWords[0] = kStatusUnstable;
    m->statusWords[1] = kStatusOverload;
    return r;
  };
  auto zero = [] {
    auto r = NewRecord(code::LossTotal, 0x08, kDay);
    auto* m = static_cast<Medida*>(r.get());
    m->minValues[0] = m->avgValues[0] = m->maxValues[0] = 0.0f;
    return r;
  };
  const Case cases[] = {
      {"active load unbalance", plain(code::ActLoadUnbalance), "Active Load Unbalance",
       V{{0, "100 W"}, {1, "200 W"}, {2, "300 W"}}},
      {"three channels: the first held channel's triple", plain(code::ActLoadUnbalance, 0x07), "Active Load Unbalance",
       V{{0, "100 W"}, {1, "200 W"}, {2, "300 W"}}},
      {"angle in the ordinal sign", plain(code::ActLoadUnbalancePhase), "Active Load Unbalance Angle",
       V{{0, "100 " + kOrdinal}, {1, "200 " + kOrdinal}, {2, "300 " + kOrdinal}}},
      {"inductive takes the reactive unit", plain(code::InducLoadUnbalance), "Inductive Load Unbalance",
       V{{0, "100 var"}, {1, "200 var"}, {2, "300 var"}}},
      {"total load unbalance", plain(code::TotalLoadUnbalance), "Total Load Unbalance",
       V{{0, "100 VA"}, {1, "200 VA"}, {2, "300 VA"}}},
      {"total angle", plain(code::TotalLoadUnbalancePhase), "Total Load Unbalance Angle",
       V{{0, "100 " + kOrdinal}, {1, "200 " + kOrdinal}, {2, "300 " + kOrdinal}}},
      {"a zero loss", zero, "Loss Total", V{{0, "0 W"}, {1, "0 W"}, {2, "0 W"}}},
      {"actual costs are bare numbers", plain(code::ActualCostTotal), "Actual cost total",
       V{{0, "100"}, {1, "200"}, {2, "300"}}},
      {"energy loss with element 0's flags", flagged, "Energy Loss Active",
       V{{0, "100 Wh (U)"}, {1, "200 Wh (U)"}, {2, "300 Wh (U)"}}},
      {"energy loss total", plain(code::EnergyLossWhTotal), "Energy Loss Total",
       V{{0, "100 Wh"}, {1, "200 Wh"}, {2, "300 Wh"}}},
      {"accumulated cost", plain(code::CurrencyCostActive), "Accumulated Costs Active",
       V{{0, "100 EUR/h"}, {1, "200 EUR/h"}, {2, "300 EUR/h"}}},
      {"accumulated cost, no currency", plain(code::CurrencyCostNeutral), "Accumulated Costs Neutral",
       V{{0, "100 /h"}, {1, "200 /h"}, {2, "300 /h"}}, ""},
      {"accumulated cost total, element 0", plain(code::CurrencyCostTotal, 0x0F), "Accumulated Costs Total",
       V{{0, "100 EUR/h"}, {1, "200 EUR/h"}, {2, "300 EUR/h"}}},
      {"zero-sequence current", [] { return Single(code::SequenceAzero, 1.5f, 2.0f, 2.25f, kStatusFlagged); },
       "Unbalance Azero", V{{0, "1.5A (" + kFlag + ")"}, {1, "2A (" + kFlag + ")"}, {2, "2.25A (" + kFlag + ")"}}},
      {"voltage unbalance", [] { return Single(code::UnbalanceVn, 0.5f, 1.0f, 1.5f); }, "Unbalance Vn",
       V{{0, "0.5%"}, {1, "1%"}, {2, "1.5%"}}},
      {"positive sequence", [] { return Single(code::SequenceVpos, 229.5f, 230.0f, 231.0f); }, "Unbalance Vpos",
       V{{0, "229.5V"}, {1, "230V"}, {2, "231V"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = {false, false, false, false, false, true};
    v.shown.insert({ViewPanel::VoltsAmps, 0});
    v.currency = c.currency;
    v.Add(c.make());
    Page p;
    p.Print(v);
    const int cw = WidthOf(v.boxes);
    EXPECT_EQ(ValueCells(p, c.caption, ValueStart(v.boxes, cw), cw), c.cells) << c.name;
  }
}

// The cells stand in the Total group's place: after every ticked Phase and
// Neutral group, Duration or not.
TEST(SheetRowsTotalGroup, CellsAfterTheTickedGroups) {
  struct Case {
    ColumnFlags boxes;
    int groups;
  };
  const Case cases[] = {
      {{false, false, false, false, false, false}, 0},
      {{true, false, false, false, false, true}, 0},
      {{false, true, false, true, false, true}, 2},
      {{true, true, true, true, true, true}, 4},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = c.boxes;
    v.ShowAll();
    v.Add(code::LossActive, 0x08, kDay).Add(Single(code::SequenceVneg, 1, 2, 3));
    Page p;
    p.Print(v);
    const int cw = WidthOf(c.boxes);
    const int start = ValueStart(c.boxes, cw) + 3 * c.groups * cw;
    EXPECT_EQ(ValueCells(p, "Loss Active", start, cw), (V{{0, "100 W"}, {1, "200 W"}, {2, "300 W"}}));
    EXPECT_EQ(ValueCells(p, "Unbalance Vneg", start, cw), (V{{0, "1V"}, {1, "2V"}, {2, "3V"}}));
  }
}

// These rows decided on the chart flag of whichever channel an earlier row
// left; now any shown chart of the Voltage and Current or the Power page
// prints them, and without one the line holds time and caption and still
// moves down.
TEST(SheetRowsTotalGroup, ValuesOnAnyShownChartOfEitherPage) {
  struct Case {
    std::set<std::pair<ViewPanel, int>> shown;
    bool prints;
  };
  const Case cases[] = {
      {{}, false},
      {{{ViewPanel::Power, 5}}, true},
      {{{ViewPanel::VoltsAmps, 7}}, true},
      {{{ViewPanel::Energy, 0}, {ViewPanel::Flicker, 0}}, false},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.shown = c.shown;
    v.Add(Single(code::UnbalanceVn, 1, 2, 3)).Add(code::ActualCostActive, 0x08, kDay);
    Page p;
    p.Print(v);
    const size_t texts = c.prints ? 5u : 2u;
    EXPECT_EQ(RowTexts(p, "Unbalance Vn").size(), texts);
    EXPECT_EQ(RowTexts(p, "Actual cost active").size(), texts);
    EXPECT_EQ(p.Find("Actual cost active")->rect.top - p.Find("Unbalance Vn")->rect.top, 40);
  }
}

// A record without elements (a count of 0 from the file) prints no value.
TEST(SheetRowsTotalGroup, RecordWithoutElementsPrintsNoValue) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  v.ShowAll();
  auto r = NewRecord(code::LossReactive, 0x08, kDay);
  static_cast<Medida*>(r.get())->SetArrayCounts(0);
  v.Add(std::move(r));
  Page p;
  p.Print(v);
  EXPECT_EQ(RowTexts(p, "Loss Reactive").size(), 2u);
}

}  // namespace
}  // namespace ks::sheetprint
