// The printed rows of the energies (the Energy page) and of the power
// factors (the Power page): phases, the total step, blank cells by instrument
// type and the no-data marker.
#include <gtest/gtest.h>

#include <functional>

#include "app/charts/kit/label_format.h"
#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;
using V = std::vector<std::pair<int, std::string>>;

constexpr int kEnergy = static_cast<int>(ViewPanel::Energy);

// Adds channels 0 to 7 of one panel to the charts shown. Earlier entries stay, so calls for two
// panels add up, as TotalStepByCode needs for its mix of energies and power factors.
void ShowPanel(FakeView& v, ViewPanel panel) {
  for (int ch = 0; ch < 8; ++ch) v.shown.insert({panel, ch});
}

// Fills slot 0 only, the slot of the mask's lowest channel: channel 0 for 0x01, channel 3 for
// 0x08. With more channels in the mask the higher slots would keep the values NewRecord gave them.
OwnedRecord Triple(uint8_t code, uint8_t mask, float mn, float av, float mx) {
  auto r = NewRecord(code, mask, kDay);
  auto* m = static_cast<Medida*>(r.get());
  m->minValues[0] = mn, m->avgValues[0] = av, m->maxValues[0] = mx;
  return r;
}

// Columns 0, 1 and 2 of the group are minimum, average and maximum. A value left blank for the
// instrument type keeps its column, so a lone average is still expected at 1 and a lone maximum at
// 2. The record carries NewRecord's 100, 200 and 300 in slot 0.
TEST(SheetRowsEnergyFactor, EnergyCellsByInstrumentType) {
  struct Case {
    const char* name;
    uint8_t code;
    char tipo;
    int32_t exponent;
    const char* caption;
    V cells;
  };
  const Case cases[] = {
      {"forward on '5'", code::EForward, '5', 0, "Wh Forward", V{{0, "100 Wh"}, {1, "200 Wh"}, {2, "300 Wh"}}},
      {"reverse on '4': the average alone", code::EReverse, '4', 0, "Wh Reverse", V{{1, "200 Wh"}}},
      {"forward on '3': the maximum alone", code::EForward, '3', 0, "Wh Forward", V{{2, "300 Wh"}}},
      {"forward on 'F': the average alone", code::EForward, 'F', 0, "Wh Forward", V{{1, "200 Wh"}}},
      {"apparent on '5': the maximum alone", code::EAparente, '5', 0, "Apparent Energy", V{{2, "300 VAh"}}},
      {"apparent on 'F': the average alone", code::EAparente, 'F', 0, "Apparent Energy", V{{1, "200 VAh"}}},
      {"apparent on '1'", code::EAparente, '1', 0, "Apparent Energy",
       V{{0, "100 VAh"}, {1, "200 VAh"}, {2, "300 VAh"}}},
      {"exponent 3 of row 0", code::EForward, '5', 3, "Wh Forward", V{{0, "0.1 kWh"}, {1, "0.2 kWh"}, {2, "0.3 kWh"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    ShowPanel(v, ViewPanel::Energy);
    v.tipo = c.tipo;
    // The key is panel, row and channel. An exponent of 3 divides by 1000 and puts k before the
    // unit: 100 Wh becomes 0.1 kWh.
    v.exponents = {{{kEnergy, 0, 0}, c.exponent}};
    v.Add(c.code, 0x01, kDay);
    Page p;
    p.Print(v);
    // Width and start must come from the same boxes the page was printed with, or the x positions
    // divide into wrong columns.
    const int cw = WidthOf(v.boxes);
    EXPECT_EQ(ValueCells(p, c.caption, ValueStart(v.boxes, cw), cw), c.cells) << c.name;
  }
}

// The status flags of a channel came from the status word at the channel's
// number instead of its slot: with channels 1 and 2 channel 2's are slot 1's.
TEST(SheetRowsEnergyFactor, EnergyFlagsAreTheChannelsSlots) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  ShowPanel(v, ViewPanel::Energy);
  v.boxes = {false, true, true, true, false, false};
  auto r = NewRecord(code::EForward, 0x06, kDay);
  auto* m = static_cast<Medida*>(r.get());
  // Slot 0 is channel 1 and slot 1 is channel 2. Read by channel number, channel 1 would get the
  // OL of word 1 and channel 2 the empty word 2, so the three words tell the two readings apart.
  m->statusWords[0] = kStatusUnstable;
  m->statusWords[1] = kStatusOverload;
  m->statusWords[2] = 0;
  v.Add(std::move(r));
  Page p;
  p.Print(v);
  const int cw = WidthOf(v.boxes);
  EXPECT_EQ(ValueCells(p, "Wh Forward", ValueStart(v.boxes, cw), cw), (V{{0, "100 Wh (U)"},
                                                                         {1, "200 Wh (U)"},
                                                                         {2, "300 Wh (U)"},
                                                                         {3, "101 Wh (OL)"},
                                                                         {4, "201 Wh (OL)"},
                                                                         {5, "301 Wh (OL)"}}));
}

// Where a total-only record's cells land with every box ticked: after all
// four groups (the row's all-skip topologies), after the phases and Neutral
// (its neutral condition) or right after the phase groups' empty places.
TEST(SheetRowsEnergyFactor, TotalStepByCode) {
  // The total's group starts at 0, 3 or 12 widths, and a blank minimum adds 1: forward energy on
  // '4' with topology 4 is expected at 12 + 1 = 13.
  struct Case {
    uint8_t code;
    char tipo;
    int topol;
    int column;
  };
  // column: of the first printed cell (on '4' and 'F' the apparent energy's
  // minimum stays blank, so its average is the first).
  const Case cases[] = {
      {code::EForward, '5', 2, 3},        {code::EForward, '4', 4, 13},       {code::EAparente, '4', 0, 1},
      {code::EAparente, 'F', 3, 4},       {code::EAparente, '1', 5, 12},      {code::FactorPotencia, '4', 0, 3},
      {code::FactorPotencia, '5', 2, 0},  {code::FactorPotencia, '5', 1, 12}, {code::DFactorPotencia, '5', 0, 0},
      {code::DFactorPotencia, 'F', 0, 3}, {code::CosenoPhi, '5', 5, 0},       {code::CosenoPhi, '5', 4, 12},
      {code::CosenoPhi, '5', 3, 3},       {code::CosenoPhi, '4', 3, 0},
  };
  const ColumnFlags all{true, true, true, true, true, true};
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    ShowPanel(v, ViewPanel::Energy);
    ShowPanel(v, ViewPanel::Power);
    v.boxes = all;
    v.tipo = c.tipo;
    v.topol = c.topol;
    v.Add(Triple(c.code, 0x08, 0.5f, 0.5f, 0.5f));
    Page p;
    p.Print(v);
    const int cw = WidthOf(all);
    // The row is the page's last line.
    std::vector<int> columns;
    const int start = ValueStart(all, cw);
    // The case has no caption, so the row is found by the top of the last text drawn. Texts left
    // of the start are dropped before the division, which rounds toward zero and would put one
    // lying less than a width to the left into column 0.
    for (const auto* e : p.LineAt(p.canvas.Texts().back()->rect.top))
      if (e->rect.left >= start) columns.push_back((e->rect.left - start) / cw);
    // Calling front() on an empty vector is undefined, so a row without value cells has to end the
    // test here.
    ASSERT_FALSE(columns.empty()) << int(c.code) << " " << c.tipo << c.topol;
    EXPECT_EQ(columns.front(), c.column) << int(c.code) << " " << c.tipo << " topology " << c.topol;
  }
}

// The no-data triple depends on the code: 99, 0, 0 for the power factor, but 99.01, 0.01, 0.01 for
// cos phi, where 99, 0, 0 prints as numbers. On '4' the marker turns the three cells into dashes;
// on '5' the power factor's 99, 0, 0 prints as it stands.
TEST(SheetRowsEnergyFactor, PowerFactorCaptionsAndNoData) {
  struct Case {
    const char* name;
    char tipo;
    bool comma;
    std::function<OwnedRecord()> make;
    const char* caption;
    V cells;
  };
  const V dashes{{0, "--"}, {1, "--"}, {2, "--"}};
  auto pf = [](uint8_t code, float mn, float av, float mx) { return [=] { return Triple(code, 0x01, mn, av, mx); }; };
  const Case cases[] = {
      {"PF no data on '4'", '4', false, pf(code::FactorPotencia, 99, 0, 0), "Power factor", dashes},
      {"PF 99.0004 counts as 99", '4', false, pf(code::FactorPotencia, 99.0004f, 0, 0), "Power factor", dashes},
      {"PF numbers on '5'", '5', false, pf(code::FactorPotencia, 99, 0, 0), "Power factor",
       V{{0, "99"}, {1, "0"}, {2, "0"}}},
      {"DPF other numbers", '4', false, pf(code::DFactorPotencia, 0.9f, 0.95f, 1), "DPF",
       V{{0, "0.9"}, {1, "0.95"}, {2, "1"}}},
      {"cos phi no data in hundredths", '4', false, pf(code::CosenoPhi, 99.01f, 0.01f, 0.01f), "Cos Phi", dashes},
      {"cos phi no data under a decimal comma", '4', true, pf(code::CosenoPhi, 99.01f, 0.01f, 0.01f), "Cos Phi",
       dashes},
      {"cos phi 99, 0, 0 is data", '4', false, pf(code::CosenoPhi, 99, 0, 0), "Cos Phi",
       V{{0, "99"}, {1, "0"}, {2, "0"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    ShowPanel(v, ViewPanel::Power);
    // The power factor row takes its caption from the view, so this text has to match the caption
    // in the table.
    v.pfCaption = "Power factor";
    v.tipo = c.tipo;
    charts::LabelLocale locale;
    if (c.comma) locale.DecimalSeparator = ',';
    charts::InstallLabelLocale(locale);
    v.Add(c.make());
    Page p;
    p.Print(v);
    // The installed locale outlives the case. No assertion stands between the install and this
    // reset, so a failing check cannot leave the decimal comma to later cases.
    charts::InstallLabelLocale({});
    const int cw = WidthOf(v.boxes);
    EXPECT_EQ(ValueCells(p, c.caption, ValueStart(v.boxes, cw), cw), c.cells) << c.name;
  }
}

// Each row asks its own page's chart flags: energies the Energy page's,
// power factors the Power page's.
TEST(SheetRowsEnergyFactor, ChartFlagsOfTheRowsPage) {
  for (ViewPanel panel : {ViewPanel::Energy, ViewPanel::Power}) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    ShowPanel(v, panel);
    v.Add(code::EForward, 0x01, kDay).Add(code::CosenoPhi, 0x01, kDay);
    Page p;
    p.Print(v);
    // Five texts are time, caption and three values; two are time and caption alone. Both rows are
    // printed in both passes, and only their cells depend on the page.
    EXPECT_EQ(RowTexts(p, "Wh Forward").size(), panel == ViewPanel::Energy ? 5u : 2u);
    EXPECT_EQ(RowTexts(p, "Cos Phi").size(), panel == ViewPanel::Power ? 5u : 2u);
  }
}

}  // namespace
}  // namespace ks::sheetprint
