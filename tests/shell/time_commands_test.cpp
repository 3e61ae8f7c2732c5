#include "app/shell/time_commands.h"

#include <gtest/gtest.h>

namespace ks::shell {
namespace {

TEST(TimeCommands, ZoomFactorOfAChosenWindow) {
  const double tenMinutes = 10.0 / 1440.0;
  EXPECT_EQ(ApplyTimeZoomFactor(0.0, 7.0, 1.0, 3.5, tenMinutes), 3u);  // a week, a 2.5-day window
  EXPECT_EQ(ApplyTimeZoomFactor(0.0, 7.0, 0.0, 7.0, tenMinutes), 1u);
  EXPECT_EQ(ApplyTimeZoomFactor(0.0, 7.0, 0.0, 1e-12, tenMinutes), 2147483648u);
}

// The factor divided by the window's length and the recording interval:
// From = To or an interval of 0 divided by zero.
TEST(TimeCommands, ZoomFactorDividedByZeroForAnEmptyWindowOrNoInterval) {
  EXPECT_EQ(ApplyTimeZoomFactor(0.0, 7.0, 2.0, 2.0, 10.0 / 1440.0), 1u);
  EXPECT_EQ(ApplyTimeZoomFactor(0.0, 7.0, 1.0, 3.5, 0.0), 1u);
  EXPECT_EQ(ApplyTimeZoomFactor(5.0, 5.0, 1.0, 3.5, 1.0), 1u);
}

TEST(TimeCommands, PickersAreClampedToTheFirstAndLastRecords) {
  EXPECT_EQ(ClampToMeasurement(9.0, 10.0, 20.0), 10.0);
  EXPECT_EQ(ClampToMeasurement(21.0, 10.0, 20.0), 20.0);
  EXPECT_EQ(ClampToMeasurement(15.5, 10.0, 20.0), 15.5);
}

TEST(TimeCommands, ScreenZoomStaysWithinOneToThree) {
  EXPECT_EQ(ScreenZoomLevelAfter(ScreenZoomLevelAfter(1, 1), 1), 3);
  EXPECT_EQ(ScreenZoomLevelAfter(3, 1), 3);
  EXPECT_EQ(ScreenZoomLevelAfter(1, -1), 1);
  EXPECT_EQ(ScreenZoomLevelAfter(3, 0), 1);
}

// No selection (-1) or Next past the end reached the view's Goto commands.
TEST(TimeCommands, EventStepOutsideTheListIsIgnored) {
  EXPECT_EQ(EventIndexAfter(EventStep::Next, 11, 12), -1);
  EXPECT_EQ(EventIndexAfter(EventStep::Previous, -1, 12), -1);
  EXPECT_EQ(EventIndexAfter(EventStep::Previous, 0, 12), -1);
  EXPECT_EQ(EventIndexAfter(EventStep::Last, -1, 0), -1);
  EXPECT_EQ(EventIndexAfter(EventStep::Next, 3, 12), 4);
  EXPECT_EQ(EventIndexAfter(EventStep::Last, 0, 12), 11);
  EXPECT_EQ(EventIndexAfter(EventStep::First, 5, 12), 0);
}

TEST(TimeCommands, OutOfLimitsMessage) {
  EXPECT_EQ(OutOfLimitsMessage("Transient", " index out of limits (1 -", 12), "Transient index out of limits (1 -12)");
}

}  // namespace
}  // namespace ks::shell
