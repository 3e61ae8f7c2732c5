// The Voltage and Current page's filler and refill, asserted on the chart
// kit's model of a small in-memory measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "app/charts/cursor_readout.h"
#include "app/charts/graficos_panel.h"
#include "app/charts/kit/decimate.h"
#include "app/charts/phase_colours.h"
#include "app/charts/volts_amps_page.h"
#include "app/charts/window_copies.h"
#include "app/model/record_bits.h"
#include "tests/charts/filler_view_fake.h"

namespace ks::charts {
namespace {

constexpr double kMs = 1.0 / 86400000.0;
constexpr double kStart = testing::kFakeWindowStart;
constexpr double kEnd = testing::kFakeWindowEnd;

// The Voltage and Current page's fake view, with the main window's channel
// boxes beside it.
class FakeVoltsAmpsView : public testing::FakeFillerView {
 public:
  FakeVoltsAmpsView() : FakeFillerView({.page = kPageVoltsAmps, .tipo = '5', .colours = 15, .appMode = kAppMonitor}) {}

  std::set<std::string> mainBoxes;
  int layouts = 0;
  int redrawGuards = 0;

  VoltsAmpsHost Host() {
    VoltsAmpsHost h;
    h.series.firstItemTime = kStart;
    h.series.lastItemTime = kStart + 0.5;
    h.series.storeTime = kStart;
    h.series.voltsAmps.events = true;
    h.mainBoxChecked = [this](std::string_view n) { return mainBoxes.count(std::string(n)) > 0; };
    h.setRedrawAllowed = [this](bool on) { redrawGuards += on ? 1 : -1; };
    h.retireBox = [this](std::string_view n) { disabled.insert(std::string(n)); };
    h.panelView = this;
    h.layoutPanel = [this](GraficosPanel&) { ++layouts; };
    return h;
  }
  void Fill(int channel, bool legend = true) {
    FillVoltsAmpsCharts(*this, Host(), &Chart(channel), channel, kStart, kEnd, legend);
  }
};

using testing::Titled;

TEST(FillVoltsAmpsCharts, RecordsAtTheWindowBoundsAreDrawnAndAMillisecondOutsideNot) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal1"};
  for (double t : {kStart - kMs, kStart, kEnd, kEnd + kMs}) v.AddMedida(code::RMSVoltPhN, t, 0x0F, 230.0f);
  v.Fill(0);
  EXPECT_TRUE(v.PageBoxChecked("RBNormalPeriod"));  // the default selection
  const ChartSeries* s = Titled(v.Chart(0), "Vrms ph-n Max");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Count(), 2);
  EXPECT_EQ(s->XValue(0), kStart);
  EXPECT_EQ(s->XValue(1), kEnd);
  EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, "L1N (V)");
  EXPECT_EQ(v.redrawGuards, 0);  // cleared and set again
}

// A card store kept after a lost stretch: the first record after the stretch
// was joined to the last one before it, so its value was drawn back over the
// whole stretch (236.4 V from 10:14:40 for a record of 10:46:40). Records
// more than one recording interval apart break every series of the row;
// records one interval apart, with the instrument's jitter, stay joined.
TEST(FillVoltsAmpsCharts, TheFirstRecordAfterALostStretchWasDrawnBackOverIt) {
  constexpr double kMinute = 1.0 / 1440.0;
  struct Case {
    const char* name;
    uint8_t code;
    const char* series;
  } cases[] = {{"phase voltages", code::RMSVoltPhN, "Vrms ph-n"}, {"generic records", code::Medida, "200ms Period"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal1"};
    v.captions["RBNormalPeriod"] = "200ms Period";
    for (int k = 0; k < 5; ++k) v.AddMedida(c.code, kStart + k * kMinute + (k % 2) * 20 * kMs, 0x0F, 230.0f);
    for (int k = 37; k < 40; ++k) v.AddMedida(c.code, kStart + k * kMinute, 0x0F, 236.4f);
    VoltsAmpsHost host = v.Host();
    host.series.recordingInterval = kMinute;
    v.checked = {"RBNormalPeriod"};
    FillVoltsAmpsCharts(v, host, &v.Chart(0), 0, kStart, kEnd, true);
    for (const char* part : {"Max", "Avg", "Min"}) {
      const ChartSeries* s = Titled(v.Chart(0), std::string(c.series) + " " + part);
      ASSERT_NE(s, nullptr) << part;
      ASSERT_EQ(s->NullIndices().size(), 1u) << part;
      const int n = s->NullIndices()[0];
      EXPECT_EQ(n, 5) << part;
      EXPECT_LT(s->XValue(n - 1), s->XValue(n)) << part;
      EXPECT_LT(s->XValue(n), s->XValue(n + 1)) << part;
      EXPECT_EQ(s->XValue(n + 1), kStart + 37 * kMinute) << part;
    }
  }
}

TEST(FillVoltsAmpsCharts, LeftAxisUnitFollowsTheSelectedRowsExponent) {
  struct Case {
    int exponent;
    int channel;
    const char* title;
  } cases[] = {{3, 0, "L1N (kV)"}, {3, 4, "L1 (kA)"}, {6, 1, "L2N (MV)"}, {9, 0, "L1N (V)"}, {9, 5, "L2 (A)"}};
  for (const Case& c : cases) {
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal1", "Canal5"};
    v.AddMedida(code::Medida, kStart, 0xFF, 1.0f);
    v.checked = {"RBNormalPeriod"};
    v.Panel().unitExponent[4][c.channel] = c.exponent;
    v.Fill(c.channel);
    EXPECT_EQ(v.Chart(c.channel).LeftAxis().Title.Caption, c.title) << c.exponent << " " << c.channel;
  }
}

TEST(FillVoltsAmpsCharts, InAndOutQuantitiesOnTheirChannels) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal1", "Canal2", "Canal3", "Canal5", "Canal6", "Canal7"};
  v.AddMedida(code::Vin, kStart, 0x01, 1.0f);
  v.AddMedida(code::Vout, kStart, 0x07, 2.0f);
  v.AddMedida(code::Ain, kStart, 0x10, 3.0f);
  v.AddMedida(code::Aout, kStart, 0x07, 4.0f);  // the output currents sit in channels 0-2
  v.Fill(0);                                    // only in/out records: all four ticked
  for (const char* b : {"CBVin", "CBVout", "CBAin", "CBAout"}) EXPECT_TRUE(v.PageBoxChecked(b)) << b;
  const std::set<int> vin = {0}, vout = {0, 1, 2}, ain = {4}, aout = {4, 5, 6};
  for (int k = 0; k < 8; ++k) {
    v.Fill(k);
    EXPECT_EQ(Titled(v.Chart(k), "V in Max") != nullptr, vin.count(k) > 0) << k;
    EXPECT_EQ(Titled(v.Chart(k), "V Out Max") != nullptr, vout.count(k) > 0) << k;
    EXPECT_EQ(Titled(v.Chart(k), "A in Max") != nullptr, ain.count(k) > 0) << k;
    EXPECT_EQ(Titled(v.Chart(k), "A Out Max") != nullptr, aout.count(k) > 0) << k;
  }
  EXPECT_EQ(Titled(v.Chart(5), "A Out Max")->YValue(0), 4.0);
}

TEST(FillVoltsAmpsCharts, LineToLineSeriesWhenOnlyALineBoxIsTicked) {
  struct Case {
    std::set<std::string> boxes;
    bool phase, line;
  } cases[] = {{{"Canal12"}, false, true}, {{"Canal12", "Canal1"}, true, false}};
  for (const Case& c : cases) {
    FakeVoltsAmpsView v;
    v.mainBoxes = c.boxes;
    v.AddMedida(code::RMSVoltPhN, kStart, 0x0F, 230.0f);
    v.AddMedida(code::RMSVoltPhPh, kStart, 0x07, 400.0f);
    v.checked = {"RBNormalPeriod"};
    v.Fill(0);
    EXPECT_EQ(Titled(v.Chart(0), "Vrms ph-n Max") != nullptr, c.phase);
    EXPECT_EQ(Titled(v.Chart(0), "Vrms ph-ph Max") != nullptr, c.line);
    EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, c.phase ? "L1N (V)" : "L12 (V)");
  }
}

TEST(FillVoltsAmpsCharts, GenericRmsOnACurrentChartTakesItsPhasesColour) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal5"};
  v.captions["RBNormalPeriod"] = "200ms Period";
  v.AddMedida(code::Medida, kStart, 0x10, 5.0f);
  v.checked = {"RBNormalPeriod"};
  v.Fill(4);
  const ChartSeries* s = Titled(v.Chart(4), "200ms Period Max");
  ASSERT_NE(s, nullptr);
  // Chart 4 is L1's current: Max dashed and Min dotted in L1's colour.
  EXPECT_EQ(s->SeriesColor, PhaseColour(Phase::L1));
  EXPECT_EQ(s->Pen.Style, psDash);
  EXPECT_EQ(Titled(v.Chart(4), "200ms Period Min")->SeriesColor, PhaseColour(Phase::L1));
  EXPECT_EQ(Titled(v.Chart(4), "200ms Period Min")->Pen.Style, psDot);
}

TEST(FillVoltsAmpsCharts, RightAxisTitleOfToleranceAndModulation) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal1"};
  v.AddMedida(code::RMSVoltPhN, kStart, 0x0F, 230.0f);
  v.AddMedida(code::VoltTol, kStart, 0x0F, 1.0f);
  v.AddMedida(code::VoltMod, kStart, 0x0F, 2.0f);
  v.checked = {"RBNormalPeriod", "CBVoltTol", "CBVoltMod"};
  v.Fill(0);
  EXPECT_EQ(v.Chart(0).RightAxis().Title.Caption, "V tol%, V mod (V)");
  EXPECT_TRUE(v.Chart(0).RightAxis().Labels);
  EXPECT_EQ(Titled(v.Chart(0), "V tol% Avg")->VertAxis, aRightAxis);
}

TEST(FillVoltsAmpsCharts, NeutralChartKeepsItsContentUnderDeviation) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal1"};
  v.AddMedida(code::Underdeviation, kStart, 0x07, 1.0f);
  v.checked = {"RBUnderdeviation"};
  v.Chart(3).AddNew<TFastLineSeries>()->Title = "before";
  v.Chart(3).LeftAxis().Title.Caption = "kept";
  v.Fill(3);
  ASSERT_EQ(v.Chart(3).SeriesCount(), 1);
  EXPECT_EQ(v.Chart(3).Series(0)->Title, "before");
  EXPECT_EQ(v.Chart(3).LeftAxis().Title.Caption, "kept");
  v.Fill(0);
  EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, "L1N (%)");
}

// A downloaded store's NG chart ran from 0 V to 250 V for a rapid change's
// mark at the nominal voltage, its trace of about 1.5 V on the axis line. An
// event's mark sets no scale: the trace fills the axis, and the mark stands
// in the plot at the end of the axis it lies beyond.
TEST(FillVoltsAmpsCharts, RegressionAnEventMarkStretchedTheAxisOfItsChannelsTrace) {
  struct Case {
    const char* event;
    int channel;
    float low, high;  // the trace
    uint8_t code;
    float level;  // the event's (a rapid change's mark stands at the nominal voltage)
  } cases[] = {
      {"rapid change on NG", 3, 1.4f, 1.6f, code::VRT, 0.0f},
      {"dip on L1N", 0, 229.0f, 231.0f, code::Dip, 179.0f},
      {"swell on L1N", 0, 229.0f, 231.0f, code::Swell, 260.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal1", "Canal4"};
    const uint8_t channelBit = static_cast<uint8_t>(1u << c.channel);
    v.AddMedida(code::RMSVoltPhN, kStart, channelBit, c.low);
    v.AddMedida(code::RMSVoltPhN, kStart + 0.2, channelBit, c.high);
    if (c.code == code::VRT) {
      VRT r;
      r.timeStamp = kStart + 0.1;
      r.mask = channelBit;
      r.phase = static_cast<uint8_t>(c.channel);
      r.level = 6.5f;
      v.Add(r);
    } else {
      v.AddDipOrSwell(c.code, kStart + 0.1, static_cast<uint8_t>(c.channel), c.level);
    }
    v.Fill(c.channel);
    const TChart& chart = v.Chart(c.channel);
    const TChartAxis& axis = chart.LeftAxis();
    EXPECT_GT((c.high - c.low) / (axis.Max() - axis.Min()), 1.0 / 3) << axis.Min() << " to " << axis.Max();
    int marks = 0;
    for (int i = 0; i < chart.SeriesCount(); ++i) {
      const ChartSeries& s = *chart.Series(i);
      if (!s.PinnedToAxis) continue;
      for (int k = 0; k < s.Count(); ++k, ++marks) {
        EXPECT_GE(s.PlacedYValue(k), std::min(axis.Min(), axis.Max())) << s.Title;
        EXPECT_LE(s.PlacedYValue(k), std::max(axis.Min(), axis.Max())) << s.Title;
      }
    }
    EXPECT_EQ(marks, 1);
  }
}

TEST(FillVoltsAmpsCharts, OnlyCrestFactorRecordsTickNothingByDefault) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal1"};
  v.AddMedida(code::MedidaCrestFactor, kStart, 0x0F, 1.4f);
  v.Fill(0);
  EXPECT_TRUE(v.checked.empty());
  // Controls of kinds without records are retired; the crest factor stays.
  EXPECT_TRUE(v.disabled.count("RBNormalPeriod"));
  EXPECT_FALSE(v.disabled.count("CBCrestFactor"));
  v.checked = {"CBCrestFactor"};
  v.Fill(0);
  EXPECT_NE(Titled(v.Chart(0), "Crest Factor Max"), nullptr);
  EXPECT_EQ(v.Chart(0).RightAxis().Title.Caption, "L1N Crest Factor (-)");
  EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, "L1N (V)");  // the RMS row
}

// The fundamental and the in/out quantities were titled with their row's unit
// prefix but drawn unscaled; the direct currents were divided by one entry and
// titled from another; dip marks were divided by row 0 whatever the axis showed.
TEST(FillVoltsAmpsCharts, UnitPrefixAndDivisorAgreeAtExponentThree) {
  {
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal1"};
    v.AddMedida(code::MedidaFund, kStart, 0x0F, 2300.0f);
    v.checked = {"RBFundamental"};
    v.Panel().unitExponent[3][0] = 3;
    v.Fill(0);
    EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, "L1N (kV)");
    EXPECT_FLOAT_EQ(Titled(v.Chart(0), "Fundamental Max")->YValue(0), 2.3f);
  }
  {
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal1"};
    v.AddMedida(code::Vin, kStart, 0x01, 2300.0f);
    v.checked = {"CBVin"};
    v.Panel().unitExponent[0][0] = 3;
    v.Fill(0);
    EXPECT_EQ(v.Chart(0).LeftAxis().Title.Caption, "L1N (kV)");
    EXPECT_FLOAT_EQ(Titled(v.Chart(0), "V in Max")->YValue(0), 2.3f);
  }
  {
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal6"};
    v.AddMedida(code::AmpsDC, kStart, 0x0F, 5000.0f);
    v.checked = {"RB_Vdc_Adc"};
    v.Panel().unitExponent[6][1] = 3;  // the entry of the records' channel
    v.Fill(5);
    EXPECT_EQ(v.Chart(5).LeftAxis().Title.Caption, "L2 (kA)");
    EXPECT_FLOAT_EQ(Titled(v.Chart(5), "Adc Max")->YValue(0), 5.0f);
  }
  {
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal1"};
    v.AddMedida(code::RMSVoltPhN, kStart, 0x0F, 230000.0f);
    Dip d;
    d.type = code::Dip;
    d.timeStamp = kStart + 0.1;
    d.mask = 0x01;
    d.phase = 0;
    d.level = 150000.0f;
    v.Add(d);
    v.checked = {"RBNormalPeriod"};
    v.Panel().unitExponent[4][0] = 3;
    v.Fill(0);
    EXPECT_FLOAT_EQ(Titled(v.Chart(0), "Vrms ph-n Max")->YValue(0), 230.0f);
    const ChartSeries* dips = Titled(v.Chart(0), "Dip");
    ASSERT_NE(dips, nullptr);
    ASSERT_EQ(dips->Count(), 1);
    EXPECT_FLOAT_EQ(dips->YValue(0), 150.0f);
  }
}

TEST(RedrawVoltsAmpsPage, TopmostShownChartGetsTheLegendAndLineBoxesHideTheNeutral) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal12"};
  v.AddMedida(code::RMSVoltPhPh, kStart, 0x07, 400.0f);
  v.checked = {"RBNormalPeriod"};
  for (int k = 0; k < 8; ++k) v.Panel().shown[k] = k == 1 || k == 3;
  RedrawVoltsAmpsPage(v, v.Host());
  EXPECT_FALSE(v.Panel().shown[3]);
  EXPECT_EQ(v.Chart(1).Legend.Font.Color, clBlack);
  EXPECT_EQ(v.Chart(3).Legend.Font.Color, clWhite);  // refilled without the legend
  EXPECT_EQ(v.Chart(3).LeftAxis().Title.Caption, "N (V)");
  EXPECT_NE(Titled(v.Chart(1), "Vrms ph-ph Max"), nullptr);
  EXPECT_EQ(v.Chart(0).SeriesCount(), 0);  // not shown, not filled
  EXPECT_EQ(v.layouts, 1);
}

// More records than a page can show: the series are thinned, and the cursor
// read-out takes each one's value at the cursor from the cache's records, as
// the window copy of the record at that time holds it (scaled to kV here).
TEST(FillVoltsAmpsCharts, ThinnedSeriesReadTheirValuesAtTheCursorFromTheCache) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal1"};
  constexpr int kRecords = 100000;
  const double step = (kEnd - kStart) / kRecords;
  auto valueOf = [](int i) { return 230000.0f + static_cast<float>((i * 7919) % 1013); };
  for (int i = 0; i < kRecords; ++i) {
    Medida m;
    m.type = code::RMSVoltPhN;
    m.timeStamp = kStart + i * step;
    m.SetChannels(0x0F, 4);
    for (int slot = 0; slot < 4; ++slot) {
      m.minValues[slot] = valueOf(i) - 500.0f;
      m.avgValues[slot] = valueOf(i);
      m.maxValues[slot] = valueOf(i) + 500.0f;
    }
    v.Add(m);
  }
  v.checked = {"RBNormalPeriod"};
  v.Panel().unitExponent[4][0] = 3;
  v.Fill(0);
  TChart& chart = v.Chart(0);
  int min = -1, avg = -1, max = -1;
  for (int k = 0; k < chart.SeriesCount(); ++k) {
    if (chart.Series(k)->Title == "Vrms ph-n Min") min = k;
    if (chart.Series(k)->Title == "Vrms ph-n Avg") avg = k;
    if (chart.Series(k)->Title == "Vrms ph-n Max") max = k;
  }
  ASSERT_GE(std::min({min, avg, max}), 0);
  ASSERT_TRUE(chart.Series(max)->Thinned());
  ASSERT_LT(chart.Series(max)->Count(), kRecords / 2);
  // The cursor snaps to points of the maximum series.
  PanelState().CurrentChart = &chart;
  PanelState().ReferenceSeriesIndex = max;
  const ChartSeries& ref = *chart.Series(max);
  for (int point : {0, 1, 2, ref.Count() / 3, ref.Count() / 2, ref.Count() - 1}) {
    const double x = ref.XValue(point);
    const int i = static_cast<int>(std::lround((x - kStart) / step));
    ASSERT_EQ(kStart + i * step, x);
    EXPECT_FLOAT_EQ(ReadSeriesValue(&chart, max, point), (valueOf(i) + 500.0f) / 1000.0f) << point;
    EXPECT_FLOAT_EQ(ReadSeriesValue(&chart, avg, point), valueOf(i) / 1000.0f) << point;
    EXPECT_FLOAT_EQ(ReadSeriesValue(&chart, min, point), (valueOf(i) - 500.0f) / 1000.0f) << point;
  }
  EXPECT_TRUE(std::isnan(ReadSeriesValue(&chart, min, -1)));
  PanelState().CurrentChart = nullptr;
  PanelState().ReferenceSeriesIndex = -1;
}

// The page thins its large series for the columns its charts draw them in:
// each thinned line decimates there exactly as its full points do, which it
// reads again from the cache as the fill made them (gaps for the NaNs of the
// generic records); a chart laid out at another width draws from those full
// points until it is thinned anew, and the page's redraw thins for the
// widths its layout gives.
TEST(FillVoltsAmpsCharts, ThinnedSeriesDrawExactlyInTheColumnsOfTheirChart) {
  FakeVoltsAmpsView v;
  v.mainBoxes = {"Canal1", "Canal2"};
  constexpr int kRecords = 90000;
  const double step = (kEnd - kStart) / kRecords;
  for (int i = 0; i < kRecords; ++i) {
    Medida m;
    m.type = code::Medida;
    m.timeStamp = kStart + i * step;
    m.SetChannels(0x0F, 4);
    for (int slot = 0; slot < 4; ++slot) {
      const float value = i % 997 == 5 ? std::nanf("") : 230.0f + static_cast<float>((i * 7919 + slot) % 1013) / 10;
      m.minValues[slot] = value - 1.0f;
      m.avgValues[slot] = value;
      m.maxValues[slot] = value + 1.0f;
    }
    v.Add(m);
  }
  v.checked = {"RBNormalPeriod"};
  auto fullOf = [](const ChartSeries& s) {
    auto full = std::make_unique<TFastLineSeries>();
    EXPECT_TRUE(s.FullPoints && s.FullPoints(*full));
    return full;
  };
  auto decimated = [](const ChartSeries& s, const ColumnMapping& m) {
    DecimatedLine out;
    DecimateLine(s.XValues().data(), s.YValues().data(), static_cast<size_t>(s.Count()), s.NullIndices().data(),
                 s.NullIndices().size(), s.XSorted(), m, out);
    return out;
  };
  auto same = [](const DecimatedLine& a, const DecimatedLine& b) {
    return a.runStarts == b.runStarts && a.px == b.px && a.y == b.y;
  };
  TChart& chart = v.Chart(0);
  chart.SetBounds(0, 0, 1234, 300);
  v.Fill(0);
  int thinned = 0;
  for (int k = 0; k < chart.SeriesCount(); ++k) {
    const ChartSeries& s = *chart.Series(k);
    if (!s.Thinned()) continue;
    ++thinned;
    ColumnMapping m;
    ASSERT_TRUE(LineColumns(s, m));
    EXPECT_TRUE(s.DrawsExactlyIn(m)) << s.Title;
    const auto full = fullOf(s);
    ASSERT_EQ(full->Count(), kRecords) << s.Title;
    EXPECT_EQ(full->NullIndices().size(), static_cast<size_t>((kRecords + 991) / 997)) << s.Title;
    EXPECT_TRUE(same(decimated(s, m), decimated(*full, m))) << s.Title;
  }
  EXPECT_EQ(thinned, 3);
  // Laid out narrower: drawn from the full points, then thinned anew.
  chart.SetBounds(0, 0, 777, 300);
  for (int k = 0; k < chart.SeriesCount(); ++k) {
    const ChartSeries& s = *chart.Series(k);
    ColumnMapping m;
    if (!s.Thinned() || !LineColumns(s, m)) continue;
    EXPECT_FALSE(s.DrawsExactlyIn(m));
    EXPECT_TRUE(same(decimated(s.PointsToDraw(m), m), decimated(*fullOf(s), m))) << s.Title;
  }
  ThinToLayout(chart);
  for (int k = 0; k < chart.SeriesCount(); ++k) {
    ColumnMapping m;
    ASSERT_TRUE(LineColumns(*chart.Series(k), m));
    EXPECT_TRUE(chart.Series(k)->DrawsExactlyIn(m)) << chart.Series(k)->Title;
  }
  // The page's redraw, its layout giving the charts their width afterwards.
  for (int k = 0; k < 8; ++k) v.Panel().shown[k] = k <= 1;
  VoltsAmpsHost host = v.Host();
  host.layoutPanel = [&v](GraficosPanel& panel) {
    ++v.layouts;
    for (int k = 0; k <= 1; ++k) panel.charts[k]->SetBounds(0, 300 * k, 1500, 300);
  };
  RedrawVoltsAmpsPage(v, host);
  thinned = 0;
  for (int c = 0; c <= 1; ++c)
    for (int k = 0; k < v.Chart(c).SeriesCount(); ++k) {
      const ChartSeries& s = *v.Chart(c).Series(k);
      ColumnMapping m;
      ASSERT_TRUE(LineColumns(s, m));
      EXPECT_EQ(m.right - m.left, v.Chart(c).ChartRect().Width());
      EXPECT_TRUE(s.DrawsExactlyIn(m)) << c << " " << s.Title;
      thinned += s.Thinned() ? 1 : 0;
    }
  EXPECT_EQ(thinned, 6);
}

// The page's redraw adds the points of all its charts in one walk per code
// (the codes side by side on threads) after every chart's rows are set up.
// Each chart must come out as its own fill draws it: the same series, the
// same points bit for bit (gaps and NaNs included), the same event marks and
// axes, for voltage and current charts of different exponents and a window
// that leaves records out at both ends.
TEST(RedrawVoltsAmpsPage, EveryChartAsItsOwnFillDrawsIt) {
  constexpr int kRecords = 6000;
  const double step = (kEnd - kStart) / (kRecords - 200);
  auto build = [&](FakeVoltsAmpsView& v) {
    v.mainBoxes = {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"};
    for (int i = 0; i < kRecords; ++i) {
      const double t = kStart + (i - 100) * step;
      for (const auto& [code, mask] : {std::pair{code::RMSVoltPhN, uint8_t{0x0F}}, {code::RMSCurrent, uint8_t{0xF0}}}) {
        Medida m;
        m.type = code;
        m.timeStamp = t;
        m.SetChannels(mask, MaskBitCount(mask));
        for (int slot = 0; slot < MaskBitCount(mask); ++slot) {
          const float value =
              i % 613 == 5 ? std::nanf("") : 230.0f + static_cast<float>((i * 7 + slot * 13) % 101) / 7.0f;
          m.minValues[slot] = value - 1.5f;
          m.avgValues[slot] = value;
          m.maxValues[slot] = value + 2.25f;
        }
        v.Add(m);
      }
      if (i % 9000 == 4500) v.AddDipOrSwell(code::Dip, t, static_cast<uint8_t>(i % 3), 180.0f);
    }
    v.checked = {"RBNormalPeriod"};
    for (int k = 0; k < 8; ++k) {
      v.Panel().unitExponent[0][k] = k % 3;
      v.Panel().shown[k] = true;
      v.Chart(k).SetBounds(0, 100 * k, 1400, 100);
    }
  };
  FakeVoltsAmpsView page, single;
  build(page);
  build(single);
  RedrawVoltsAmpsPage(page, page.Host());
  for (int k = 0; k < 8; ++k) {
    single.Fill(k, k == 0);
    ThinToLayout(single.Chart(k));
  }
  auto sameBits = [](const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
  };
  int thinned = 0;
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE("chart " + std::to_string(k));
    TChart& a = page.Chart(k);
    TChart& b = single.Chart(k);
    ASSERT_EQ(a.SeriesCount(), b.SeriesCount());
    ASSERT_GE(a.SeriesCount(), 3);
    for (int i = 0; i < a.SeriesCount(); ++i) {
      const ChartSeries& x = *a.Series(i);
      const ChartSeries& y = *b.Series(i);
      EXPECT_EQ(x.Title, y.Title);
      EXPECT_EQ(x.Count(), y.Count()) << x.Title;
      EXPECT_TRUE(sameBits(x.XValues(), y.XValues())) << x.Title;
      EXPECT_TRUE(sameBits(x.YValues(), y.YValues())) << x.Title;
      EXPECT_EQ(x.NullIndices(), y.NullIndices()) << x.Title;
      EXPECT_EQ(x.Thinned(), y.Thinned()) << x.Title;
      thinned += x.Thinned() ? 1 : 0;
    }
    EXPECT_EQ(a.LeftAxis().Minimum, b.LeftAxis().Minimum);
    EXPECT_EQ(a.LeftAxis().Maximum, b.LeftAxis().Maximum);
    EXPECT_EQ(a.LeftAxis().Title.Caption, b.LeftAxis().Title.Caption);
    EXPECT_EQ(a.BottomAxis().Minimum, b.BottomAxis().Minimum);
    EXPECT_EQ(a.BottomAxis().Maximum, b.BottomAxis().Maximum);
  }
  EXPECT_EQ(thinned, 0);
}

// The fill draws a row's points and its series give them again (their full
// points for a resize or a print, their value at the cursor): both must be
// the points of the window copies of the row's records, bit for bit, gaps
// where the generic records hold a NaN, for every kind of row (scaled or not,
// on the left or right axis, channels shifted, NaNs kept or turned into gaps).
TEST(FillVoltsAmpsCharts, FullPointsAndCursorValuesAreThePointsTheFillDrew) {
  struct Case {
    const char* control;
    uint8_t code;
    uint8_t mask;
    int channel;  // the chart
    int shift;    // the row's records hold the chart's channel less this
    int exponent;
    bool gaps;
  } cases[] = {
      {"RBNormalPeriod", code::RMSVoltPhN, 0x0F, 2, 0, 3, false},
      {"RBNormalPeriod", code::Medida, 0xFF, 1, 0, 0, true},
      {"RBNormalPeriod", code::Medida, 0xFF, 6, 0, 3, true},
      {"RB_Vdc_Adc", code::AmpsDC, 0x0F, 5, 4, 3, true},
      {"RBPhi", code::MedidaPhi, 0xF0, 4, 0, 0, false},
      {"CBVoltTol", code::VoltTol, 0x07, 0, 0, 0, false},
      {"CBAout", code::Aout, 0x07, 6, 4, 3, false},
  };
  constexpr int kRecords = 40;
  const double step = (kEnd - kStart) / kRecords;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control + std::string(" code ") + std::to_string(c.code) + " chart " + std::to_string(c.channel));
    FakeVoltsAmpsView v;
    v.mainBoxes = {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"};
    for (int i = 0; i < kRecords; ++i) {
      Medida m;
      m.type = c.code;
      m.timeStamp = kStart + i * step;
      m.SetChannels(c.mask, MaskBitCount(c.mask));
      for (int slot = 0; slot < MaskBitCount(c.mask); ++slot) {
        const float value = i % 9 == 4 ? std::nanf("") : 1234.5678f + static_cast<float>(i * 31 + slot * 7) / 3.0f;
        m.minValues[slot] = value - 0.1f;
        m.avgValues[slot] = value;
        m.maxValues[slot] = value + 0.3f;
      }
      v.Add(m);
    }
    v.checked = {c.control};
    for (auto& row : v.Panel().unitExponent)
      for (int32_t& e : row) e = c.exponent;
    v.Fill(c.channel);
    TChart& chart = v.Chart(c.channel);
    // The window copies of the row's records, as the other pages make them.
    int exps[8];
    std::fill(std::begin(exps), std::end(exps), c.exponent);
    const int recordChannel = c.channel - c.shift;
    const WindowCopies copies =
        CopyMedidaInWindow(v.CurrentCache()->MedidaOf(c.code), c.code, recordChannel, exps, 0, '5', kStart, kEnd);
    ASSERT_EQ(copies.size(), static_cast<size_t>(kRecords));
    int rowSeries = 0;
    for (int k = 0; k < chart.SeriesCount(); ++k) {
      const ChartSeries& s = *chart.Series(k);
      if (!s.FullPoints) continue;  // an event mark
      ++rowSeries;
      ASSERT_EQ(s.Count(), kRecords) << s.Title;
      ASSERT_FALSE(s.Thinned());
      const CopyValue which = s.Title.ends_with("Min")   ? CopyValue::Min
                              : s.Title.ends_with("Max") ? CopyValue::Max
                                                         : CopyValue::Avg;
      TFastLineSeries full;
      ASSERT_TRUE(s.FullPoints(full));
      ASSERT_EQ(full.Count(), s.Count()) << s.Title;
      EXPECT_EQ(full.NullIndices(), s.NullIndices()) << s.Title;
      EXPECT_EQ(s.NullIndices().empty(), !c.gaps) << s.Title;
      for (int i = 0; i < kRecords; ++i) {
        const Medida& copy = *copies.records[static_cast<size_t>(i)];
        const auto slot = static_cast<size_t>(MaskBitSlot(recordChannel, copy.mask));
        const float held = which == CopyValue::Min   ? copy.minValues[slot]
                           : which == CopyValue::Max ? copy.maxValues[slot]
                                                     : copy.avgValues[slot];
        const double drawn = c.gaps && std::isnan(held) ? 0.0 : static_cast<double>(held);
        auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
        EXPECT_EQ(s.XValue(i), copy.timeStamp) << s.Title << " " << i;
        EXPECT_TRUE(same(s.YValue(i), drawn)) << s.Title << " " << i << ": " << s.YValue(i) << " " << drawn;
        EXPECT_EQ(full.XValue(i), s.XValue(i)) << s.Title << " " << i;
        EXPECT_TRUE(same(full.YValue(i), s.YValue(i))) << s.Title << " " << i;
        EXPECT_TRUE(same(s.ValueAtX(s.XValue(i)), drawn)) << s.Title << " " << i;
      }
    }
    EXPECT_EQ(rowSeries, 3);
  }
}

}  // namespace
}  // namespace ks::charts
