// The event and waveform pages in the view window, drawn by the fillers the
// page services install from the demonstration files; saves a picture of
// each page (and of the report's waveform chart) for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QScrollBar>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/phase_colours.h"
#include "app/charts/waveform_page.h"
#include "app/file/measurement_file.h"
#include "app/view/event_pages_services.h"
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

class EventPagesView : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    InstallQtChartEnvironment();
    TVen::LoadingWaitMs = 0;
    InstalledPageServices() = PageServices();
    InstallVoltsAmpsPage(InstalledPageServices());
    InstallEventPages(InstalledPageServices());
    port_.checked = {"ViewLegend", "Canal1", "Canal2", "Canal3", "Canal5", "Canal6", "Canal7"};
    const uint32_t palette[] = {0x0000C0, 0x008000, 0xC00000, 0x808080, 0x0080FF, 0x00A000, 0xFF6000, 0x404040};
    for (const char* prefix : {"ColorWaveform", "ColorWaveEvent", "ColorTransient"})
      for (int c = 0; c < 8; ++c) port_.colours[prefix + std::to_string(c)] = palette[c];
    for (const char* prefix : {"ColorEventProf", "ColorInrush", "ColorRMSEvent"})
      for (int c = 0; c < 3; ++c) port_.colours[prefix + std::to_string(c)] = palette[c];
  }
  void TearDown() override {
    if (view_) {
      view_->UnsavedChanges = false;
      view_->close();
    }
    InstalledPageServices() = PageServices();
    InstallVoltsAmpsPage(InstalledPageServices());
  }

  TVen& Open(const char* name) {
    const QString path = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/" + name;
    EXPECT_TRUE(QFileInfo::exists(path)) << name;
    view_ = std::make_unique<TVen>();
    view_->resize(1100, 700);
    QuietDialogs dialogs;
    bool renamed = false;
    EXPECT_TRUE(file::OpenMeasurementFile(path.toStdString(), view_->measurement(), dialogs, {}, renamed));
    view_->LoadView();
    view_->show();
    QApplication::processEvents();
    return *view_;
  }
  void ShowPage(int page) {
    view_->Pages()->setCurrentIndex(page);
    view_->AjustarTamanyoHojaP();
    QApplication::processEvents();
  }
  static void Save(QWidget& w, const char* png) {
    w.grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/" + png);
  }
  static void Save(TChart& chart, const char* png) {
    chart.SetBounds(0, 0, 1000, 450);
    RenderCharts({&chart}, 1000, 450).save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/" + png);
  }

  testing::FakePort port_;
  std::unique_ptr<TVen> view_;
};

int Points(const TChart& chart) {
  int n = 0;
  for (int i = 0; i < chart.SeriesCount(); ++i) n += chart.Series(i)->Count();
  return n;
}

TEST_F(EventPagesView, TheWeeksProfilesWaveAndRmsEventsTransientsAndRapidVoltageChanges) {
  TVen& v = Open("demo.hxqo");
  ASSERT_EQ(v.ProfileList.size(), 2u);
  ShowPage(kPageEventProfiles);
  TChart* profile = v.Panel(kPageEventProfiles)->charts[0];
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->SeriesCount(), 3);
  EXPECT_EQ(profile->Series(1)->Count(), 3000);  // 30 s of half cycles about its dip
  EXPECT_EQ(profile->Title.Text.rfind("Event Profile No. 1 of 2", 0), 0u) << profile->Title.Text;
  Save(v, "event_profiles_page.png");

  ShowPage(kPageWaveEvent);
  TChart* wave = v.Panel(kPageWaveEvent)->charts[0];
  ASSERT_NE(wave, nullptr);
  ASSERT_GT(wave->SeriesCount(), 0);          // the ticked channels
  EXPECT_EQ(wave->Series(0)->Count(), 3750);  // one second at 50 Hz, as the instrument records it
  auto* bar = v.ControlAs<QScrollBar>("ScrollBarPowerWave");
  EXPECT_EQ(bar->maximum(), 3750 - 750);  // the last window ends at the last sample
  EXPECT_EQ(bar->pageStep(), 750);
  Save(v, "wave_event_page.png");

  ShowPage(kPageRMSEvent);
  TChart* rms = v.Panel(kPageRMSEvent)->charts[0];
  ASSERT_NE(rms, nullptr);
  EXPECT_EQ(rms->SeriesCount(), 3);
  EXPECT_EQ(rms->Series(0)->Count(), 100);  // its half cycles
  Save(v, "rms_event_page.png");

  // The Transients and Rapid Voltage Changes pages stay hidden in the week;
  // their fillers draw all the same.
  const PageServices& services = InstalledPageServices();
  TChart* transients = v.Panel(kPageTransients)->charts[0];
  ASSERT_NE(transients, nullptr);
  v.TransientChannels[0] = v.TransientChannels[1] = v.TransientChannels[2] = true;
  services.fillers[kPageTransients](v, kPageTransients, transients, v.FirstTransientItem, 0, 0, true);
  EXPECT_EQ(transients->SeriesCount(), 3);
  EXPECT_EQ(transients->Series(0)->Count(), 1280);
  Save(*transients, "transients_page.png");

  TChart* rvc = v.FixedChart("GrVRT");
  ASSERT_NE(rvc, nullptr);
  const double from = v.measurement().records.FirstTime(), to = v.measurement().records.LatestTime();
  v.RebuildCache(from, to);
  services.fillers[kPageRVC](v, kPageRVC, rvc, 0, from, to, false);
  ASSERT_EQ(rvc->SeriesCount(), 4);
  EXPECT_EQ(rvc->Series(2)->Count() + rvc->Series(3)->Count(), 6);  // one level is below every class
  Save(*rvc, "rvc_page.png");
}

TEST_F(EventPagesView, TheWaveformRunAndTheReportsWaveform) {
  TVen& v = Open("waveform.hxqo");
  ShowPage(kPageWaveform);
  TChart* chart = v.Panel(kPageWaveform)->charts[0];
  ASSERT_NE(chart, nullptr);
  EXPECT_GT(chart->SeriesCount(), 0);
  EXPECT_EQ(chart->Series(0)->Count(), 300);  // items 0 .. 299
  Save(v, "waveform_page.png");

  TChart report;
  FillReportWaveformChart(v, EventPageHostOf(v), &report);
  EXPECT_EQ(report.SeriesCount(), chart->SeriesCount());
  EXPECT_EQ(report.Series(0)->Count(), 640);
  // In print as on screen, in the colour of the channel's phase.
  EXPECT_EQ(report.Series(0)->SeriesColor, chart->Series(0)->SeriesColor);
  EXPECT_EQ(report.Series(0)->SeriesColor, PhaseColour(PhaseOfChannel(0)));
  Save(report, "report_waveform.png");
}

TEST_F(EventPagesView, ThePowerWaveAndTheInrushCaptures) {
  TVen& v = Open("powerwave.hxqo");
  ShowPage(kPagePowerWave);
  TChart* wave = v.Panel(kPagePowerWave)->charts[0];
  ASSERT_NE(wave, nullptr);
  ASSERT_GT(wave->SeriesCount(), 0);
  EXPECT_EQ(wave->Series(0)->Count(), 751);  // the window's end is inclusive
  Save(v, "power_wave_page.png");

  TVen& w = Open("inrush.hxqo");
  EXPECT_EQ(w.CountInrushCurrent, 3);
  ShowPage(kPageInrush);
  TChart* inrush = w.Panel(kPageInrush)->charts[0];
  ASSERT_NE(inrush, nullptr);
  EXPECT_EQ(Points(*inrush), 480);
  // The period in the user's digits (the environment installed above follows the user's locale).
  const std::string period = std::string("0") + CurrentLabelLocale().DecimalSeparator + "042";
  EXPECT_EQ(inrush->BottomAxis().Title.Caption, "     T = " + period + " sec     Time base = 10 sec     Time (s)");
  Save(w, "inrush_page.png");
}

}  // namespace
}  // namespace ks::view
