// The Voltage and Current page in the view window, drawn by the filler the
// page services install: trends, event marks and axis titles of a small
// measurement; saves a picture for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/platform/shown_text.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

const ChartSeries* Titled(const TChart& chart, const std::string& title) {
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == title) return chart.Series(i);
  return nullptr;
}

TEST(VoltsAmpsView, ThePageDrawsTrendsAndTheChannelsEvents) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  TVen::LoadingWaitMs = 0;
  InstalledPageServices() = PageServices();
  InstallVoltsAmpsPage(InstalledPageServices());
  testing::FakePort port;
  port.checked.insert("ViewLegend");
  auto view = std::make_unique<TVen>();
  view->resize(1000, 700);
  Configuration& config = view->measurement().config;
  config.Tipo = '4';
  config.recordingInterval = 1.0 / 1440.0;
  ks::vector& store = view->measurement().records;
  store.SetOwnerDeviceType('4');
  double t = 46000.0;
  for (int i = 0; i < 120; ++i) {
    t += 1.0 / 1440.0;
    for (auto [code, mask, base] :
         {std::tuple{code::RMSVoltPhN, uint8_t{0x0F}, 230.0f}, std::tuple{code::RMSCurrent, uint8_t{0xF0}, 40.0f}}) {
      Medida m;
      m.type = code;
      m.timeStamp = t;
      m.SetChannels(mask, MaskBitCount(mask));
      for (uint32_t s = 0; s < static_cast<uint32_t>(m.channelCount); ++s) {
        const float v = base + static_cast<float>((i * 7 + static_cast<int>(s) * 5) % 11);
        m.maxValues[s] = v + 2.0f;
        m.avgValues[s] = v;
        m.minValues[s] = v - 2.0f;
      }
      store.AppendCopy(m);
    }
    if (i == 40 || i == 80) {
      Dip d;
      d.type = i == 40 ? code::Dip : code::Swell;
      d.timeStamp = t;
      d.mask = 0x01;
      d.phase = 0;
      d.level = i == 40 ? 180.0f : 260.0f;
      d.duration = 0.5 / 86400.0;
      store.AppendCopy(d);
    }
    if (i == 60) {
      Interrupcion r;
      r.timeStamp = t;
      r.mask = 0x01;
      r.phase = 0;
      r.duration = 90.0 / 86400.0;
      store.AppendCopy(r);
    }
  }
  view->LoadView();
  view->show();
  view->Pages()->setCurrentIndex(kPageVoltsAmps);
  view->AjustarTamanyoHojaP();
  QApplication::processEvents();

  GraficosPanel& panel = *view->Panel(kPageVoltsAmps);
  ASSERT_NE(panel.charts[0], nullptr);
  EXPECT_TRUE(view->PageBoxChecked("RBNormalPeriod"));
  const TChart& l1 = *panel.charts[0];
  const ChartSeries* avg = Titled(l1, "Vrms ph-n Avg");
  ASSERT_NE(avg, nullptr);
  int inWindow = 0;  // the voltage records of the view's window
  for (int32_t k = 0; k < store.ItemCount(); ++k) {
    const Base* r = store.ItemAt(k);
    inWindow += r->type == code::RMSVoltPhN && view->WindowStart <= r->timeStamp && r->timeStamp <= view->WindowEnd;
  }
  EXPECT_GT(inWindow, 100);
  EXPECT_EQ(avg->Count(), inWindow);
  EXPECT_EQ(l1.LeftAxis().Title.Caption, "L1N (V)");
  ASSERT_NE(Titled(l1, "Dip"), nullptr);
  EXPECT_EQ(Titled(l1, "Dip")->Count(), 1);
  EXPECT_EQ(Titled(l1, "Swell")->Count(), 1);
  ASSERT_NE(Titled(l1, "LabelDuracion"), nullptr);
  // The reports' form of a duration, with the locale's decimal separator.
  EXPECT_EQ(Titled(l1, "LabelDuracion")->Label(0),
            std::string("00:01:30") + shown::CurrentLocale().DecimalSeparator + "000");
  ASSERT_NE(panel.charts[4], nullptr);
  EXPECT_NE(Titled(*panel.charts[4], "       Arms Max"), nullptr);
  EXPECT_EQ(panel.charts[4]->LeftAxis().Title.Caption, "L1 (A)");
  // Only the topmost shown chart shows its legend.
  EXPECT_EQ(l1.Legend.Font.Color, clBlack);
  EXPECT_EQ(panel.charts[1]->Legend.Font.Color, clWhite);

  view->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/volts_amps_page.png");
  view->UnsavedChanges = false;
  view->close();
  InstalledPageServices() = PageServices();
  InstallVoltsAmpsPage(InstalledPageServices());
}

}  // namespace
}  // namespace ks::view
