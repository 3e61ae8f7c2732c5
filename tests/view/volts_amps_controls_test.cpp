// The Voltage and Current page's toolbar handler in the view window: the main
// window's channel boxes and menu items it sets, the Max/Min marks taken off
// around the redraw and put back.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/view/tven.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;

TEST(VoltsAmpsControls, HalfCycleOnALineToLineWiringOffersTheLineBoxes) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();
  TVen::LoadingWaitMs = 0;
  InstalledPageServices() = PageServices();
  int redraws = 0;
  InstalledPageServices().redrawVoltsAmpsPage = [&redraws](TVen&) { ++redraws; };
  testing::FakePort port;
  auto v = std::make_unique<TVen>();
  Configuration& c = v->measurement().config;
  c.Tipo = '4';
  c.Topol = 1;
  c.recordingInterval = 10.0 / 1440.0;
  v->measurement().records.SetOwnerDeviceType('4');
  for (int i = 0; i < 24; ++i)
    for (uint8_t code : {code::RMSVoltPhN, code::MedidaHalfCycle}) {
      Medida m;
      m.type = code;
      m.timeStamp = 46000.0 + i * c.recordingInterval;
      m.SetChannels(0xFF, 8);
      v->measurement().records.AppendCopy(m);
    }
  v->LoadView();
  v->Pages()->setCurrentIndex(kPageVoltsAmps);
  QApplication::processEvents();
  port.checked.insert("ViewMaxMinValues");
  port.maxMinClicks = 0;
  redraws = 0;

  v->TickPageBox("RBHalfCycle", true);
  for (const char* box : {"Canal1", "Canal2", "Canal3", "ViewChannels1"}) {
    EXPECT_FALSE(port.Enabled(box)) << box;
    EXPECT_FALSE(port.Checked(box)) << box;
  }
  for (const char* box : {"Canal12", "Canal23", "Canal31", "ViewChannels12", "ViewChannels31"}) {
    EXPECT_TRUE(port.Enabled(box)) << box;
    EXPECT_TRUE(port.Checked(box)) << box;
  }
  // Canal4 follows the neutral of the first half-cycle record, the current
  // boxes the half-cycle currents.
  EXPECT_TRUE(port.Enabled("Canal4"));
  EXPECT_TRUE(port.Enabled("Canal5"));
  EXPECT_EQ(port.maxMinClicks, 2);
  EXPECT_TRUE(port.Checked("ViewMaxMinValues"));
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(port.Enabled("PopupColorPref"));
  EXPECT_TRUE(v->VoltsAmpsSettled);
  v->UnsavedChanges = false;
  v->close();
  InstalledPageServices() = PageServices();
}

}  // namespace
}  // namespace ks::view
