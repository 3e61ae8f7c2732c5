// The decoder state: interval durations, topology mappings, the scaling slots
// and their counters.
#include "app/download/decoder_state.h"

#include <gtest/gtest.h>

namespace dl = ks::download;

namespace {

TEST(DecoderState, IntervalDurationsAndTopologies) {
  EXPECT_DOUBLE_EQ(dl::IntervalDuration(14) * 86400, 600.0);
  EXPECT_DOUBLE_EQ(dl::IntervalDuration(0) * 86400000, 25.0);
  EXPECT_EQ(dl::IntervalDuration(21), 0.0);
  EXPECT_EQ(dl::IntervalDuration(22), 0.0);
  const int32_t topology[] = {2, 5, 3, 6, 0, 4, 7, 8, -1, -1, -1, -1, 1, 9, 14, 200};
  const uint8_t delta[] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 14, 200};
  const uint8_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 200};
  for (size_t i = 0; i < std::size(codes); ++i) {
    EXPECT_EQ(dl::TopologyFromCode(codes[i]), topology[i]) << int(codes[i]);
    EXPECT_EQ(dl::IsDeltaCode(codes[i]), delta[i]) << int(codes[i]);
  }
}

TEST(DecoderState, ScalingSlotsAndCounters) {
  dl::DecoderState s;
  s.ResetForOverview();
  // No slot: nothing changes.
  s.SetTrendScaling(10, 0, 5, 5);
  s.SetTrendScaling(250, 0, 5, 5);
  for (int32_t c : s.GroupParameterCounts) EXPECT_EQ(c, 0);
  EXPECT_EQ(s.TrendScaling(10, 0), dl::ScalingPair{});
  // One pair for 4 and 171.
  s.SetTrendScaling(4, 0, 1, 2);
  s.SetTrendScaling(4, 1, 3, 4);
  EXPECT_EQ(s.TrendScaling(4, 0), (dl::ScalingPair{3, 4}));
  s.SetTrendScaling(171, 0, 5, 6);
  EXPECT_EQ(s.TrendScaling(4, 0), (dl::ScalingPair{5, 6}));
  // Unbalance counts every channel, the others channel 0 only.
  for (int ch = 0; ch < 4; ++ch) s.SetTrendScaling(9, ch, 1, 0);
  for (int ch = 0; ch < 4; ++ch) s.SetTrendScaling(2, ch, 1, 0);
  EXPECT_EQ(s.GroupParameterCounts[dl::kGroupUnbalance], 4);
  EXPECT_EQ(s.GroupParameterCounts[dl::kGroupPeak], 1);
  EXPECT_EQ(s.TrendScaling(85, 3), (dl::ScalingPair{1, 0}));  // shares 9's slot
  // A total-only parameter keeps its pair in channel 3; 147 in all four.
  s.SetTrendScaling(116, 0, 7, 8);
  EXPECT_EQ(s.TrendScaling(116, 3), (dl::ScalingPair{7, 8}));
  EXPECT_EQ(s.TrendScaling(116, 0), dl::ScalingPair{});
  s.SetTrendScaling(147, 2, 9, 1);
  EXPECT_EQ(s.TrendScaling(147, 0), (dl::ScalingPair{9, 1}));
  // Harmonics by channel and order.
  s.SetTrendScaling(455, 2, 0.5f, 0.25f);
  EXPECT_EQ(s.TrendScaling(455, 2), (dl::ScalingPair{0.5, 0.25}));
  EXPECT_EQ(s.GroupParameterCounts[dl::kGroupHarmonicFirst + 3], 0);
  s.SetTrendScaling(455, 0, 1, 1);
  EXPECT_EQ(s.GroupParameterCounts[dl::kGroupHarmonicFirst + 3], 1);
}

TEST(DecoderState, EntriesOfChannelsOutsideTheirSlotAreDropped) {
  // The channel field has four bits; the slots four pairs (three for 212).
  dl::DecoderState s;
  s.SetTrendScaling(1, 0, 1, 1);
  s.SetTrendScaling(1, 9, 2, 2);
  s.SetTrendScaling(212, 3, 3, 3);
  s.SetTrendScaling(300, 15, 4, 4);
  EXPECT_EQ(s.TrendScaling(1, 0), (dl::ScalingPair{1, 1}));
  EXPECT_EQ(s.TrendScaling(212, 2), dl::ScalingPair{});
  EXPECT_EQ(s.TrendScaling(1, 9), dl::ScalingPair{});
}

TEST(DecoderState, OverviewResetMarksThePairedSlotsOnly) {
  dl::DecoderState s;
  s.SetTrendScaling(1, 0, 2, 3);
  s.SetTrendScaling(54, 1, 2, 3);
  s.GroupParameterCounts[dl::kGroupRms] = 5;
  s.OverviewParameterIds = {1, 54};
  s.ResetForOverview();
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(s.TrendScaling(54, ch), (dl::ScalingPair{dl::kScalingAbsentFactor, dl::kScalingAbsentOffset}));
    EXPECT_EQ(s.TrendScaling(55, ch), (dl::ScalingPair{dl::kScalingAbsentFactor, dl::kScalingAbsentOffset}));
    EXPECT_EQ(s.TrendScaling(18, ch), (dl::ScalingPair{dl::kScalingAbsentFactor, dl::kScalingAbsentOffset}));
  }
  EXPECT_EQ(s.TrendScaling(1, 0), (dl::ScalingPair{2, 3}));
  EXPECT_EQ(s.GroupParameterCounts[dl::kGroupRms], 0);
  EXPECT_TRUE(s.OverviewParameterIds.empty());
  EXPECT_EQ(s.RecordFamilyCount(), 1);
}

}  // namespace
