/*
 * Tests how the markers of largest and smallest values are put on a view's charts, how their
 * labels read and which way their arrows go. Most tests fill a bare array of panels with hand-made
 * line series, run BuildMaxMinMarkers over the array and find the markers again as further series
 * of the same chart, by title. The titles of the data series matter, since they decide which
 * marker a series gets. The last test alone calls TestApp and builds a main window, to work the
 * switch through its menu actions.
 */
#include "app/shell/max_min_markers.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <cmath>
#include <memory>

#include "app/model/kestrum_db_binding.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using charts::ChartSeries;
using charts::GraficosPanel;
using charts::TChart;
using charts::TFastLineSeries;

// The 18 panels of a view with one chart created and shown where asked.
struct Panels {
  // BuildMaxMinMarkers and RemoveMaxMinMarkers get only a pointer to the first panel and no
  // length, so the array must have the full kPanelCount entries.
  std::unique_ptr<GraficosPanel[]> p{new GraficosPanel[charts::kPanelCount]};
  TChart& Chart(int panel, int slot = 0) {
    GraficosPanel& g = p[panel];
    // A second call for the same slot gives back the same chart with its series, but it also sets
    // both flags to true again. A test that wants a hidden chart must clear `shown` after the
    // call.
    if (g.charts[slot] == nullptr) g.CreatePanelChart(slot, nullptr);
    g.exists[slot] = g.shown[slot] = true;
    return *g.charts[slot];
  }
};

// The x values count up from 1, so {1, 5, 5} puts its first 5 at x = 2. An empty list leaves a
// series without points.
ChartSeries* Line(TChart& chart, const std::string& title, std::initializer_list<double> ys) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->Title = title;
  double x = 1.0;
  for (double y : ys) s->AddXY(x++, y);
  return s;
}

// Matches come in the order of the chart's series, which lets a test tell two markers of one kind
// apart by index.
std::vector<const ChartSeries*> Markers(const TChart& chart, const char* title) {
  std::vector<const ChartSeries*> out;
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) out.push_back(chart.Series(i));
  return out;
}

TEST(MaxMinMarkers, MarksTheFirstLargestValueWithItsLabel) {
  Panels v;
  TChart& c = v.Chart(1);
  Line(c, "Max L1", {1.0, 5.0, 5.0});
  BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
  auto max = Markers(c, kMaxMarkerTitle);
  ASSERT_EQ(max.size(), 1u);
  ASSERT_EQ(max[0]->Count(), 1);
  // The value 5 stands at x = 2 and at x = 3; 2.0 shows that the first of equal values is kept.
  EXPECT_EQ(max[0]->XValue(0), 2.0);
  EXPECT_EQ(max[0]->Label(0), "Max 5");
  EXPECT_FALSE(max[0]->ShowInLegend);
  EXPECT_TRUE(max[0]->Marks.Visible);
  EXPECT_TRUE(Markers(c, kMinMarkerTitle).empty());  // "Max L1" holds no "Min"
}

// A marker read "Max 232.117", its unit unsaid. A label names the one unit
// its series' axis names, and none where the axis names several or none.
TEST(MaxMinMarkers, RegressionALabelNamedNoUnit) {
  // A unit counts only when the title has one pair of brackets with one unit in it. "Frequency,
  // Frequency 10s (Hz)" passes although it names two quantities, while "(W, var)" holds two units,
  // "(-)" none, and the crest factor title has two pairs.
  const struct {
    const char* axisTitle;
    const char* label;
  } cases[] = {
      {"L1N (V)", "Max 5 V"},
      {"Total (kW)", "Max 5 kW"},
      {"L1N (\u00B0)", "Max 5 \u00B0"},
      {"Frequency, Frequency 10s (Hz)", "Max 5 Hz"},
      {"Total (W, var)", "Max 5"},
      {"Total (-)", "Max 5"},
      {"L1N Crest Factor (-), V mod (V)", "Max 5"},
      {"Volts", "Max 5"},
      {"", "Max 5"},
  };
  for (const auto& k : cases) {
    // Fresh panels for each case, so no marker or caption of the case before is left on the chart.
    Panels v;
    TChart& c = v.Chart(1);
    c.LeftAxis().Title.Caption = k.axisTitle;
    Line(c, "Max L1", {1.0, 5.0});
    BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
    auto max = Markers(c, kMaxMarkerTitle);
    ASSERT_EQ(max.size(), 1u) << k.axisTitle;
    EXPECT_EQ(max[0]->Label(0), k.label) << k.axisTitle;
  }
}

TEST(MaxMinMarkers, LabelsUseUpToThreeDecimalsInTheUsersNotation) {
  // 7.0618 is rounded to 7.062, 2.5 gets no trailing zeros, and the decimal sign follows the
  // locale.
  struct Case {
    double value;
    QLocale locale;
    const char* label;
  } cases[] = {{7.0618, QLocale::c(), "Max 7.062"},
               {2.5, QLocale::c(), "Max 2.5"},
               {2.5, QLocale(QLocale::German, QLocale::Germany), "Max 2,5"},
               {-120000.0, QLocale::c(), "Max -120000"}};
  for (const Case& k : cases) EXPECT_EQ(MarkerLabel("Max", k.value, k.locale), k.label) << k.label;
}

TEST(MaxMinMarkers, LabelsCarriedAThousandsSeparator) {
  // QLocale groups thousands by default, as in "1,234.5" for the United States, so the label has
  // to switch that off. 9999.9999 rounds up to 10000, whose own zeros must stay when trailing
  // decimals are dropped.
  struct Case {
    double value;
    QLocale locale;
    const char* label;
  } cases[] = {{1234.5, QLocale(QLocale::English, QLocale::UnitedStates), "Max 1234.5"},
               {1234.5, QLocale(QLocale::German, QLocale::Germany), "Max 1234,5"},
               {-1234567.25, QLocale(QLocale::English, QLocale::UnitedStates), "Max -1234567.25"},
               {9999.9999, QLocale(QLocale::German, QLocale::Germany), "Max 10000"}};
  for (const Case& k : cases) EXPECT_EQ(MarkerLabel("Max", k.value, k.locale), k.label) << k.label;
}

TEST(MaxMinMarkers, ArrowGoesBelowInTheTopTenthAndAboveInTheBottomTenth) {
  // On 0..100 a tenth is 10 wide. A maximum has 3 and turns to -18 near the top (95 but not 85); a
  // minimum has -18 and turns to 3 near the bottom (5 but not 15).
  struct Case {
    bool max;
    double value;
    int arrow;
  } cases[] = {{true, 95, -18}, {true, 85, 3}, {false, 5, 3}, {false, 15, -18}};
  for (const Case& k : cases) EXPECT_EQ(MarkerArrowLength(k.max, k.value, 0, 100), k.arrow) << k.value;

  // On a chart: an axis fixed at 0..100.
  Panels v;
  TChart& c = v.Chart(2);
  // The range is fixed by hand so that the arrows depend on 0..100 and not on the spread of the
  // data.
  c.LeftAxis().Automatic = false;
  c.LeftAxis().SetMinMax(0, 100);
  Line(c, "Max P", {10, 95});
  Line(c, "Min P", {15, 60});
  BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
  ASSERT_EQ(Markers(c, kMaxMarkerTitle).size(), 1u);
  ASSERT_EQ(Markers(c, kMinMarkerTitle).size(), 1u);
  EXPECT_EQ(Markers(c, kMaxMarkerTitle)[0]->Marks.ArrowLength, -18);
  EXPECT_EQ(Markers(c, kMinMarkerTitle)[0]->Marks.ArrowLength, -18);
}

TEST(MaxMinMarkers, FlickerTitlesPickByEqualityOrByContainment) {
  Panels v;
  TChart& c = v.Chart(3);
  Line(c, "Pst", {1, 2});
  Line(c, "Pst x", {3, 4});
  Line(c, "Pst Max", {5, 6});
  auto* hidden = Line(c, "Plt", {7, 8});
  hidden->Active = false;
  BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
  // "Pst" gets both; "Pst x" none; "Pst Max" a maximum only; hidden "Plt" none.
  EXPECT_EQ(Markers(c, kMaxMarkerTitle).size(), 2u);
  // Only "Pst" gives a minimum; the two maxima come from "Pst" and "Pst Max".
  EXPECT_EQ(Markers(c, kMinMarkerTitle).size(), 1u);
}

TEST(MaxMinMarkers, RebuildLeavesOnePairAndSwitchingOffRemovesThem) {
  Panels v;
  TChart& c = v.Chart(8, 3);
  Line(c, "Max F", {1, 2});
  Line(c, "Min F", {0, 1});
  BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
  // The second build has to replace the markers of the first: two data series and one pair make 4
  // series, where adding would give at least 6.
  BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
  EXPECT_EQ(Markers(c, kMaxMarkerTitle).size(), 1u);
  EXPECT_EQ(Markers(c, kMinMarkerTitle).size(), 1u);
  EXPECT_EQ(c.SeriesCount(), 4);
  RemoveMaxMinMarkers(v.p.get());
  EXPECT_EQ(c.SeriesCount(), 2);
}

TEST(MaxMinMarkers, PanelsWithoutMarkersAndHiddenChartsAreLeftAlone) {
  Panels v;
  TChart& harmonicsPower = v.Chart(4);
  Line(harmonicsPower, "Max W", {1, 2});
  TChart& hiddenChart = v.Chart(1, 1);
  Line(hiddenChart, "Max V", {1, 2});
  // Cleared after Chart, which sets it. `exists` stays true, so it is `shown` alone that keeps
  // this chart out.
  v.p[1].shown[1] = false;
  BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
  EXPECT_EQ(harmonicsPower.SeriesCount(), 1);
  EXPECT_EQ(hiddenChart.SeriesCount(), 1);
}

// Scans used to start at -99999 / 999999: a maximum series wholly below the
// start value was marked at the start value, and an empty series got a
// marker too.
TEST(MaxMinMarkers, SentinelStartValuesNoLongerMarkOutOfRangeOrEmptySeries) {
  Panels v;
  TChart& c = v.Chart(2);
  // All three values lie below the old start of -99999; the largest, -120000, is the second point,
  // hence x = 2 below.
  Line(c, "Max P", {-150000, -120000, -130000});
  Line(c, "Min Wh", {2000000, 1500000});
  Line(c, "Max empty", {});
  auto* gaps = Line(c, "Min gaps", {});
  // The null point's -5 is lower than 7 and would win the minimum if null points were counted.
  gaps->AddNullXY(1, -5);
  gaps->AddXY(2, 7);
  BuildMaxMinMarkers(v.p.get(), MarkerCaptions{}, QLocale::c());
  auto max = Markers(c, kMaxMarkerTitle);
  auto min = Markers(c, kMinMarkerTitle);
  ASSERT_EQ(max.size(), 1u);
  EXPECT_EQ(max[0]->Label(0), "Max -120000");
  EXPECT_EQ(max[0]->XValue(0), 2.0);
  ASSERT_EQ(min.size(), 2u);
  EXPECT_EQ(min[0]->Label(0), "Min 1500000");
  EXPECT_EQ(min[1]->Label(0), "Min 7");  // the null point is skipped
}

TEST(MaxMinMarkers, TheViewSwitchBuildsAndRemovesTheMarkersOfTheViewInFront) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  ShellServices services;
  services.listNetworks = [] { return QList<VisibleNetwork>{}; };
  TVP w({"kestrum"}, services);
  auto* v = new view::TVen;
  w.mdi()->addSubWindow(v);
  // The switch works on the view in front, so the new subwindow is made the active one first.
  w.mdi()->setActiveSubWindow(w.mdi()->subWindowList().front());
  GraficosPanel& panel = v->Panels[1];
  if (panel.charts[0] == nullptr) panel.CreatePanelChart(0, nullptr);
  panel.exists[0] = panel.shown[0] = true;
  TChart& c = *panel.charts[0];
  Line(c, "Max L1", {1, 4, 2});
  // Counted rather than assumed, so the final check holds whatever series the view's chart already
  // had.
  const int before = c.SeriesCount();
  w.ViewMaxMinValues->trigger();
  EXPECT_TRUE(w.ViewMaxMinValues->isChecked());
  EXPECT_TRUE(w.PopupMaxMin->isChecked());
  EXPECT_EQ(Markers(c, kMaxMarkerTitle).size(), 1u);
  // Switched on by one action and off by the other, which shows that both stay in step.
  w.PopupMaxMin->trigger();
  EXPECT_FALSE(w.ViewMaxMinValues->isChecked());
  EXPECT_EQ(c.SeriesCount(), before);
}

}  // namespace
}  // namespace ks::shell
