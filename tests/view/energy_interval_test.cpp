// The Energy toolbars' aggregation interval from their edits.
#include "app/view/energy_interval.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ks::view {
namespace {

constexpr double kSecond = 1.0 / 86400.0;

TEST(EnergyInterval, EditsAboveNinetyNineBecomeNinetyNine) {
  EXPECT_EQ(ClampAggregationEdit("150"), "99");
  EXPECT_EQ(ClampAggregationEdit("99"), "99");
  EXPECT_EQ(ClampAggregationEdit("abc"), "abc");
  EXPECT_EQ(AggregationEditValue("abc"), 0);
  EXPECT_EQ(AggregationEditValue(""), 0);
}

TEST(EnergyInterval, SecondsAndMinutesCarryAndTheRecordingIntervalIsTheFloor) {
  struct Case {
    const char* minutes;
    const char* seconds;
    double recording;        // seconds
    double stored;           // seconds
    const char* newMinutes;  // nullptr: the edits keep their texts
    const char* newSeconds;
  };
  const Case cases[] = {
      {"0", "99", 1, 99, nullptr, nullptr},     // 150 clamped, then stored
      {"90", "75", 1, 5475, nullptr, nullptr},  // 1 h 31 m 15 s
      {"0", "25", 600, 600, "10", "0"},         // raised to ten minutes
      {"x", "25", 1, 25, nullptr, nullptr},     // not a number counts as 0
      {"0", "0", 3900, 3900, "5", "0"},         // the hours part is not shown
  };
  for (const Case& c : cases) {
    const auto got = AggregationIntervalOf(c.minutes, c.seconds, c.recording * kSecond);
    ASSERT_TRUE(got.has_value()) << c.minutes << " " << c.seconds;
    EXPECT_NEAR(got->interval / kSecond, c.stored, 1e-6);
    EXPECT_EQ(got->minutesText.has_value(), c.newMinutes != nullptr);
    if (c.newMinutes != nullptr) {
      EXPECT_EQ(*got->minutesText, c.newMinutes);
      EXPECT_EQ(*got->secondsText, c.newSeconds);
    }
  }
}

TEST(EnergyInterval, ANegativeEditGivesNoInterval) {
  EXPECT_FALSE(AggregationIntervalOf("-1", "0", kSecond).has_value());
  EXPECT_FALSE(AggregationIntervalOf("0", "-5", kSecond).has_value());
}

}  // namespace
}  // namespace ks::view
