#include "app/model/configuration.h"

#include <gtest/gtest.h>

namespace ks {
namespace {

TEST(Configuration, DefaultsOfANewConfiguration) {
  Configuration c;
  EXPECT_EQ(c.Tipo, '5');
  EXPECT_EQ(c.VNom, 230.0f);
  EXPECT_EQ(c.CNom, 1.0f);
  EXPECT_EQ(c.FNom, 0.0f);
  EXPECT_EQ(c.PT, 1);
  EXPECT_EQ(c.ST, 1000);
  EXPECT_EQ(c.PC, 1);
  EXPECT_EQ(c.SC, 1000);
  EXPECT_EQ(c.appMode, 666);
  EXPECT_EQ(c.confMode, -1);
  EXPECT_EQ(c.pm, 1);
  EXPECT_EQ(c.pd, 0);
  EXPECT_EQ(c.NomFa, 'E');
  EXPECT_EQ(c.KSVer, 5300);
  EXPECT_EQ(c.cm, 1);
  EXPECT_EQ(c.nde, -1);
  EXPECT_EQ(c.demandCurrent, 1.0f);
  EXPECT_EQ(c.measName, "0");
  EXPECT_EQ(c.ns, "X");
  EXPECT_EQ(c.fw, "X");
  EXPECT_EQ(c.deviceInfoText3, "X");
  EXPECT_EQ(c.deviceInfoText9, "X");
  EXPECT_TRUE(c.deviceType.empty());
  EXPECT_TRUE(c.notes.empty());
  EXPECT_TRUE(c.curr.empty());
  for (const InputGroupSettings* g : {&c.phaseInputs, &c.neutralInputs}) {
    EXPECT_EQ(g->clampType, 19u);
    EXPECT_EQ(g->currentRatio, (Ratio{0, 0}));
    EXPECT_EQ(g->voltageRatio, (Ratio{0, 0}));
  }
  EXPECT_EQ(c.readFromFile, 0);
  EXPECT_EQ(c.motorRatings, MotorRatings{});
  for (const TariffPeriod& t : c.tariffs) EXPECT_EQ(t, TariffPeriod{});
}

TEST(Configuration, AssigningANewOneLeavesNoTraceOfTheOld) {
  Configuration c;
  c.measName = "MEAS07";
  c.Me = 3;
  c.NomFa = 'U';
  c.notes = {"line 1", "line 2"};
  c.client = "\xC9lectricit\xE9";  // bytes kept as they are
  c.curr = u"\u20AC";
  c.Dip[7] = 9;
  c.tariffs[3].rate = 0.5f;
  Configuration copy(c);
  EXPECT_EQ(copy, c);
  EXPECT_EQ(copy.client, "\xC9lectricit\xE9");
  c = Configuration();
  EXPECT_EQ(c.measName, "0");
  EXPECT_EQ(c.Me, 0);
  EXPECT_EQ(c.NomFa, 'E');
  EXPECT_TRUE(c.notes.empty());
  EXPECT_EQ(c, Configuration());
}

TEST(Configuration, AppModeCaptions) {
  EXPECT_EQ(AppModeDefaultCaption(kAppMainMenu), "Main Menu");
  EXPECT_EQ(AppModeDefaultCaption(12), "Unknown Mode");
  EXPECT_EQ(AppModeDefaultCaption(kAppPowerInverterEfficiency), "Power Inverter Efficiency");
  EXPECT_EQ(AppModeDefaultCaption(kAppMotorAnalyzer), "Motor Analyzer");
  EXPECT_TRUE(AppModeDefaultCaption(21).empty());
  EXPECT_TRUE(AppModeDefaultCaption(kAppNotSet).empty());
}

}  // namespace
}  // namespace ks
