// The power-analysis pages on the demonstration measurement, opened by the
// main window as the program opens it; saves each page's picture for a person
// to look at (build/page_<name>.png; the power harmonics in its three views).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMdiSubWindow>

#include "app/charts/panel_tables.h"
#include "app/model/kestrum_db_binding.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::view {
namespace {

using test::SilentDialogs;

int SeriesWithPoints(const charts::TChart* chart) {
  int n = 0;
  for (int i = 0; chart && i < chart->SeriesCount(); ++i) n += chart->Series(i)->Count() > 0 ? 1 : 0;
  return n;
}

TEST(PowerPagesDemo, EachPageDrawsTheDemoMeasurement) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const QString build = qEnvironmentVariable("KESTRUM_BUILD_DIR");
  const QString demo = build + "/demo/demo.hxqo";
  ASSERT_TRUE(QFileInfo::exists(demo));
  SilentDialogs dialogs;
  shell::TVP w({"kestrum", demo}, shell::MakeProgramServices(dialogs));
  w.ShowSplashOnFirstShow = false;
  w.resize(1400, 900);
  w.show();
  w.OpenFileFromCommandLine(QString());
  ASSERT_EQ(w.mdi()->subWindowList().size(), 1);
  auto* v = qobject_cast<TVen*>(w.mdi()->subWindowList().front()->widget());
  ASSERT_NE(v, nullptr);
  w.mdi()->subWindowList().front()->showMaximized();

  auto show = [&](int page, int chart, const char* name) {
    v->Pages()->setCurrentIndex(page);
    v->AjustarTamanyoHojaP();
    v->RedrawPageCharts();
    QApplication::processEvents();
    EXPECT_GT(SeriesWithPoints(v->Panel(page)->charts[chart]), 0) << name;
    w.grab().save(build + "/page_" + name + ".png");
  };
  show(charts::kPagePowerUnbalance, 3, "power_unbalance");
  show(charts::kPageEnergy, 0, "energy");
  show(charts::kPageEnergyLosses, 3, "energy_losses");
  show(charts::kPageMainsSignaling, 0, "mains_signaling");
  for (const char* view : {"ArmWHistogram", "ArmWTimeEvol", "ArmWPhaseAngle"}) {
    v->SetPageBoxChecked(view, true);
    show(charts::kPagePowerHarmonics, 0, view);
  }

  // The histogram's Max markers follow the Power Harmonics group of the
  // view's series flags (what its Maximum box writes), not the Power group.
  v->SetPageBoxChecked("ArmWHistogram", true);
  v->SeriesFlags[kSeriesPower] = {true, true, true, false};
  for (bool max : {false, true}) {
    v->SeriesFlags[kSeriesPowerHarmonics].max = max;
    v->RedrawPageCharts();
    const charts::TChart* chart = v->Panel(charts::kPagePowerHarmonics)->charts[0];
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->SeriesCount(), 3);
    EXPECT_EQ(chart->Series(2)->Active, max) << "PowerHarmonicsHistogramFollowedThePowerGroup";
  }
}

}  // namespace
}  // namespace ks::view
