#include "app/pages/statistics/stat_page_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace ks::statistics {
namespace {

TEST(StatChannelFromPhase, ChannelOfEachPhaseText) {
  struct Case {
    const char* phase;
    const char* parameter;
    int32_t channel;
  };
  const Case cases[] = {
      {"L2N ", "Vrms ph-n", 1},
      {"CA ", "Vrms ph-ph", 2},
      {"AB ", "Vrms ph-ph", 0},
      {"BC ", "Vrms ph-ph", 1},
      {"L12   (Voltage)", "THD", 0},
      {"NG   (Voltage)", "THD", 3},
      {"N   (Current)", "THD", 7},
      {"L3 ", "Peak Current", 6},
      {"Total", "Active Power", 3},
      {"- Select phase -", "Active Power", 3},
      {"- Select phase -", "Peak Current", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatChannelFromPhase(c.phase, c.parameter), c.channel) << c.phase << " / " << c.parameter;
  }
}

TEST(HarmonicOrderItems, RangeByApplicationMode) {
  const auto mode1 = HarmonicOrderItems(1);
  ASSERT_EQ(mode1.size(), 25u);
  EXPECT_EQ(mode1[0], "- Select order -");
  EXPECT_EQ(mode1[1], "H2");
  EXPECT_EQ(mode1.back(), "H25");
  const auto other = HarmonicOrderItems(0);
  ASSERT_EQ(other.size(), 52u);
  EXPECT_EQ(other[1], "H0");
  EXPECT_EQ(other.back(), "H50");
}

TEST(HarmonicOrderOfItem, PromptIsNoOrderInsteadOfAThrow) {
  EXPECT_EQ(HarmonicOrderOfItem("H12"), 12);
  EXPECT_EQ(HarmonicOrderOfItem("H0"), 0);
  EXPECT_FALSE(HarmonicOrderOfItem("- Select order -"));
  EXPECT_FALSE(HarmonicOrderOfItem("H"));
  EXPECT_FALSE(HarmonicOrderOfItem("H1x"));
  EXPECT_FALSE(HarmonicOrderOfItem(""));
}

}  // namespace
}  // namespace ks::statistics
