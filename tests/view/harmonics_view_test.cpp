// The Harmonics page of the demonstration measurement in the view window: the
// time evolution, the scale selector's conversion and the histogram in "rms";
// saves the pictures for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QScrollBar>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/charts/harmonic_scale.h"
#include "app/file/measurement_file.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/harmonics_services.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/quiet_dialogs.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

using testing::QuietDialogs;

const ChartSeries* Titled(const TChart& chart, const std::string& title) {
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) return chart.Series(i);
  return nullptr;
}

// Order 3 of the average of the last voltage harmonic record, channel 0.
float LastOrder3(const ks::vector& store) {
  for (int32_t i = store.ItemCount() - 1; i >= 0; --i)
    if (store.InfoAt(i).typeCode == code::VHarm)
      return static_cast<const VHarm*>(store.ItemAt(i))->harmonics[0][3].avg.real;
  return -1.0f;
}

// The scale list offered "%f", "%r" and "rms" where the Summary and the chart
// titles name the scales "%H1", "%RMS" and "RMS": the list takes their names.
TEST(HarmonicsView, RegressionTheScaleListNamedTheScalesOtherwiseThanTheSummary) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  auto view = std::make_unique<TVen>();
  const auto* list = view->ControlAs<QComboBox>("SelectorHarm");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  for (int scale = 0; scale < 3; ++scale)
    EXPECT_EQ(list->itemText(scale).toStdString(),
              texts::TxLine(texts::Memo::MemoHarmScale, static_cast<size_t>(scale)))
        << "scale " << scale;
}

TEST(HarmonicsView, DemoTimeEvolutionScaleSelectorAndRmsHistogram) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  const std::string demo = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString() + "/demo/demo.hxqo";
  if (!QFileInfo::exists(QString::fromStdString(demo))) GTEST_SKIP() << "no demonstration measurement";
  TVen::LoadingWaitMs = 0;
  InstalledPageServices() = PageServices();
  InstallVoltsAmpsPage(InstalledPageServices());
  InstallHarmonicsPage(InstalledPageServices());
  testing::FakePort port;
  port.checked.insert("ViewLegend");
  auto view = std::make_unique<TVen>();
  QuietDialogs dialogs;
  bool renamed = false;
  ASSERT_TRUE(file::OpenMeasurementFile(demo, view->measurement(), dialogs, {}, renamed));
  view->measurement().config.Armon = 0;
  view->LoadView();
  view->resize(1200, 800);
  view->show();
  view->Pages()->setCurrentIndex(kPageHarmonics);
  view->AjustarTamanyoHojaP();
  QApplication::processEvents();

  // The time evolution: order 3 ticked by default, drawn over the window.
  view->TickPageBox("ArmTimeEvol", true);
  QApplication::processEvents();
  GraficosPanel& panel = *view->Panel(kPageHarmonics);
  ASSERT_NE(panel.charts[0], nullptr);
  const TChart& l1 = *panel.charts[0];
  EXPECT_TRUE(view->PageBoxChecked("Arm3"));
  ASSERT_NE(Titled(l1, "Order 3"), nullptr);
  const int points = Titled(l1, "Order 3")->Count();
  EXPECT_GT(points, 10);
  EXPECT_NE(Titled(l1, "auxTimeEvol"), nullptr);
  EXPECT_EQ(l1.LeftAxis().Title.Caption, "%H1 L1N (%)");
  EXPECT_FALSE(view->Control("BarraDesplGrafico")->isHidden());
  // The toolbar handler's menu states: legend items on, no graph toolbar.
  EXPECT_TRUE(port.Enabled("ViewLegend"));
  EXPECT_TRUE(port.Enabled("PopupLegend"));
  EXPECT_TRUE(port.Enabled("PopupCursors"));
  EXPECT_FALSE(port.Visible("GraphControlToolbar"));
  // Only the first shown chart carries the legend.
  EXPECT_EQ(l1.Legend.Font.Color, clBlack);
  EXPECT_EQ(panel.charts[1]->Legend.Font.Color, clWhite);
  view->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/harmonics_time_evolution.png");

  // The mode in force: nothing converted, the page drawn again.
  const float before = LastOrder3(view->measurement().records);
  view->SelectorHarmChange(0);
  EXPECT_EQ(LastOrder3(view->measurement().records), before);
  ASSERT_NE(Titled(l1, "Order 3"), nullptr);
  EXPECT_EQ(Titled(l1, "Order 3")->Count(), points);

  // To "rms": the stored tables converted, then the histogram.
  view->ControlAs<QComboBox>("SelectorHarm")->setCurrentIndex(2);  // as the user's choice leaves it
  view->SelectorHarmChange(2);
  EXPECT_EQ(view->measurement().config.Armon, 2);
  EXPECT_NE(LastOrder3(view->measurement().records), before);
  view->TickPageBox("ArmTHD", true);
  view->TickPageBox("Arm5", true);
  view->TickPageBox("ArmHistogram", true);
  QApplication::processEvents();
  const TChart& h1 = *panel.charts[0];
  ASSERT_EQ(h1.SeriesCount(), 6);  // the THD group on the left, the orders on the right
  EXPECT_EQ(h1.Series(3)->VertAxis, aRightAxis);
  EXPECT_EQ(h1.RightAxis().Title.Caption, "RMS L1N (V)");
  EXPECT_TRUE(view->Control("BarraDesplGrafico")->isHidden());
  EXPECT_FALSE(port.Enabled("ToolsZoomIn"));
  EXPECT_FALSE(port.Enabled("PopupRestoreZoom"));
  EXPECT_FALSE(port.Enabled("ViewLegend"));
  EXPECT_TRUE(port.Visible("GraphControlToolbar"));
  view->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/harmonics_rms_histogram.png");

  view->UnsavedChanges = false;
  view->close();
  InstalledPageServices() = PageServices();
  InstallVoltsAmpsPage(InstalledPageServices());
  InstallHarmonicsPage(InstalledPageServices());
}

// The values of a series of the first harmonics chart, empty without it.
std::vector<double> SeriesValues(TVen& view, const std::string& title) {
  const TChart* chart = view.Panel(kPageHarmonics)->charts[0];
  const ChartSeries* series = chart ? Titled(*chart, title) : nullptr;
  return series ? series->YValues() : std::vector<double>();
}

// A demonstration measurement opened in a shown view on the Harmonics page's
// time evolution (orders 1 and 3 ticked); null when the file is not there.
std::unique_ptr<TVen> OpenOnHarmonicsPage(const std::string& file) {
  const std::string path = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString() + "/demo/" + file;
  if (!QFileInfo::exists(QString::fromStdString(path))) return nullptr;
  auto view = std::make_unique<TVen>();
  QuietDialogs dialogs;
  bool renamed = false;
  if (!file::OpenMeasurementFile(path, view->measurement(), dialogs, {}, renamed)) return nullptr;
  view->LoadView();
  view->resize(1200, 800);
  view->show();
  view->Pages()->setCurrentIndex(kPageHarmonics);
  QApplication::processEvents();
  view->TickPageBox("ArmTimeEvol", true);
  view->TickPageBox("Arm1", true);
  QApplication::processEvents();
  return view;
}

// Going %H1 -> %RMS -> RMS -> %H1 on monitor.hxqo left harmonic 3 at about
// 4.85 where it read 1.22: the file has no fundamental record, so the changes
// that need one were skipped while the one to RMS was made. A change is now
// made on every table or on none, each from the values it finds, and the RMS
// reference of a phase-to-neutral harmonic is the phase-to-neutral RMS (the
// phase-to-phase one gave a fundamental of 57 % of the RMS value). On a file
// without and on one with a fundamental record, through every change between
// two scales: the time evolution of each scale reads as it did the first time
// that scale was in force, and the list shows the scale in force.
TEST(HarmonicsView, RegressionGoingRoundTheScalesLeftHarmonicsAtAnotherValue) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  TVen::LoadingWaitMs = 0;
  InstalledPageServices() = PageServices();
  InstallHarmonicsPage(InstalledPageServices());
  testing::FakePort port;
  struct Case {
    const char* file;
    bool fundamental;  // whether the file has the references of every change
  } cases[] = {{"monitor.hxqo", false}, {"demo.hxqo", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<TVen> view = OpenOnHarmonicsPage(c.file);
    if (!view) GTEST_SKIP() << "no demonstration measurement " << c.file;
    const auto* list = view->ControlAs<QComboBox>("SelectorHarm");
    const int32_t stored = view->measurement().config.Armon;

    std::map<int32_t, std::vector<double>> order3, order1;  // as first seen at each scale
    auto check = [&](const std::string& step) {
      SCOPED_TRACE(step);
      const int32_t scale = view->measurement().config.Armon;
      EXPECT_EQ(list->currentIndex(), scale);
      const std::vector<double> h3 = SeriesValues(*view, "Order 3"), h1 = SeriesValues(*view, "Order 1");
      ASSERT_GT(h3.size(), 10u);
      if (!order3.count(scale)) {
        order3[scale] = h3;
        order1[scale] = h1;
      }
      ASSERT_EQ(h3.size(), order3[scale].size());
      for (size_t i = 0; i < h3.size(); ++i) {
        if (std::isnan(order3[scale][i])) continue;
        ASSERT_NEAR(h3[i], order3[scale][i], 1e-5 * std::fabs(order3[scale][i]) + 1e-9)
            << "harmonic 3, point " << i << " at scale " << scale;
      }
      // The fundamental's share of the RMS value, in %RMS outside the
      // monitor mode (there order 1 keeps its value in every scale).
      if (scale == kScalePercentRms && view->measurement().config.appMode != kAppMonitor) {
        ASSERT_FALSE(h1.empty());
        for (double v : h1) {
          if (!std::isnan(v)) {
            ASSERT_GT(v, 90.0) << "order 1 in %RMS";
          }
        }
      }
    };
    check("as opened");
    // Every change between two scales, and one to the scale in force.
    const int32_t walk[] = {0, 1, 2, 0, 2, 1, 1, 0};
    std::string steps = std::to_string(stored);
    for (const int32_t to : walk) {
      steps += " -> " + std::to_string(to);
      view->ControlAs<QComboBox>("SelectorHarm")->setCurrentIndex(to);  // as the user's choice leaves it
      view->SelectorHarmChange(to);
      QApplication::processEvents();
      check(steps);
    }
    // Without a fundamental record no change leaves %H1; with one, every
    // scale was reached.
    EXPECT_EQ(order3.size(), c.fundamental ? 3u : 1u);
    view->UnsavedChanges = false;
    view->close();
  }
  InstalledPageServices() = PageServices();
  InstallVoltsAmpsPage(InstalledPageServices());
  InstallHarmonicsPage(InstalledPageServices());
}

// A change of scale refilled the Harmonics page's charts but left them on
// the screen as they were (the old scale's title and values) until the user
// left the page and came back: the refill keeps the charts' bounds, and
// nothing had them drawn again.
TEST(HarmonicsView, RegressionTheHarmonicsPageKeptShowingTheOldScaleAfterAScaleChange) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  TVen::LoadingWaitMs = 0;
  InstalledPageServices() = PageServices();
  InstallHarmonicsPage(InstalledPageServices());
  testing::FakePort port;
  std::unique_ptr<TVen> view = OpenOnHarmonicsPage("demo.hxqo");
  if (!view) GTEST_SKIP() << "no demonstration measurement";
  GraficosPanel& panel = *view->Panel(kPageHarmonics);
  for (const int32_t scale : {kScaleRms, kScalePercentFundamental}) {
    std::vector<int> before;
    for (TChart* chart : panel.charts) before.push_back(chart ? chart->RepaintCount() : 0);
    view->SelectorHarmChange(scale);
    ASSERT_EQ(view->measurement().config.Armon, scale);
    for (int k = 0; k < kPanelCharts; ++k) {
      if (panel.shown[k] && panel.charts[k]) {
        EXPECT_GT(panel.charts[k]->RepaintCount(), before[static_cast<size_t>(k)])
            << "chart " << k << ", scale " << scale;
      }
    }
  }
  view->UnsavedChanges = false;
  view->close();
  InstalledPageServices() = PageServices();
  InstallVoltsAmpsPage(InstalledPageServices());
  InstallHarmonicsPage(InstalledPageServices());
}

// The demonstration measurement on the Harmonics page's histogram with
// orders 0 to 3 ticked, as a user first looks at the fundamental; null when
// the file is not there.
std::unique_ptr<TVen> OpenOnHarmonicsHistogram() {
  std::unique_ptr<TVen> view = OpenOnHarmonicsPage("demo.hxqo");
  if (!view) return nullptr;
  for (const char* box : {"Arm0", "Arm1", "Arm2", "Arm3"}) view->TickPageBox(box, true);
  view->TickPageBox("ArmHistogram", true);
  QApplication::processEvents();
  return view;
}

// The largest magnitude any harmonic record of the store holds, at any
// channel, order and statistic, and where.
struct Largest {
  double value = -1.0;
  std::string where;
};
Largest LargestHarmonic(const ks::vector& store) {
  static const char* const kChannelNames[4] = {"L1", "L2", "L3", "N"};
  Largest top;
  for (int32_t i = 0; i < store.ItemCount(); ++i) {
    const uint8_t kind = store.InfoAt(i).typeCode;
    if (kind != code::VHarm && kind != code::AHarm) continue;
    const OwnedRecord copy = store.CopyItemAt(i);
    const auto& h = static_cast<const VHarm&>(*copy);
    for (int j = 0; j < 4; ++j) {
      for (uint32_t k = 0; k < h.harmonics[static_cast<size_t>(j)].size(); ++k) {
        const ArmMaxMedMin& e = h.harmonics[static_cast<size_t>(j)][k];
        const std::pair<const char*, float> stats[] = {{"Max", e.max.real}, {"Avg", e.avg.real}, {"Min", e.min.real}};
        for (const auto& [stat, v] : stats)
          if (v > top.value)
            top = {v, std::string(kind == code::AHarm ? "current " : "voltage ") + std::string(kChannelNames[j]) +
                          ", order " + std::to_string(k) + ", " + stat + ", record " + std::to_string(i)};
      }
    }
  }
  return top;
}

// The THD averages of every THD kind of the store, by channel and time.
std::map<int, std::map<double, std::set<float>>> StoredThd(const ks::vector& store) {
  std::map<int, std::map<double, std::set<float>>> values;
  for (int32_t i = 0; i < store.ItemCount(); ++i) {
    const uint8_t kind = store.InfoAt(i).typeCode;
    if (kind != code::THD && kind != code::THD_GF && kind != code::THD_GR && kind != code::THD_SF &&
        kind != code::THD_SR)
      continue;
    const OwnedRecord copy = store.CopyItemAt(i);
    const auto& m = static_cast<const Medida&>(*copy);
    for (int c = 0; c < 8; ++c)
      if (MaskBit(c, m.mask)) values[c][m.timeStamp].insert(m.avgValues[static_cast<size_t>(MaskBitSlot(c, m.mask))]);
  }
  return values;
}

// demo.hxqo's Harmonics page with THD ticked drew two points a time on each
// chart, 2016 where order 3 had 1008: the file's THD record and its group THD
// record one after the other, so the line zig-zagged between them; and every
// voltage chart read the one value the THD record gave all voltages. A chart
// now draws one point a record time, its own channel's THD, the value each
// THD record of the file gives for that time and channel (what the
// Spreadsheet's and the export's THD rows print).
TEST(HarmonicsView, RegressionTheThdLineTookTwoPointsATimeAndOneValueForAllVoltages) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  TVen::LoadingWaitMs = 0;
  InstalledPageServices() = PageServices();
  InstallHarmonicsPage(InstalledPageServices());
  testing::FakePort port;
  struct Case {
    const char* file;
    bool phasesDiffer;  // whether the file's phases have THDs of their own
  } cases[] = {{"demo.hxqo", true}, {"monitor.hxqo", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<TVen> view = OpenOnHarmonicsPage(c.file);
    if (!view) GTEST_SKIP() << "no demonstration measurement " << c.file;
    view->TickPageBox("ArmTHD", true);
    QApplication::processEvents();
    const auto stored = StoredThd(view->measurement().records);
    ASSERT_FALSE(stored.empty());
    GraficosPanel& panel = *view->Panel(kPageHarmonics);
    std::map<int, std::vector<double>> drawn;
    for (int k = 0; k < kPanelCharts; ++k) {
      if (!panel.shown[k] || !panel.charts[k] || !stored.count(k)) continue;
      SCOPED_TRACE("chart " + std::to_string(k));
      const ChartSeries* thd = Titled(*panel.charts[k], "THD");
      ASSERT_NE(thd, nullptr);
      const std::map<double, std::set<float>>& times = stored.at(k);
      EXPECT_EQ(static_cast<size_t>(thd->Count()), times.size());
      for (int p = 0; p < thd->Count(); ++p) {
        if (p > 0) ASSERT_GT(thd->XValue(p), thd->XValue(p - 1)) << "point " << p << " of " << thd->Count();
        const auto at = times.find(thd->XValue(p));
        ASSERT_NE(at, times.end()) << "point " << p << " at no THD record's time";
        ASSERT_EQ(at->second.size(), 1u) << "the file's THD records disagree at point " << p;
        ASSERT_FLOAT_EQ(static_cast<float>(thd->YValue(p)), *at->second.begin()) << "point " << p;
      }
      drawn[k] = thd->YValues();
    }
    view->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/harmonics_thd_" + c.file + ".png");
    ASSERT_TRUE(drawn.count(0) && drawn.count(1) && drawn.count(2));
    if (c.phasesDiffer) {
      EXPECT_NE(drawn[0], drawn[1]);
      EXPECT_NE(drawn[1], drawn[2]);
    }
    view->UnsavedChanges = false;
    view->close();
  }
  InstalledPageServices() = PageServices();
  InstallVoltsAmpsPage(InstalledPageServices());
  InstallHarmonicsPage(InstalledPageServices());
}

// demo.hxqo's Harmonics histogram in a view of its own, the page services
// as the program installs them given back at the end.
class HarmonicsOnDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    TVen::LoadingWaitMs = 0;
    InstalledPageServices() = PageServices();
    InstallHarmonicsPage(InstalledPageServices());
    view = OpenOnHarmonicsHistogram();
    if (!view) GTEST_SKIP() << "no demonstration measurement";
  }
  void TearDown() override {
    if (view) {
      view->UnsavedChanges = false;
      view->close();
    }
    InstalledPageServices() = PageServices();
    InstallVoltsAmpsPage(InstalledPageServices());
    InstallHarmonicsPage(InstalledPageServices());
  }
  // The scale as the user's choice in the list leaves it.
  void ChooseScale(int32_t scale) {
    view->ControlAs<QComboBox>("SelectorHarm")->setCurrentIndex(scale);
    view->SelectorHarmChange(scale);
    QApplication::processEvents();
  }
  testing::FakePort port;
  std::unique_ptr<TVen> view;
};

// In %RMS the Harmonics page showed order 1 of the L1, L2 and L3 currents of
// demo.hxqo at up to 195, 165 and 165 % of their RMS value, N at 420 %: the
// scale list took each harmonic record's fundamental from the interval
// before (the file writes an interval's harmonics before its fundamental),
// and the file's fundamentals of N, of NG and of every channel's largest and
// smallest values lay above their RMS values. No harmonic of any channel,
// order and interval is above 100 %RMS now, neither stored nor drawn.
TEST_F(HarmonicsOnDemo, RegressionHarmonicsInPercentOfTheRmsReadAboveTheRmsValue) {
  ASSERT_EQ(view->measurement().config.Armon, kScalePercentFundamental);
  ChooseScale(kScalePercentRms);
  ASSERT_EQ(view->measurement().config.Armon, kScalePercentRms);

  const Largest stored = LargestHarmonic(view->measurement().records);
  EXPECT_LE(stored.value, 100.0) << stored.where;
  EXPECT_GT(stored.value, 90.0) << stored.where;  // the fundamentals, just below their RMS values
  GraficosPanel& panel = *view->Panel(kPageHarmonics);
  int charts = 0;
  for (int k = 0; k < kPanelCharts; ++k) {
    if (!panel.shown[k] || !panel.charts[k]) continue;
    ++charts;
    const TChart& chart = *panel.charts[k];
    for (int i = 0; i < chart.SeriesCount(); ++i)
      for (double v : chart.Series(i)->YValues())
        EXPECT_LE(v, 100.0) << "chart " << k << ", " << chart.Series(i)->Title;
  }
  EXPECT_EQ(charts, kPanelCharts);
}

// What a chart of the page draws: every series' values and both vertical
// axes' ranges.
struct Drawn {
  std::vector<std::vector<double>> values;
  double leftMin, leftMax, rightMin, rightMax;
};
std::vector<Drawn> DrawnCharts(TVen& view) {
  std::vector<Drawn> drawn;
  GraficosPanel& panel = *view.Panel(kPageHarmonics);
  for (int k = 0; k < kPanelCharts; ++k) {
    if (!panel.shown[k] || !panel.charts[k]) continue;
    const TChart& chart = *panel.charts[k];
    Drawn d{
        {}, chart.LeftAxis().Minimum, chart.LeftAxis().Maximum, chart.RightAxis().Minimum, chart.RightAxis().Maximum};
    for (int i = 0; i < chart.SeriesCount(); ++i) d.values.push_back(chart.Series(i)->YValues());
    drawn.push_back(d);
  }
  return drawn;
}

// Going %H1 -> %RMS -> RMS -> %H1 on demo.hxqo's histogram gave the
// fundamentals at 100 again but every axis ran to 150 (165 with its margin)
// where it had run to 100: a float a rounding above 100 took the axis to the
// next step. Back at %H1 the page draws the first figures on the first axes.
TEST_F(HarmonicsOnDemo, RegressionGoingBackToH1LeftEveryHarmonicsAxisAtAnotherRange) {
  ASSERT_EQ(view->measurement().config.Armon, kScalePercentFundamental);
  const std::vector<Drawn> first = DrawnCharts(*view);
  ASSERT_EQ(first.size(), static_cast<size_t>(kPanelCharts));
  for (const int32_t scale : {kScalePercentRms, kScaleRms, kScalePercentFundamental}) {
    ChooseScale(scale);
    ASSERT_EQ(view->measurement().config.Armon, scale);
  }
  const std::vector<Drawn> again = DrawnCharts(*view);
  ASSERT_EQ(again.size(), first.size());
  for (size_t k = 0; k < first.size(); ++k) {
    SCOPED_TRACE("chart " + std::to_string(k));
    EXPECT_EQ(again[k].leftMin, first[k].leftMin);
    EXPECT_EQ(again[k].leftMax, first[k].leftMax);
    EXPECT_EQ(again[k].rightMin, first[k].rightMin);
    EXPECT_EQ(again[k].rightMax, first[k].rightMax);
    ASSERT_EQ(again[k].values.size(), first[k].values.size());
    for (size_t s = 0; s < first[k].values.size(); ++s) {
      ASSERT_EQ(again[k].values[s].size(), first[k].values[s].size());
      for (size_t i = 0; i < first[k].values[s].size(); ++i)
        EXPECT_NEAR(again[k].values[s][i], first[k].values[s][i], 1e-5 * std::fabs(first[k].values[s][i]))
            << "series " << s << ", point " << i;
    }
  }
}

}  // namespace
}  // namespace ks::view
