// The Harmonics page of the demonstration measurement in the view window: the
// time evolution, the scale selector's conversion and the histogram in "rms";
// saves the pictures for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QScrollBar>

#include "app/file/measurement_file.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/harmonics_services.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string&) override {}
};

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

}  // namespace
}  // namespace ks::view
