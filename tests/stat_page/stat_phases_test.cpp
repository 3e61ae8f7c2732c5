#include "app/pages/stat_page/stat_phases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/texts/translated_text_table.h"
#include "app/pages/statistics/stat_page_rules.h"

namespace ks::statpage {
namespace {

using Items = std::vector<std::string>;

ChannelCaptions FourWire() {
  return {{"L1N (V)", "L2N (V)", "L3N (V)", "LNG (V)", "L1 (A)", "L2 (A)", "L3 (A)", "N (A)"},
          {"L12 (V)", "L23 (V)", "L31 (V)"}};
}

const bool kAll[8] = {true, true, true, true, true, true, true, true};

TEST(PhaseItem, CutBeforeTheMarkerOrNone) {
  EXPECT_EQ(PhaseItem("L1N (V)", "(V)"), "L1N ");
  EXPECT_EQ(PhaseItem("L1 (A)", "(A)"), "L1 ");
  EXPECT_FALSE(PhaseItem("L1 (A)", "(V)"));
}

// The THD list and the voltage-harmonics list decide line-to-line apart:
// they differ on topologies 5 and 7.
TEST(ThdAndVoltageHarmonicItems, TopologiesFiveAndSevenDiffer) {
  const ChannelCaptions c = FourWire();
  EXPECT_EQ(ThdPhaseItems(c, 5, kAll),
            (Items{"L12   (Voltage)", "L23   (Voltage)", "L31   (Voltage)", "LNG   (Voltage)", "L1   (Current)",
                   "L2   (Current)", "L3   (Current)", "N   (Current)"}));
  EXPECT_EQ(ThdPhaseItems(c, 7, kAll)[0], "L1N   (Voltage)");
  EXPECT_EQ(VoltageHarmonicPhaseItems(c, /*topology 5 is not line-to-line*/ false, kAll, 0x0f),
            (Items{"L1N ", "L2N ", "L3N ", "LNG "}));
  EXPECT_EQ(VoltageHarmonicPhaseItems(c, /*topology 7 is*/ true, kAll, 0x0f), (Items{"L12 ", "L23 ", "L31 ", "LNG "}));
}

TEST(HarmonicItems, PanelFlagsAndFirstRecordMask) {
  const ChannelCaptions c = FourWire();
  bool exists[8] = {true, false, true, true, true, true, false, true};
  EXPECT_EQ(VoltageHarmonicPhaseItems(c, false, exists, 0x05), (Items{"L1N ", "L3N "}));
  EXPECT_EQ(CurrentHarmonicPhaseItems(c, exists, 0x03), (Items{"L1 ", "L2 "}));
  EXPECT_EQ(ThdPhaseItems(c, 0, exists), (Items{"L1N   (Voltage)", "L3N   (Voltage)", "LNG   (Voltage)",
                                                "L1   (Current)", "L2   (Current)", "N   (Current)"}));
}

// A German THD list read "L1   (Current)": its marks are the table's words,
// and the channel is still found from the translated mark.
TEST(ThdPhaseItems, RegressionTheThdListWasMarkedInEnglishInGerman) {
  texts::MainTextTable().Translate([](const char* id) {
    const std::string text(id);
    return text == "Voltage" ? std::string("Spannung") : text == "Current" ? std::string("Strom") : text;
  });
  const Items items = ThdPhaseItems(FourWire(), 7, kAll);
  EXPECT_EQ(items, (Items{"L1N   (Spannung)", "L2N   (Spannung)", "L3N   (Spannung)", "LNG   (Spannung)",
                          "L1   (Strom)", "L2   (Strom)", "L3   (Strom)", "N   (Strom)"}));
  for (size_t k = 0; k < items.size(); ++k)
    EXPECT_EQ(statistics::StatChannelFromPhase(items[k], "THD"), static_cast<int32_t>(k)) << items[k];
  texts::MainTextTable().Reset();
}

}  // namespace
}  // namespace ks::statpage
