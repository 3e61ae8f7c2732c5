// The chart pages of the demonstration measurement in the view window, drawn
// by the fillers the page services install; each saves a picture for a person
// to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>

#include "app/view/dips_swells_services.h"
#include "app/view/power_services.h"
#include "app/view/tven.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"
#include "tools/demo/demo_measurement.h"

namespace ks::view {
namespace {

using namespace ks::charts;

const ChartSeries* Titled(const TChart& chart, const std::string& title) {
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) return chart.Series(i);
  return nullptr;
}

class DemoView : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    TVen::LoadingWaitMs = 0;
    InstalledPageServices() = PageServices();
    InstallDipsSwellsPage(InstalledPageServices());
    InstallPowerPage(InstalledPageServices());
    port.checked.insert("ViewLegend");
    view = std::make_unique<TVen>();
    view->resize(1100, 760);
    Measurement& m = view->measurement();
    m.records.SetOwnerDeviceType('4');
    demo::BuildDemoMeasurement(
        m.config, [&m](Base* r) { m.records.Append(OwnedRecord(r)); },
        [&m](std::unique_ptr<MapaDeBits> s) { m.screens.push_back(std::move(s)); });
    m.records.SetOwnerDeviceType(m.config.Tipo);
  }
  void TearDown() override {
    view->UnsavedChanges = false;
    view->close();
    view.reset();
    InstalledPageServices() = PageServices();
  }
  void Show(int page) {
    view->LoadView();
    view->show();
    view->Pages()->setCurrentIndex(page);
    view->AjustarTamanyoHojaP();
    QApplication::processEvents();
  }
  void Save(const char* name) { view->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/" + name); }

  testing::FakePort port;
  std::unique_ptr<TVen> view;
};

TEST_F(DemoView, DipsAndSwellsPageShowsEveryEventOverTheCurves) {
  Show(kPageDipsSwells);
  const TChart* chart = view->FixedChart("GrDipsSwells");
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->SeriesCount(), 7);
  EXPECT_EQ(chart->Series(0)->Title, "ITIC");
  EXPECT_EQ(chart->Series(2)->Title, "CBEMA");
  const ChartSeries* dips = Titled(*chart, "Dips");
  const ChartSeries* intr = Titled(*chart, "Intr");
  ASSERT_TRUE(dips && intr);
  const ks::vector& store = view->measurement().records;
  EXPECT_EQ(dips->Count() + Titled(*chart, "Swells")->Count() + intr->Count(),
            store.CountOfType(code::Dip) + store.CountOfType(code::Swell) + store.CountOfType(code::Interrupcion));
  auto* grid = view->ControlAs<QTableWidget>("RejillaDips");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 7);
  EXPECT_EQ(grid->item(6, 0)->text().toStdString(), "5 > u");
  int counted = 0;
  for (int r = 2; r < 7; ++r)
    for (int c = 1; c < 8; ++c) counted += grid->item(r, c)->text().toInt();
  EXPECT_GT(counted, 0);
  Save("dips_swells_page.png");
}

TEST_F(DemoView, PowerPageDrawsTheDefaultSelectionOnEveryShownChart) {
  port.checked.insert("Canal1");
  Show(kPagePower);
  GraficosPanel& panel = *view->Panel(kPagePower);
  ASSERT_NE(panel.charts[0], nullptr);
  EXPECT_TRUE(view->PageBoxChecked("CheckPActiva"));
  EXPECT_FALSE(view->PowerFirstFill);
  const ChartSeries* avg = Titled(*panel.charts[0], "W Avg");
  ASSERT_NE(avg, nullptr);
  EXPECT_GT(avg->Count(), 0);
  EXPECT_EQ(panel.charts[0]->LeftAxis().Title.Caption.rfind("L1N (", 0), 0u);
  Save("power_page.png");
}

}  // namespace
}  // namespace ks::view
