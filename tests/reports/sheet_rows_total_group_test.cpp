// The printed rows of one value triple in the Total group's place: load
// unbalances, losses, costs, energy losses, unbalance, sequence and imbalance
// quantities, IEEE unbalance power, input and output power.
#include <gtest/gtest.h>

#include <functional>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

// Prints records whose row has one triple of minimum, average and maximum, and checks its caption,
// units, flags, place and the charts it depends on. The triple comes from one of two record
// layouts: element 0 of a Medida's arrays, or the single fields of an UnbalanceVn, which this
// helper and SingleWithoutChannels fill. Each case sets up a new view, adds its records, prints a
// Page and reads the row back by its caption. The helpers cast without a check, so a code must go
// with the layout it is cast to.
OwnedRecord Single(uint8_t code, float mn, float av, float mx, uint32_t status = 0) {
  auto r = NewRecord(code, 0x08, kDay);
  auto* u = static_cast<UnbalanceVn*>(r.get());
  u->minValue = mn, u->avgValue = av, u->maxValue = mx, u->statusFlags = status;
  return r;
}

const std::string kDegree = "\xC2\xB0";  // U+00B0, the angle rows' sign
const std::string kFlag = "\xC6\x92";    // the flagged mark (0x83) as UTF-8

TEST(SheetRowsTotalGroup, CaptionsValuesAndUnits) {
  // The cases are const and a record is handed over to the view, so a case holds a function that
  // makes the record, not the record itself. The currency stands last with a default, so that just
  // the case without a currency has to name it.
  struct Case {
    const char* name;
    std::function<OwnedRecord()> make;
    const char* caption;
    V cells;
    std::string currency = "EUR";
  };
  // The inner lambda copies code and mask, which it must, because it runs in the loop below, long
  // after the call to plain has returned. The record keeps the fake's own values, seen in the
  // cells as 100, 200 and 300 for element 0.
  auto plain = [](uint8_t code, uint8_t mask = 0x08) { return [=] { return NewRecord(code, mask, kDay); }; };
  auto flagged = [] {
    // Channels 1 and 2: element 0 is channel 1's, its status word the first.
    auto r = NewRecord(code::EnergyLossActive, 0x06, kDay);
    auto* m = static_cast<Medida*>(r.get());
    // The two slots get different flags so that the cells show which one was read: (U) comes from
    // slot 0, while (OL) would mean the row had taken channel 2's word.
    m->statusWords[0] = kStatusUnstable;
    m->statusWords[1] = kStatusOverload;
    return r;
  };
  // Zero is a measured value here and must print as "0 W" in each of the three columns, not be
  // left out like a missing one.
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
      {"angle in degrees", plain(code::ActLoadUnbalancePhase), "Active Load Unbalance Angle",
       V{{0, "100 " + kDegree}, {1, "200 " + kDegree}, {2, "300 " + kDegree}}},
      {"inductive takes the reactive unit", plain(code::InducLoadUnbalance), "Inductive Load Unbalance",
       V{{0, "100 var"}, {1, "200 var"}, {2, "300 var"}}},
      {"total load unbalance", plain(code::TotalLoadUnbalance), "Total Load Unbalance",
       V{{0, "100 VA"}, {1, "200 VA"}, {2, "300 VA"}}},
      {"total angle", plain(code::TotalLoadUnbalancePhase), "Total Load Unbalance Angle",
       V{{0, "100 " + kDegree}, {1, "200 " + kDegree}, {2, "300 " + kDegree}}},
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
       "Unbalance Azero", V{{0, "1.5 A (" + kFlag + ")"}, {1, "2 A (" + kFlag + ")"}, {2, "2.25 A (" + kFlag + ")"}}},
      {"voltage unbalance", [] { return Single(code::UnbalanceVn, 0.5f, 1.0f, 1.5f); }, "Unbalance Vn",
       V{{0, "0.5 %"}, {1, "1 %"}, {2, "1.5 %"}}},
      {"positive sequence", [] { return Single(code::SequenceVpos, 229.5f, 230.0f, 231.0f); }, "Unbalance Vpos",
       V{{0, "229.5 V"}, {1, "230 V"}, {2, "231 V"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    // With no Phase or Neutral group ticked the triple starts at column 0, which keeps the
    // expected cells the same for every case. One Voltage and Current chart is enough for the loss
    // and cost rows too.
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
  // The boxes run Duration, Phase1, Phase2, Phase3, Neutral, Total, and groups counts the ticked
  // ones among the middle four. Phase1 and Phase3 give 2, so the triple starts six columns in.
  // Total itself adds nothing, and the first case shows that the triple prints even with Total
  // unticked.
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
    // One record of each layout, a Medida and an UnbalanceVn, so that both ways of reading the
    // triple are held to the same start column.
    v.Add(code::LossActive, 0x08, kDay).Add(Single(code::SequenceVneg, 1, 2, 3));
    Page p;
    p.Print(v);
    const int cw = WidthOf(c.boxes);
    const int start = ValueStart(c.boxes, cw) + 3 * c.groups * cw;
    EXPECT_EQ(ValueCells(p, "Loss Active", start, cw), (V{{0, "100 W"}, {1, "200 W"}, {2, "300 W"}}));
    EXPECT_EQ(ValueCells(p, "Unbalance Vneg", start, cw), (V{{0, "1 V"}, {1, "2 V"}, {2, "3 V"}}));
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
    // Five texts are time, caption and the three values; two are time and caption alone.
    const size_t texts = c.prints ? 5u : 2u;
    EXPECT_EQ(RowTexts(p, "Unbalance Vn").size(), texts);
    EXPECT_EQ(RowTexts(p, "Actual cost active").size(), texts);
    // One row step is 40 units, and it must be the same in the cases that print no values.
    EXPECT_EQ(p.Find("Actual cost active")->rect.top - p.Find("Unbalance Vn")->rect.top, 40);
  }
}

// A record without elements (a count of 0 from the file) prints no value.
TEST(SheetRowsTotalGroup, RecordWithoutElementsPrintsNoValue) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  // With every chart shown, the empty arrays are the one thing left that can hold the values back.
  // The row must check the element count before it reads element 0.
  v.ShowAll();
  auto r = NewRecord(code::LossReactive, 0x08, kDay);
  static_cast<Medida*>(r.get())->SetArrayCounts(0);
  v.Add(std::move(r));
  Page p;
  p.Print(v);
  EXPECT_EQ(RowTexts(p, "Loss Reactive").size(), 2u);
}

// The mask is 0, unlike in Single, so these rows prove that the triple is read from the record's
// own fields without any channel being present.
OwnedRecord SingleWithoutChannels(uint8_t code, float mn, float av, float mx, uint32_t status = 0) {
  auto r = NewRecord(code, 0, kDay);
  auto* u = static_cast<UnbalanceVn*>(r.get());
  u->minValue = mn;
  u->avgValue = av;
  u->maxValue = mx;
  u->statusFlags = status;
  return r;
}

// With these boxes the triple falls on columns 12 to 14, after four groups of three; with
// kNoGroups it falls on 0 to 2.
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
  // Chart 7 belongs to no channel of the records below, which hold either none or channel 3. A row
  // that prints with it therefore goes by the page and not by a channel's own flag.
  const std::set<std::pair<ViewPanel, int>> anyChart{{ViewPanel::VoltsAmps, 7}};
  // Most cases need just any chart of the two pages, but W In and W Out go by the Power page's
  // chart 3: W Out stays empty although chart 0 of that page and chart 3 of the other are shown.
  // The exponent entry in the IEEE case is there to be ignored, as applying it would turn 1500 VA
  // into 1.5 kVA. W In does read its entry, so 12340 becomes 12.34 kW.
  const Case cases[] = {
      {"Unbalance Az after four groups",
       [] { return SingleWithoutChannels(code::UnbalanceAz, 1, 2.5f, 3); },
       '5',
       kAllBoxes,
       anyChart,
       {},
       "Unbalance Az",
       {{12, "1 %"}, {13, "2.5 %"}, {14, "3 %"}}},
      {"no groups: right after the duration",
       [] { return SingleWithoutChannels(code::UnbalanceVz, 1, 2, 3); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "Unbalance Vz",
       {{0, "1 %"}, {1, "2 %"}, {2, "3 %"}}},
      {"the status flags on type '5'",
       [] { return SingleWithoutChannels(code::UnbalanceAn, 1, 2, 3, kStatusOverload); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "Unbalance An",
       {{0, "1 % (OL)"}, {1, "2 % (OL)"}, {2, "3 % (OL)"}}},
      {"no flags on type '4'",
       [] { return SingleWithoutChannels(code::UnbalanceAn, 1, 2, 3, kStatusOverload); },
       '4',
       kNoGroups,
       anyChart,
       {},
       "Unbalance An",
       {{0, "1 %"}, {1, "2 %"}, {2, "3 %"}}},
      {"Apos in A",
       [] { return SingleWithoutChannels(code::SequenceApos, 1, 2, 3); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "Unbalance Apos",
       {{0, "1 A"}, {1, "2 A"}, {2, "3 A"}}},
      {"Aneg on a Power page chart",
       [] { return SingleWithoutChannels(code::SequenceAneg, 1, 2, 3); },
       '5',
       kNoGroups,
       {{ViewPanel::Power, 2}},
       {},
       "Unbalance Aneg",
       {{0, "1 A"}, {1, "2 A"}, {2, "3 A"}}},
      {"voltage imbalance",
       [] { return SingleWithoutChannels(code::VoltImbal, 1.2f, 1.2f, 1.2f); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "V imb%",
       {{0, "1.2 %"}, {1, "1.2 %"}, {2, "1.2 %"}}},
      {"current imbalance",
       [] { return SingleWithoutChannels(code::AmpImbal, 1.2f, 1.2f, 1.2f); },
       '5',
       kNoGroups,
       anyChart,
       {},
       "A imb%",
       {{0, "1.2 A"}, {1, "1.2 A"}, {2, "1.2 A"}}},
      {"IEEE unbalance power, unscaled",
       [] { return SingleWithoutChannels(code::UnbPower_IEEE, 1500, 2500, 3500); },
       '5',
       kNoGroups,
       anyChart,
       {{{static_cast<int>(ViewPanel::Power), 1, 3}, 3}},
       "Unbalance Power IEEE",
       {{0, "1500 VA"}, {1, "2500 VA"}, {2, "3500 VA"}}},
      {"W In, the total chart shown",
       [] {
         // Just the average is replaced. The minimum of 100 and maximum of 300 stay, and show that
         // one exponent scales the whole triple, down to 0.1 kW and 0.3 kW.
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
    // Time and caption must be there even when no cell is expected, as for W Out, so a hidden
    // chart may drop the values but not the line.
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
    // The current row has to come first: its mask 0xF0 takes the channel loop through 4 to 7
    // before the two triple rows print, and their result must not depend on where that loop ended.
    v.Add(code::RMSCurrent, 0xF0, kDay)
        .Add(SingleWithoutChannels(code::UnbalanceAz, 1, 2, 3))
        .Add(SingleWithoutChannels(code::AmpImbal, 1, 2, 3));
    Page p;
    p.Print(v);
    EXPECT_EQ(RowTexts(p, "Unbalance Az").size(), anyShown ? 5u : 2u);
    EXPECT_EQ(RowTexts(p, "A imb%").size(), anyShown ? 5u : 2u);
  }
}

}  // namespace
}  // namespace ks::sheetprint
