// The printed two-line rows (a voltage and a current line per record) over
// the fake view.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/reports/sheetprint/sheet_print.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

// A record of the code with the mask, its slot values set by `set`.
std::function<OwnedRecord()> Rec(uint8_t code, uint8_t mask, std::function<void(Medida&)> set = {}) {
  // Everything is captured by value, so the returned function can outlive this call and makes a
  // new record each time it runs. The test of set is needed because calling an empty std::function
  // throws.
  return [=] {
    auto r = NewRecord(code, mask, kDay);
    if (set) set(static_cast<Medida&>(*r));
    return r;
  };
}

// The slot is a position among the channels the mask holds, not a channel number: with mask 0x30,
// slot 0 is channel 4. All three values are set because one alone does not count as a missing
// measurement, as the DC case with just its minimum at -666 shows.
void NoMeasurementAt(Medida& m, size_t slot) { m.minValues[slot] = m.avgValues[slot] = m.maxValues[slot] = -666.0f; }

TEST(SheetRowsTwoLine, LinesByCountersAndCodeRules) {
  constexpr auto VA = ViewPanel::VoltsAmps;
  // The crest factor case captures this by reference, so it must live until the loop below has
  // made the records.
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::vector<std::function<OwnedRecord()>> records;
    char tipo;
    ColumnFlags boxes;
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    std::set<std::pair<ViewPanel, int>> shown;
    const char* caption;  // of the line looked at (the first record's)
    V cells;
  };
  // Channels 0 to 3 go on the voltage line and 4 to 7 on the current line, but both draw on one
  // run of slots. THD with mask 0x11 has channel 0 in slot 0 and channel 4 in slot 1, so its
  // current line starts at 101. Absent or hidden channels leave no gap, so mask 0x0A puts channel
  // 1 in columns 0 to 2 and channel 3 in 3 to 5. The half cycle current on type '1' is the
  // exception: channel 5 starts at column 9 and channel 6 at 15.
  const Case cases[] = {
      {"a voltage-only record still prints a current line, without cells",
       {Rec(code::Medida, 0x01), Rec(code::Medida, 0x10)},
       '5',
       {false, true, false, false, false, false},
       {},
       {},
       "Current",
       {}},
      {"the voltage line of the same record",
       {Rec(code::Medida, 0x01), Rec(code::Medida, 0x10)},
       '5',
       {false, true, false, false, false, false},
       {},
       {},
       "Voltage",
       {{0, "100 V"}, {1, "200 V"}, {2, "300 V"}}},
      {"-666 on channel 0 of type '3' ends the voltage line",
       {Rec(code::Medida, 0x0F, [](Medida& m) { NoMeasurementAt(m, 0); })},
       '3',
       {false, true, true, true, true, false},
       {},
       {},
       "Voltage",
       {}},
      {"-666 on channel 0 prints as a value on type '5'",
       {Rec(code::Medida, 0x03, [](Medida& m) { NoMeasurementAt(m, 0); })},
       '5',
       {false, true, true, false, false, false},
       {},
       {},
       "Voltage",
       {{0, "-666 V"}, {1, "-666 V"}, {2, "-666 V"}, {3, "101 V"}, {4, "201 V"}, {5, "301 V"}}},
      {"-666 on channel 4 ends the current line on any type",
       {Rec(code::Medida, 0x30, [](Medida& m) { NoMeasurementAt(m, 0); })},
       '5',
       {false, true, true, false, false, false},
       {},
       {},
       "Current",
       {}},
      {"DC: -666 in only one value of channel 0 prints",
       {Rec(code::MedidaDC, 0x03, [](Medida& m) { m.minValues[0] = -666.0f; })},
       '3',
       {false, true, true, false, false, false},
       {},
       {},
       "DC Voltage",
       {{0, "-666 V"}, {1, "200 V"}, {2, "300 V"}, {3, "101 V"}, {4, "201 V"}, {5, "301 V"}}},
      {"DC: -666 on channel 4 of type '3' ends the current line",
       {Rec(code::MedidaDC, 0x30, [](Medida& m) { NoMeasurementAt(m, 0); })},
       '3',
       {false, true, true, false, false, false},
       {},
       {},
       "DC Current",
       {}},
      {"1500 A at exponent 3",
       {Rec(code::Medida, 0x10, [](Medida& m) { m.minValues[0] = m.avgValues[0] = m.maxValues[0] = 1500.0f; })},
       '5',
       {false, true, false, false, false, false},
       {{{static_cast<int>(VA), 4, 4}, 3}},
       {},
       "Current",
       {{0, "1.5 kA"}, {1, "1.5 kA"}, {2, "1.5 kA"}}},
      {"half cycle: Neutral ticked prints channel 1 without Phase2",
       {Rec(code::MedidaHalfCycle, 0x0F)},
       '5',
       {false, true, false, false, true, false},
       {},
       {},
       "Half Cycle Voltage",
       {{0, "100 V"},
        {1, "200 V"},
        {2, "300 V"},
        {3, "101 V"},
        {4, "201 V"},
        {5, "301 V"},
        {6, "103 V"},
        {7, "203 V"},
        {8, "303 V"}}},
      {"half cycle current on type '1': gaps before channels 5 and 6, no channel 7",
       {Rec(code::MedidaHalfCycle, 0xF0)},
       '1',
       {false, true, true, true, true, false},
       {},
       {},
       "Half Cycle Current",
       {{0, "100 A"},
        {1, "200 A"},
        {2, "300 A"},
        {9, "101 A"},
        {10, "201 A"},
        {11, "301 A"},
        {15, "102 A"},
        {16, "202 A"},
        {17, "302 A"}}},
      {"crest factor NaN prints 0L, the cells end in the prefix",
       {Rec(code::MedidaCrestFactor, 0x01, [&](Medida& m) { m.avgValues[0] = nan; })},
       '5',
       {false, true, false, false, false, false},
       {},
       {},
       "V Crest Factor",
       {{0, "100 "}, {1, "0L"}, {2, "300 "}}},
      {"THD on type '1': the voltage line's average only",
       {Rec(code::THD, 0x11)},
       '1',
       {false, true, false, false, false, false},
       {},
       {},
       "THD V",
       {{1, "200 %"}}},
      {"THD on type '1': the current line prints all three",
       {Rec(code::THD, 0x11)},
       '1',
       {false, true, false, false, false, false},
       {},
       {},
       "THD A",
       {{0, "101 %"}, {1, "201 %"}, {2, "301 %"}}},
      {"THD_GF: a channel needs its Harmonics chart; the line named after its kind",
       {Rec(code::THD_GF, 0x03)},
       '5',
       {false, true, true, false, false, false},
       {},
       {{ViewPanel::Harmonics, 1}},
       "V THDGF",
       {{0, "101 %"}, {1, "201 %"}, {2, "301 %"}}},
      {"a partial mask: the overload mark of channel 3's slot on channel 3 only",
       {Rec(code::Medida, 0x0A, [](Medida& m) { m.statusWords[1] = kStatusOverload; })},
       '5',
       {false, true, true, true, true, false},
       {},
       {},
       "Voltage",
       {{0, "100 V"}, {1, "200 V"}, {2, "300 V"}, {3, "101 V (OL)"}, {4, "201 V (OL)"}, {5, "301 V (OL)"}}},
      {"fundamental voltage scaled by row 3",
       {Rec(code::MedidaFund, 0x01, [](Medida& m) { m.avgValues[0] = 12340.0f; })},
       '5',
       {false, true, false, false, false, false},
       {{{static_cast<int>(VA), 3, 0}, 3}},
       {},
       "Fundamental Voltage",
       {{0, "0.1 kV"}, {1, "12.34 kV"}, {2, "0.3 kV"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.tipo = c.tipo;
    v.boxes = c.boxes;
    v.exponents = c.exponents;
    v.shown = c.shown;
    // The order counts where a case has two records: the cells looked at are the first one's, and
    // the second, with channel 4, is there so that the view has current channels at all.
    for (const auto& make : c.records) v.Add(make());
    Page p;
    p.Print(v);
    // A line whose cells are expected to be empty must still exist with its caption, so this is
    // checked before the cells. A failure here ends the test, and the cases after it do not run.
    ASSERT_NE(p.Find(c.caption), nullptr) << c.name;
    EXPECT_EQ(ValueCells(p, c.caption, c.boxes), c.cells) << c.name;
  }
}

TEST(SheetRowsTwoLine, CurrentLineOneLineBelowAndNoCountersNoLine) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  // The first record has a voltage and a current channel, which gives the peak code both of its
  // lines for the second record as well. The fundamental code has just a record without channels,
  // so nothing makes its lines appear.
  v.Add(code::MedidaPeak, 0x11, kDay).Add(code::MedidaPeak, 0x00, kDay).Add(code::MedidaFund, 0x00, kDay);
  v.Add(code::RMSVoltPhN, 0x01, kDay);
  Page p;
  p.Print(v);
  // Collects the top of each text equal to the given one, in the order the canvas returns them, so
  // index 0 is the first record's line and index 1 the second's.
  const auto lines = [&](const std::string& text) {
    std::vector<int> ys;
    for (const auto* e : p.canvas.Texts())
      if (e->text == text) ys.push_back(e->rect.top);
    return ys;
  };
  const auto volts = lines("Peak Voltage"), amps = lines("Peak Current");
  ASSERT_EQ(volts.size(), 2u);  // the record without channels prints both lines too
  ASSERT_EQ(amps.size(), 2u);
  // Counted from the first voltage line, the four peak lines stand at 0, 40, 80 and 120, and the
  // Vrms row must follow at 160. A line printed for the fundamental record would push it further
  // down.
  EXPECT_EQ(amps[0], volts[0] + 40);
  EXPECT_EQ(volts[1], amps[0] + 40);
  // Neither counter of the fundamental set: no line, and the next row takes its place.
  EXPECT_TRUE(lines("Fundamental Voltage").empty());
  EXPECT_EQ(lines("Vrms ph-n"), std::vector<int>{amps[1] + 40});
}

// The page break comes after the whole record: its current line may fall
// below the break, never onto the next page.
TEST(SheetRowsTwoLine, BothLinesOnOnePage) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  // Two lines of 40 units for each of 120 records make 9600 units, about twice the 4761.6 at which
  // a page breaks, so at least one break is sure to fall among them.
  for (int k = 0; k < 120; ++k) v.Add(code::MedidaPeak, 0x11, kDay + k * kSecond);
  Page p;
  p.Print(v);
  ASSERT_GE(p.canvas.pages(), 2);
  for (int page = 1; page <= p.canvas.pages(); ++page) {
    int volts = 0, amps = 0, lastVolts = 0, lastAmps = 0;
    for (const auto* e : p.canvas.Texts(page)) {
      if (e->text == "Peak Voltage") ++volts, lastVolts = e->rect.top;
      if (e->text == "Peak Current") ++amps, lastAmps = e->rect.top;
    }
    // Equal counts on every page mean that no record was split, since a break between its two
    // lines would leave one voltage line too many on one page and one current line too many on the
    // next.
    EXPECT_EQ(volts, amps) << "page " << page;
    // Page 1 is known to be full because a second page exists, while the last page may end well
    // above the break.
    if (page == 1) {
      // The last voltage line already reaches the break; its current line follows it.
      EXPECT_GE(lastVolts + 40, 4761.6);
      EXPECT_EQ(lastAmps, lastVolts + 40);
    }
  }
}

}  // namespace
}  // namespace ks::sheetprint
