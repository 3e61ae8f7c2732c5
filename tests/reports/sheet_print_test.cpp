// The printed Spreadsheet page over a fake view: the frame (widths, header
// lines, row loop, page break) and the rows of the codes 0..19.
#include "app/reports/sheetprint/sheet_print.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/reports/sheet_print_fake.h"

namespace ks::sheetprint {
namespace {

using namespace sheet_test;

TEST(SheetPrintFrame, ColumnWidthAndFontByTickedBoxes) {
  struct Case {
    ColumnFlags boxes;
    int width, font;
  };
  const Case cases[] = {
      {{false, true, false, false, false, false}, 467, 8}, {{true, true, true, true, false, false}, 467, 8},
      {{false, true, true, true, true, false}, 389, 7},    {{false, true, true, true, true, true}, 350, 6},
      {{true, true, true, true, true, true}, 334, 6},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = c.boxes;
    v.Add(code::RMSVoltPhN, 0x01, kDay);
    Page p;
    p.Print(v);
    const auto* date = p.Find("Date");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->rect.left, c.width / 2);
    EXPECT_EQ(date->fontSize, c.font);
    // The first header line at PageHeight / 8, the second 0.7 or 1 line below.
    const auto* head = p.Find("L1N (V) Min");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->rect.top, 620);
    const int lh = 40;  // the recording canvas's height at entry (size 10)
    EXPECT_EQ(date->rect.top, c.font == 6 ? 620 + 28 : 620 + lh);
    EXPECT_NE(p.Find("L1 (A) Min"), nullptr);
  }
}

TEST(SheetPrintFrame, RowLoopBoundsHiddenRowsAndEmptyRange) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  v.from = kDay;
  v.to = kDay + 10 * kSecond;
  v.hidden = {code::RMSVoltPhPh};
  v.Add(code::RMSVoltPhN, 0x01, kDay - kSecond)          // before the range
      .Add(code::RMSVoltPhN, 0x01, kDay)                 // at the start
      .Add(code::RMSVoltPhPh, 0x01, kDay + kDay)         // hidden, past the end: does not stop
      .Add(code::RMSVoltPhN, 0x01, kDay + 10 * kSecond)  // at the end
      .Add(code::RMSVoltPhN, 0x01, kDay + 11 * kSecond)  // ends the loop
      .Add(code::RMSVoltPhN, 0x01, kDay + 5 * kSecond);  // in range, never reached
  Page p;
  p.Print(v);
  int rows = 0;
  for (const auto* e : p.canvas.Texts())
    if (e->text == "Vrms ph-n") ++rows;
  EXPECT_EQ(rows, 2);

  FakeView none;
  none.from = kDay + 1.0;
  none.to = kDay + 2.0;
  none.Add(code::RMSVoltPhN, 0x01, kDay);
  Page q;
  q.Print(none);
  EXPECT_TRUE(q.canvas.entries().empty());
}

TEST(SheetPrintFrame, BreaksAtNinetySixPercentOfTheHeight) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  for (int k = 0; k < 200; ++k) v.Add(code::RMSVoltPhN, 0x01, kDay + k * kSecond);
  Page p;
  p.Print(v);
  ASSERT_GE(p.canvas.pages(), 2);
  int last = 0;
  for (const auto* e : p.canvas.Texts(1))
    if (e->text == "Vrms ph-n") last = std::max(last, e->rect.top);
  EXPECT_LT(last, 4761.6);
  EXPECT_GE(last + 40, 4761.6);
  // The next page starts with its own header.
  bool header = false;
  for (const auto* e : p.canvas.Texts(2)) header = header || e->text == "L1N (V) Min";
  EXPECT_TRUE(header);
}

TEST(SheetPrintRow, TimeTextRoundsMilliseconds) {
  const double t = kDay + (10 * 3600 + 20 * 60 + 30) * kSecond + 0.0072 * kSecond;
  const std::string text = SheetPrintTimeText(t);
  EXPECT_EQ(text.substr(text.size() - 14), "10:20:30 7msec") << text;
}

TEST(SheetPrintRow, PrintSheetRowColumns) {
  auto r = NewRecord(code::ActLoadUnbalance, 0x08, kDay + (10 * 3600 + 20 * 60 + 30) * kSecond + 0.007 * kSecond);
  struct Case {
    ColumnFlags flags;
    int width;
    bool shown;
    std::vector<int> xs;
  };
  const Case cases[] = {
      {{true, true, true, true, true, true}, 334, true, {167, 878, 5888, 6222, 6556}},
      {{false, false, false, false, false, false}, 467, true, {233, 1227, 1927, 2394, 2861}},
      {{true, true, true, true, true, true}, 334, false, {167, 878}},
  };
  for (const Case& c : cases) {
    RecordingCanvas canvas(7016, 4960);
    int x = c.width / 2, y = 700;
    PrintSheetRow(canvas, *r, x, y, c.flags, c.width, 40, c.shown, '5', "Loss");
    std::vector<int> xs;
    for (const auto* e : canvas.Texts()) xs.push_back(e->rect.left);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(y, 740);
    EXPECT_NE(canvas.Texts().front()->text.find("7msec"), std::string::npos);
    if (c.shown) {
      EXPECT_EQ(canvas.Texts()[2]->text, "100 W");
    }
  }
}

// Cells as (column widths after the first value column, text).
std::vector<std::pair<int, std::string>> Cells(const Page& p, const std::string& caption, int valueStart, int cw) {
  std::vector<std::pair<int, std::string>> out;
  for (auto& [x, text] : RowTexts(p, caption))
    if (x >= valueStart) out.emplace_back((x - valueStart) / cw, text);
  return out;
}

TEST(SheetPrintRow, PowerRowsTotalSkip) {
  using V = std::vector<std::pair<int, std::string>>;
  const int cw = 334;  // all boxes and Duration
  const int valueStart = 878 + 3 * cw;
  struct Case {
    int topol;
    uint8_t mask;
    V cells;
  };
  const Case cases[] = {
      // Topol 0, type '5': the Neutral group is stepped over before the total.
      {0,
       0x0F,
       {{0, "100 W"},
        {1, "200 W"},
        {2, "300 W"},
        {3, "101 W"},
        {4, "201 W"},
        {5, "301 W"},
        {6, "102 W"},
        {7, "202 W"},
        {8, "302 W"},
        {12, "103 W"},
        {13, "203 W"},
        {14, "303 W"}}},
      // Topol 1: a total-only record lands 12 widths after the duration column.
      {1, 0x08, {{12, "100 W"}, {13, "200 W"}, {14, "300 W"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.ShowAll();
    v.boxes = {true, true, true, true, true, true};
    v.topol = c.topol;
    v.Add(code::WFund, c.mask, kDay);
    Page p;
    p.Print(v);
    EXPECT_EQ(Cells(p, "W Fund", valueStart, cw), c.cells) << "topol " << c.topol;
  }
}

TEST(SheetPrintRow, TopologyTwoOneBoxTotalOneColumnOn) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  v.ShowAll();
  v.boxes = {false, true, false, false, false, true};
  v.topol = 2;
  v.Add(code::WFundIEEE, 0x09, kDay);
  Page p;
  p.Print(v);
  const int cw = 467;
  const int valueStart = StepColumns(StepColumns(cw / 2, kTimeColumnFactor, cw), 1.5, cw);
  using V = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(Cells(p, "W Fund IEEE", valueStart, cw),
            (V{{0, "100 W"}, {1, "200 W"}, {2, "300 W"}, {4, "101 W"}, {5, "201 W"}, {6, "301 W"}}));
}

TEST(SheetPrintRow, ValuesUnitsAndNoData) {
  using V = std::vector<std::pair<int, std::string>>;
  const int cw = 467;
  const int valueStart = StepColumns(StepColumns(cw / 2, kTimeColumnFactor, cw), 1.5, cw);
  auto pf = [](double mn, double av, double mx) {
    auto r = NewRecord(code::PF_Classic, 0x01, kDay);
    auto* m = static_cast<Medida*>(r.get());
    m->minValues[0] = static_cast<float>(mn);
    m->avgValues[0] = static_cast<float>(av);
    m->maxValues[0] = static_cast<float>(mx);
    return r;
  };
  struct Case {
    const char* name;
    char tipo;
    std::function<OwnedRecord()> make;
    std::map<std::tuple<int, int, int>, int32_t> exponents;
    const char* caption;
    V cells;
  };
  auto watts = [] {
    auto r = NewRecord(code::WFund, 0x01, kDay);
    auto* m = static_cast<Medida*>(r.get());
    m->minValues[0] = m->avgValues[0] = m->maxValues[0] = 12340.0f;
    return r;
  };
  const Case cases[] = {
      {"no data on '4'", '4', [&] { return pf(99, 0, 0); }, {}, "PF Classic", {{0, "--"}, {1, "--"}, {2, "--"}}},
      {"numbers on '5'", '5', [&] { return pf(99, 0, 0); }, {}, "PF Classic", {{0, "99"}, {1, "0"}, {2, "0"}}},
      {"kW",
       '5',
       watts,
       {{{static_cast<int>(ViewPanel::Power), 3, 0}, 3}},
       "W Fund",
       {{0, "12.34 kW"}, {1, "12.34 kW"}, {2, "12.34 kW"}}},
      {"one blank before %",
       '5',
       [] { return NewRecord(code::Overdeviation, 0x01, kDay); },
       {},
       "Overdeviation",
       {{0, "100 %"}, {1, "200 %"}, {2, "300 %"}}},
      {"current in the Phase1 columns",
       '5',
       [] { return NewRecord(code::RMSCurrent, 0x10, kDay); },
       {},
       "Arms",
       {{0, "100 A"}, {1, "200 A"}, {2, "300 A"}}},
  };
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.ShowAll();
    v.tipo = c.tipo;
    v.exponents = c.exponents;
    v.Add(c.make());
    Page p;
    p.Print(v);
    EXPECT_EQ(Cells(p, c.caption, valueStart, cw), c.cells) << c.name;
  }
}

TEST(SheetPrintRow, HiddenPowerChartPrintsNothing) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  v.Add(code::WFund, 0x01, kDay);
  Page p;
  p.Print(v);
  EXPECT_EQ(RowTexts(p, "W Fund").size(), 2u);  // time and caption
}

// The unbalance-power row printed on whichever channel an earlier row left;
// now any shown chart of either panel prints it.
TEST(SheetPrintRow, UnbalancePowerPrintsOnAnyShownChart) {
  for (bool anyShown : {false, true}) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    if (anyShown) v.shown.insert({ViewPanel::Power, 5});
    auto r = NewRecord(code::UnbalancePower, 0x08, kDay);
    auto* u = static_cast<UnbalanceVn*>(r.get());
    u->minValue = 1, u->avgValue = 2, u->maxValue = 3;
    v.Add(std::move(r));
    Page p;
    p.Print(v);
    EXPECT_EQ(RowTexts(p, "Unbalance Power").size(), anyShown ? 5u : 2u);
  }
}

TEST(SheetPrintRow, EventDurationTexts) {
  struct Case {
    double seconds;
    bool dip;
    const char* text;
  };
  const Case cases[] = {
      {2.05, true, "00:00:02.050"},
      {2.05, false, "00:00:02.050"},
      {3600 + 61, true, "01:01:01.000"},
      {25 * 3600 + 600, true, "25:10:00.000"},  // a day or more keeps its days as hours
  };
  for (const Case& c : cases) EXPECT_EQ(EventDurationText(c.seconds * kSecond, c.dip), c.text) << c.seconds;
}

TEST(SheetPrintRow, DipsSwellsAndInterruptionsByPhase) {
  auto dip = [](uint8_t code, uint8_t phase, float level) {
    return [=] {
      auto r = NewRecord(code, 0, kDay);
      auto* d = static_cast<Dip*>(r.get());
      d->phase = phase;
      d->level = level;
      d->duration = 2.05 * kSecond;
      return r;
    };
  };
  using V = std::vector<std::pair<int, std::string>>;
  struct Case {
    const char* name;
    std::function<OwnedRecord()> make;
    std::set<int> phases;
    const char* caption;
    V cells;  // (widths after the first value column, text)
  };
  const Case cases[] = {
      {"dip on phase 2 after two shown phases", dip(code::Dip, 2, 180.5f), {0, 1, 2}, "Dip", {{6, "180.5 V"}}},
      {"dip on phase 2, phase 1 not shown", dip(code::Dip, 2, 180.5f), {0, 2}, "Dip", {{3, "180.5 V"}}},
      {"swell in the Max column", dip(code::Swell, 0, 250.0f), {0}, "Swell", {{2, "250 V"}}},
      {"current dip", dip(code::Dip, 4, 2.0f), {4}, "Low Current", {{0, "2 A"}}},
  };
  const int cw = 7016 / 15;
  const int durationX = StepColumns(StepColumns(cw / 2, kTimeColumnFactor, cw), 1.5, cw);
  const int valueStart = StepColumns(durationX, 1.5, cw);
  for (const Case& c : cases) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    v.boxes = {true, true, true, false, false, false};
    v.phases = c.phases;
    v.Add(c.make());
    Page p;
    p.Print(v);
    EXPECT_EQ(Cells(p, c.caption, valueStart, cw), c.cells) << c.name;
    bool duration = false;
    for (auto& [x, text] : RowTexts(p, c.caption))
      duration = duration || (x == durationX && text.rfind("00:00:02.050", 0) == 0);
    EXPECT_TRUE(duration) << c.name;
  }
}

// A phase byte past the eight channels indexed the shown flags unchecked.
TEST(SheetPrintRow, EventPhaseAboveSevenPrintsNoLine) {
  FakeView v;
  if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
  auto r = NewRecord(code::Dip, 0, kDay);
  static_cast<Dip*>(r.get())->phase = 9;
  auto in = NewRecord(code::Interrupcion, 0, kDay);
  static_cast<Interrupcion*>(in.get())->phase = 200;
  v.Add(std::move(r)).Add(std::move(in)).Add(code::RMSVoltPhN, 0x01, kDay);
  Page p;
  p.Print(v);
  EXPECT_EQ(p.Find("Dip"), nullptr);
  EXPECT_EQ(p.Find("Interruption"), nullptr);
  ASSERT_NE(p.Find("Vrms ph-n"), nullptr);
}

TEST(SheetPrintRow, LossRowsCaptionUnitAndAnyChart) {
  for (bool anyShown : {false, true}) {
    FakeView v;
    if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
    if (anyShown) v.shown.insert({ViewPanel::VoltsAmps, 6});
    v.boxes = {false, true, true, true, true, true};
    v.Add(code::LossLoadActive, 0x08, kDay).Add(code::EnergyLossLoadEffective, 0x08, kDay);
    v.Add(code::EnergyLossTotal + 1, 0x01, kDay);  // above the table: nothing
    Page p;
    p.Print(v);
    const int cw = 7016 / 20;  // five value boxes, no Duration
    const int valueStart = StepColumns(StepColumns(cw / 2, kTimeColumnFactor, cw), 1.5, cw) + 12 * cw;
    using V = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(Cells(p, "Loss Load Active", valueStart, cw),
              anyShown ? (V{{0, "100 W"}, {1, "200 W"}, {2, "300 W"}}) : V{});
    EXPECT_EQ(Cells(p, "Energy Loss Load Effective", valueStart, cw),
              anyShown ? (V{{0, "100 Wh"}, {1, "200 Wh"}, {2, "300 Wh"}}) : V{});
    EXPECT_EQ(RowTexts(p, "Loss Load Active").size(), anyShown ? 5u : 2u);
  }
}

// The printed Spreadsheet wrote one quantity's number and unit in four forms:
// "100%" (THD W) beside "100 %" (THD W GF), "2.3  V" and "2.3 k V" (mains
// signalling), "0.1 k Wh" (energies). Every printed value cell of every listed
// kind, at the exponents 0 and 3, writes a number, one blank and its unit
// with its prefix ("2.3 kV"), as the Spreadsheet page does.
TEST(SheetPrintRow, RegressionNumbersAndUnitsWerePrintedInFourForms) {
  const std::regex numberThenMore(R"(^-?[0-9][0-9.,]* *[^ 0-9.,].*$)");
  const std::regex oneBlankThenUnit(R"(^-?[0-9][0-9.,]* (k|M|G)?[^ kMG][^ ]*( \(.*\))?$|^-?[0-9][0-9.,]* [kMG]$)");
  int cells = 0;
  for (int32_t exponent : {0, 3}) {
    for (int code = 0; code < 185; ++code) {
      if (KindOf(static_cast<uint8_t>(code)).sheetList == SheetList::Never) continue;
      FakeView v;
      if (!v.bound) GTEST_SKIP() << "KestrumDB not found";
      v.ShowAll();
      for (ViewPanel panel : {ViewPanel::VoltsAmps, ViewPanel::Power, ViewPanel::Energy, ViewPanel::EnergyLosses,
                              ViewPanel::MainsSignaling, ViewPanel::PowerHarmonics, ViewPanel::Harmonics})
        for (int row = 0; row < 24; ++row)
          for (int channel = 0; channel < 16; ++channel)
            v.exponents[{static_cast<int>(panel), row, channel}] = exponent;
      v.Add(static_cast<uint8_t>(code), 0x0F, kDay);
      Page p;
      p.Print(v);
      const int valueStart = ValueStart(v.boxes, WidthOf(v.boxes));
      for (const auto& e : p.canvas.entries()) {
        if (e.op != RecordingCanvas::Op::Text || e.rect.left < valueStart || e.text == "0L") continue;
        if (!std::regex_match(e.text, numberThenMore)) continue;
        ++cells;
        EXPECT_TRUE(std::regex_match(e.text, oneBlankThenUnit))
            << "code " << code << " at exponent " << exponent << ": \"" << e.text << "\"";
      }
    }
  }
  EXPECT_GT(cells, 100);
}

}  // namespace
}  // namespace ks::sheetprint
