// The cursor read-out: the text of each page's box, where the box stands, and
// the charts it touches, on fake view and main windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/charts/cursor_readout.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/panel_interaction.h"
#include "app/model/texts/translated_text_table.h"
#include "panel_fakes.h"

namespace ks::charts {
namespace {

using testing::PanelWorld;

constexpr double kX = 46082.5;  // 01/03/2026 12:00:00

struct Readout : ::testing::Test {
  PanelWorld w;
  Readout() {
    InstallLabelLocale(LabelLocale{});
    w.main.boxes = {"MaximumGraph", "AverageGraph", "MinimumGraph", "Canal1", "Canal2", "Canal3",
                    "Canal4",       "Canal5",       "Canal6",       "Canal7", "Canal8"};
  }
  ~Readout() override {
    PanelState().CurrentChart = nullptr;
    PanelState().ReferenceSeriesIndex = -1;
  }
  // A shown chart of the page with series of these titles; series s has the
  // points (x[k], values[s][k]).
  TChart* Chart(int page, int i, const std::vector<std::string>& titles, const std::vector<double>& xs,
                const std::vector<std::vector<double>>& values) {
    w.view->activePage = page;
    GraficosPanel& p = w.Panel(page);
    TChart* c = p.CreatePanelChart(i, w.view->Sheet(page));
    p.exists[i] = p.shown[i] = true;
    for (size_t s = 0; s < titles.size(); ++s) {
      auto* series = c->AddNew<TFastLineSeries>();
      series->Title = titles[s];
      for (size_t k = 0; k < xs.size(); ++k) series->AddXY(xs[k], values[s][k]);
    }
    c->BottomAxis().SetMinMax(xs.front() - 1, xs.back() + 1);
    PanelState().CurrentChart = c;
    PanelState().ReferenceSeriesIndex = 0;
    return c;
  }
  // The chart's read-out, its lines joined by '\r'.
  static std::string Box(TChart* c) {
    std::string text;
    for (size_t k = 0; k < c->Readout.Lines.size(); ++k) text += (k ? "\r" : "") + c->Readout.Lines[k];
    return text;
  }
  std::string Snap(double x, TChart* c) {
    RunCursorReadout(w.main, x);
    return Box(c);
  }
};

TEST_F(Readout, VoltageAndCurrentRanksMaxAvgMinWhateverTheSeriesOrder) {
  TChart* c =
      Chart(kPageVoltsAmps, 0, {"L1 Min", "L1 Max", " L1 Avg\t"}, {kX - 1, kX}, {{1, 227}, {2, 231.6}, {3, 229.8766}});
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rL1 Max 231.6\rL1 Avg 229.877\rL1 Min 227");
}

TEST_F(Readout, VoltageAndCurrentKeepsThreeRanksAndTestsAvgOnTheTitleEnd) {
  TChart* c =
      Chart(kPageVoltsAmps, 0, {"U1 Max", "U2 Max", "U3 Max", "U4 Max", "Avg of L1"}, {kX}, {{1}, {2}, {3}, {4}, {5}});
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rU1 Max 1\rU2 Max 2\rU3 Max 3");
}

TEST_F(Readout, CrestFactorZeroReadsZeroL) {
  w.view->captions["CBCrestFactor"] = "Crest Factor";
  TChart* c = Chart(kPageVoltsAmps, 0, {"Crest Factor L1 Max", "Crest Factor L2 Max"}, {kX}, {{0}, {0.0004}});
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rCrest Factor L1 Max 0L\rCrest Factor L2 Max 0");
}

TEST_F(Readout, UnitPrefixesOfThePowerPage) {
  w.view->captions["CheckPF"] = "PF";
  TChart* c = Chart(kPagePower, 1, {"P Max", "PF Avg", "ignorar Max"}, {kX}, {{12.5}, {0.93}, {7}});
  w.Panel(kPagePower).unitExponent[0][1] = 3;
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rP Max 12.5k\rPF Avg 0.93");
}

// The read-out's values carried no unit ("Vrms ph-n Max 230.724"): V or A
// had to be guessed from the axes. Each value names the unit its axis names,
// with the prefix the page scales it by; an axis of several units or none
// leaves the number as it was.
TEST_F(Readout, RegressionTheReadoutsValuesNamedNoUnit) {
  const struct {
    int page;
    const char* axisTitle;
    int exponent;
    const char* line;
  } cases[] = {
      {kPageVoltsAmps, "Vrms ph-n (V)", -1, "\rL1 Max 230.724 V"},
      {kPagePower, "Total (kW)", 3, "\rL1 Max 230.724 kW"},
      {kPagePower, "Total (W)", 3, "\rL1 Max 230.724 kW"},
      {kPagePowerUnbalance, "Total (\u00B0)", 0, "\rL1 Max 230.724\u00B0"},
      {kPagePower, "Total (W, var)", 3, "\rL1 Max 230.724k"},
      {kPageVoltsAmps, "Crest Factor (-)", -1, "\rL1 Max 230.724"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axisTitle);
    TChart* chart = Chart(c.page, 0, {"L1 Max"}, {kX}, {{230.724}});
    chart->LeftAxis().Title.Caption = c.axisTitle;
    if (c.exponent >= 0) w.Panel(c.page).unitExponent[0][0] = c.exponent;
    const std::string box = Snap(kX, chart);
    EXPECT_EQ(box.substr(box.find('\r')), c.line);
  }
}

TEST_F(Readout, UntickedKindGivesNoLineAndUnknownXReadsNaN) {
  w.main.boxes.erase("AverageGraph");
  TChart* c =
      Chart(kPageFreqUnbal, 0, {"f Max", "f Avg", "f Min", "Dip", "ignorar"}, {kX}, {{50.1}, {50}, {49.9}, {1}, {1}});
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rf Max 50.1\rf Min 49.9");
  EXPECT_EQ(Snap(kX + 0.25, c), "Time: 01/03/2026 18:00:00\rf Max NAN\rf Min NAN");
}

TEST_F(Readout, EnergyLossesTotalsBeyondTheTableReadNoPrefix) {
  w.view->texts["CBEnergyLosses"] = ks::texts::Tx(ks::texts::Label::CadenaPowerLoss);
  w.view->captions["CheckELTotal"] = "Total";
  TChart* c = Chart(kPageEnergyLosses, 7, {"Total Max", "L Max"}, {kX}, {{1}, {2}});
  w.Panel(kPageEnergyLosses).unitExponent[11][7] = 6;
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rTotal Max 1\rL Max 2M");
}

TEST_F(Readout, EventAndWaveformHeaders) {
  struct Case {
    int page;
    double x;
    const char* header;
  };
  const double t = EncodeDateTime(2026, 3, 2, 10, 15, 30);
  const Case cases[] = {
      {kPageInrush, 0.02, "Time: 0sec 20msec"},
      {kPageRMSEvent, t + 250.0 / 86400000.0, "Time: 10:15:30 250msec"},
      {kPageWaveEvent, t + 5.0 / 86400000.0, "Time: 10:15:30 5msec"},
      {kPagePowerWave, t + 5.0 / 86400000.0, "Time: 10:15:30 5msec"},
      {kPageEventProfiles, 5.0 / 86400.0, "Time: 00:05"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header);
    TChart* c = Chart(k.page, 0, {}, {k.x}, {});
    EXPECT_EQ(Snap(k.x, c), k.header);
  }
}

// The Transients page's X is in milliseconds and the Waveform page's counts
// samples, but both headers read it as seconds: a transient 2.5 ms in read
// "2sec 500msec", sample 37 "37sec 0msec".
TEST_F(Readout, RegressionTransientsAndWaveformHeadersReadTheirXAsSeconds) {
  struct Case {
    int page;
    double x;
    const char* header;
  };
  const Case cases[] = {
      {kPageTransients, 2.5, "0sec 2.5msec"},
      {kPageTransients, 1250.5, "1sec 250.5msec"},
      {kPageTransients, 12000, "12sec 0msec"},
      {kPageWaveform, 37, "Sample: 37"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.header);
    TChart* c = Chart(k.page, 0, {}, {k.x}, {});
    EXPECT_EQ(Snap(k.x, c), k.header);
  }
}

TEST_F(Readout, TransientsSlotsTakeMaxThenTheLastChannelOne) {
  TChart* c = Chart(kPageTransients, 0, {"L1(V)", "L2(V)", "L1(A)"}, {1.0}, {{10}, {20}, {30}});
  EXPECT_EQ(Snap(1.0, c), "0sec 1msec\rL1(A) 30");
  w.main.boxes.erase("Canal1");
  EXPECT_EQ(Snap(1.0, c), "0sec 1msec");
}

TEST_F(Readout, ChannelLinesFollowTheTickedChannelsAndNaming) {
  w.main.boxes.erase("Canal2");
  TChart* c = Chart(kPageWaveEvent, 0, {"L1(V)", "L2(V)", "NoName", "L1(A)"}, {1.0}, {{1}, {2}, {3}, {4}});
  const std::string head = Snap(1.0, c);
  EXPECT_EQ(head.substr(head.find('\r')), "\rL1(V) 1\rL1(A) 4");
  w.view->config.NomFa = 'X';
  TChart* wave = Chart(kPageWaveform, 0, {"L1(V)", "A(V)"}, {1.0}, {{1}, {2}});
  EXPECT_EQ(Snap(1.0, wave), "Sample: 1\rA(V) 2");
}

TEST_F(Readout, PowerHarmonicsHistogramStartsWithTheOrder) {
  w.view->checked.insert("ArmWHistogram");
  w.view->captions["CheckKFactorW"] = "K-Factor W";
  TChart* c = Chart(kPagePowerHarmonics, 0, {"Min", "Max", "Avg"}, {4, 5}, {{1, 2}, {3, 4}, {5, 6}});
  c->Series(0)->SetLabel(1, "5");
  c->Series(0)->SetLabel(0, "K-Factor W");
  EXPECT_EQ(Snap(5, c), "Order 5\rMax 4\rAvg 6\rMin 2");
  EXPECT_EQ(Snap(4, c), "K-Factor W\rMax 3\rAvg 5\rMin 1");
}

TEST_F(Readout, HarmonicsLineLimitFollowsTheShownCharts) {
  w.view->checked.insert("ArmTimeEvol");
  std::vector<std::string> titles;
  std::vector<std::vector<double>> values;
  for (int s = 0; s < 45; ++s) {
    titles.push_back("H" + std::to_string(s));
    values.push_back({1.0});
  }
  struct Case {
    int shown, limit;
  };
  for (const Case k : {Case{8, 6}, Case{5, 8}, Case{3, 11}, Case{2, 13}, Case{1, 40}}) {
    SCOPED_TRACE(k.shown);
    std::vector<TChart*> charts;
    for (int i = 0; i < 8; ++i) w.Panel(kPageHarmonics).RemovePanelChart(i);
    for (int i = 0; i < k.shown; ++i) charts.push_back(Chart(kPageHarmonics, i, titles, {kX}, values));
    RunCursorReadout(w.main, kX);
    for (TChart* c : charts) {
      const std::string box = Box(c);
      EXPECT_EQ(std::count(box.begin(), box.end(), '\r'), k.limit);
      EXPECT_NE(box.find("\rH0 1 %"), std::string::npos);
    }
  }
}

TEST_F(Readout, HarmonicsNullTestAtNoValueIndexReadsNotNull) {
  w.view->checked.insert("ArmHistogram");
  w.view->config.Armon = 2;
  w.view->captions["CheckKFactorA"] = "K-Factor A";
  TChart* c = Chart(kPageHarmonics, 4, {"Max", "Avg", "Min", "x"}, {5}, {{1}, {2}, {3}, {4}});
  EXPECT_EQ(Snap(6, c), "Order \rMax NAN %\rAvg NAN %\rMin NAN %");
}

// The read-out was a white box drawn inside the plot, over the traces and
// the Max labels, and printed so: it now stands in a band beside the plot.
TEST_F(Readout, RegressionTheReadoutBoxLayOverTheTraces) {
  TChart* c = Chart(kPageFlicker, 0, {"Pst", "Bandera"}, {10, 20}, {{1, 2}, {3, 4}});
  c->BottomAxis().SetMinMax(0, 40);
  c->LeftAxis().SetMinMax(-5, 5);
  c->Tool(0)->Active = true;  // the cursors are on
  const PixelRect plotBefore = c->ChartRect();
  auto* oldBox = c->AddNew<TPointSeries>();
  oldBox->Title = "Marca";
  for (double x : {10.0, 20.0}) {
    SCOPED_TRACE(x);
    RunCursorReadout(w.main, x);
    for (int s = 0; s < c->SeriesCount(); ++s) EXPECT_NE(c->Series(s)->Title, "Marca");
    ASSERT_TRUE(c->ReadoutShown());
    const PixelRect plot = c->ChartRect(), band = c->ReadoutRect();
    EXPECT_LT(plot.Right, plotBefore.Right);
    EXPECT_GT(band.Left, plot.Right);
    EXPECT_LE(band.Right, c->Width());
    EXPECT_EQ(c->Readout.Lines.back(), x == 10.0 ? "Pst 1" : "Pst 2");
  }
  // Cursors off: the band goes and the plot takes its room back.
  c->Tool(0)->Active = false;
  EXPECT_FALSE(c->ReadoutShown());
  EXPECT_EQ(c->ChartRect().Right, plotBefore.Right);
}

// With the cursors on, a drag on one Voltage and Current chart moved the line
// of that chart only, and the read-out boxes of the others did not show: the
// read-out set every chart's cursor and box but repainted none of them, and
// only the chart under the mouse repaints itself.
TEST_F(Readout, RegressionTheChartsAwayFromTheMouseKeptTheirOldCursorAndBox) {
  std::vector<TChart*> charts;
  for (int i = 0; i < 3; ++i) charts.push_back(Chart(kPageVoltsAmps, i, {"Vrms Max"}, {10, 20}, {{1, 2}}));
  std::vector<int> before;
  for (TChart* c : charts) before.push_back(c->RepaintCount());
  RunCursorReadout(w.main, 20);
  for (size_t i = 0; i < charts.size(); ++i) {
    TChart* c = charts[i];
    EXPECT_GT(c->RepaintCount(), before[i]) << "chart " << i;
    const TCursorTool* cursor = nullptr;
    for (int t = 0; t < c->ToolCount() && !cursor; ++t)
      if (c->Tool(t)->Kind() == tkCursor) cursor = static_cast<const TCursorTool*>(c->Tool(t));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->XValue(), 20) << "chart " << i;
  }
}

TEST_F(Readout, MotorPageHandlesOnlyTheFirstFourChartsAndHiddenChartsStay) {
  std::vector<TChart*> charts;
  for (int i = 0; i < 6; ++i) charts.push_back(Chart(kPageMotorAnalyzer, i, {"Speed Max"}, {kX}, {{1}}));
  w.Panel(kPageMotorAnalyzer).shown[2] = false;
  RunCursorReadout(w.main, kX);
  for (int i = 0; i < 6; ++i) {
    const bool handled = i < 4 && i != 2;
    EXPECT_EQ(charts[static_cast<size_t>(i)]->Readout.Lines.empty(), !handled) << i;
  }
}

TEST_F(Readout, SnapThroughTheInstalledInteractionOnARemovedReferenceChart) {
  InstallPanelInteraction(&TheProgramPanelInteraction());
  TChart* c = Chart(kPageFreqUnbal, 0, {"f Max"}, {kX}, {{50}});
  TChart* other = Chart(kPageFreqUnbal, 1, {"g Max"}, {kX}, {{51}});
  w.Panel(kPageFreqUnbal).RemovePanelChart(1);
  EXPECT_FALSE(PanelState().CurrentChart);
  (void)other;
  w.Panel(kPageFreqUnbal).OnCursorSnap(nullptr, 0, 0, kX, 0, nullptr, 0);
  EXPECT_EQ(Box(c), "Time: 01/03/2026 12:00:00\rf Max NAN");
  InstallPanelInteraction(nullptr);
}

// The snap of a chart's cursor tells the active view where it stands, so
// what follows the cursor beside the page (the phasor window) moves with it.
TEST_F(Readout, SnapTellsTheActiveViewTheCursorsX) {
  InstallPanelInteraction(&TheProgramPanelInteraction());
  Chart(kPageFreqUnbal, 0, {"f Max"}, {kX}, {{50}});
  w.Panel(kPageFreqUnbal).OnCursorSnap(nullptr, 0, 0, kX, 0, nullptr, 0);
  EXPECT_EQ(w.view->cursorMoves, std::vector<double>{kX});
  InstallPanelInteraction(nullptr);
}

TEST_F(Readout, ValuesNameTheirAxisUnitAndTwoCursorsGiveTheDifferences) {
  TChart* c = Chart(kPageVoltsAmps, 0, {"L1 Max", "L1 Min"}, {kX, kX + 1.0 / 24, kX + 2.0 / 24},
                    {{231.6, 230, 233}, {0, 228, 226.5}});
  c->LeftAxis().Title.Caption = "L1N (V)";
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rL1 Max 231.6 V\rL1 Min 0 V");
  GraficosPanel& p = w.Panel(kPageVoltsAmps);
  PlaceSecondCursor(w.main, kX + 2.0 / 24);
  const TCursorTool* cursor = static_cast<const TCursorTool*>(c->Tool(0));
  EXPECT_TRUE(cursor->SecondShown);
  EXPECT_EQ(cursor->SecondXValue, kX + 2.0 / 24);
  EXPECT_EQ(cursor->XValue(), kX);
  EXPECT_EQ(c->Readout.Lines,
            (std::vector<std::string>{"A  Time: 01/03/2026 12:00:00", "B  Time: 01/03/2026 14:00:00",
                                      "\u0394t 02:00:00", "L1 Max 231.6 / 233 V  \u0394 1.4 V  B/A 1.006",
                                      "L1 Min 0 / 226.5 V  \u0394 226.5 V  B/A -"}));
  // Cursor A moves on, B stays.
  Snap(kX + 1.0 / 24, c);
  EXPECT_EQ(c->Readout.Lines[0], "A  Time: 01/03/2026 13:00:00");
  EXPECT_EQ(c->Readout.Lines[2], "\u0394t 01:00:00");
  EXPECT_EQ(c->Readout.Lines[3], "L1 Max 230 / 233 V  \u0394 3 V  B/A 1.013");
  RemoveSecondCursor(p);
  EXPECT_EQ(Snap(kX, c), "Time: 01/03/2026 12:00:00\rL1 Max 231.6 V\rL1 Min 0 V");
}

TEST(ReadSeriesValue, InvalidIndicesReadNaN) {
  TChart chart;
  auto* s = chart.AddNew<TFastLineSeries>();
  s->AddXY(1, 2);
  EXPECT_EQ(ReadSeriesValue(&chart, 0, 0), 2);
  for (auto [series, point] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}})
    EXPECT_TRUE(std::isnan(ReadSeriesValue(&chart, series, point)));
  EXPECT_TRUE(std::isnan(ReadSeriesValue(nullptr, 0, 0)));
}

}  // namespace
}  // namespace ks::charts
