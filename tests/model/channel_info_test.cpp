/*
 * Checks the global table that gives a channel count and mask for a device type, topology, mode
 * and parameter. FillChannelInfo records its mode in ChannelInfoMode and loads one combination;
 * LookupChannelInfo takes no mode and reads under the recorded one. The latest fill therefore
 * decides what a lookup sees, even when it was for another topology. The table outlives a test, so
 * the fixture resets it on both sides.
 */
#include "app/model/channel_info.h"

#include <gtest/gtest.h>

namespace ks {
namespace {

class ChannelInfoTest : public testing::Test {
 protected:
  void SetUp() override { ResetChannelInfoTableForTest(); }
  void TearDown() override { ResetChannelInfoTableForTest(); }
};

TEST_F(ChannelInfoTest, CatalogueRows) {
  struct Case {
    int topology, mode;
    uint32_t param;
    ChannelInfo want;
  };
  // Each wanted pair is count, then mask: {2, 9} means two channels, bits 0 and 3. A pair of zeros
  // means that the combination has no entry for that parameter.
  const Case cases[] = {
      {1, 15, 19, {4, 15}},  {1, 15, 196, {4, 15}}, {1, 15, 114, {0, 0}}, {1, 6, 114, {4, 15}},  {1, 6, 19, {0, 0}},
      {4, 15, 113, {1, 8}},  {4, 15, 117, {1, 8}},  {4, 15, 147, {1, 8}}, {4, 15, 192, {4, 15}}, {4, 6, 19, {4, 15}},
      {4, 20, 190, {4, 15}}, {4, 6, 113, {0, 0}},   {5, 15, 32, {2, 9}},  {5, 15, 19, {0, 0}},   {5, 6, 32, {0, 0}},
      {5, 6, 193, {2, 9}},   {6, 15, 147, {4, 15}}, {6, 6, 26, {4, 15}},  {6, 6, 19, {0, 0}},    {8, 15, 114, {4, 15}},
      {8, 15, 19, {4, 15}},  {8, 6, 193, {4, 15}},  {0, 15, 19, {0, 0}},  {7, 6, 19, {0, 0}},    {1, 1, 19, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.topology << "/" << c.mode << "/" << c.param);
    FillChannelInfo('5', c.topology, c.mode, 0);
    EXPECT_EQ(ChannelInfoMode, uint32_t(c.mode));
    EXPECT_EQ(LookupChannelInfo('5', c.topology, c.param), c.want);
  }
}

TEST_F(ChannelInfoTest, Mode20OfTopology4IsMode6AndOtherModesAreEmpty) {
  FillChannelInfo('5', 4, 20, 0);
  FillChannelInfo('5', 4, 6, 0);
  EXPECT_EQ(channelInfoTable['5'][4][20], channelInfoTable['5'][4][6]);
  EXPECT_EQ(channelInfoTable['5'][4][20].size(), 14u);
  FillChannelInfo('5', 4, 16, 0);
  EXPECT_EQ(ChannelInfoMode, 16u);
  EXPECT_TRUE(channelInfoTable['5'][4][16].empty());
}

TEST_F(ChannelInfoTest, SecondFillChangesNothingButTheMode) {
  FillChannelInfo('5', 1, 15, 0);
  channelInfoTable['5'][1][15][19] = {2, 9};  // a changed entry survives a second fill
  FillChannelInfo('5', 1, 6, 0);
  // This must only move the mode back to 15. Loading the combination again would restore {4, 15}
  // for parameter 19.
  FillChannelInfo('5', 1, 15, 0);
  EXPECT_EQ(ChannelInfoMode, 15u);
  EXPECT_EQ(LookupChannelInfo('5', 1, 19), (ChannelInfo{2, 9}));
}

TEST_F(ChannelInfoTest, OtherDevicesFillNothingAndAnswerZero) {
  FillChannelInfo('4', 1, 15, 0);
  EXPECT_EQ(ChannelInfoMode, 15u);
  EXPECT_EQ(LookupChannelInfo('4', 1, 19), (ChannelInfo{0, 0}));
  EXPECT_EQ(channelInfoTable['4'][1][15].size(), 1u);  // the lookup left a zero entry
}

TEST_F(ChannelInfoTest, LookupUsesTheModeOfTheLastFill) {
  FillChannelInfo('5', 1, 15, 0);
  // Parameter 19 does have {4, 15} under mode 15, but this fill moves the lookup to mode 6.
  FillChannelInfo('5', 7, 6, 0);                                  // another measurement: mode 6
  EXPECT_EQ(LookupChannelInfo('5', 1, 19), (ChannelInfo{0, 0}));  // [1][6] was never filled
}

}  // namespace
}  // namespace ks
