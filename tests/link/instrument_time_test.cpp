// Instrument time: calendar conversion, signed arithmetic and sample times.
#include "lib/link/store/instrument_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/link/wire/hires_timer.h"

namespace zelvo {
namespace {

struct CalendarCase {
  uint32_t seconds;
  uint16_t year;
  uint8_t month, day, hour, minute, second, weekday;
  uint16_t dayOfYear;
};

TEST(InstrumentTime, SecondsToCalendarTable) {
  const std::vector<CalendarCase> cases = {
      {0, 2010, 1, 1, 0, 0, 0, 4, 0},  // a Friday
      {86399, 2010, 1, 1, 23, 59, 59, 4, 0},
      {86400, 2010, 1, 2, 0, 0, 0, 5, 1},
      {31535999, 2010, 12, 31, 23, 59, 59, 4, 364},
      {31536000, 2011, 1, 1, 0, 0, 0, 5, 0},                 // a Saturday
      {63072000, 2012, 1, 1, 0, 0, 0, 6, 0},                 // two years of 365 days; a Sunday
      {63072000 + 59 * 86400, 2012, 2, 29, 0, 0, 0, 2, 59},  // 2012-02-29 exists, a Wednesday
      {63072000 + 60 * 86400, 2012, 3, 1, 0, 0, 0, 3, 60},
      {63072000 + 365 * 86400 + 3723, 2012, 12, 31, 1, 2, 3, 0, 365},  // a Monday
      {189302400, 2016, 1, 1, 0, 0, 0, 4, 0},                          // 2010..2015: 2191 days, one leap year
  };
  for (const CalendarCase& c : cases) {
    SCOPED_TRACE(c.seconds);
    DateTimeFields f = SecondsToDateTime({c.seconds, 123});
    EXPECT_EQ(f.year, c.year);
    EXPECT_EQ(f.month, c.month);
    EXPECT_EQ(f.day, c.day);
    EXPECT_EQ(f.hour, c.hour);
    EXPECT_EQ(f.minute, c.minute);
    EXPECT_EQ(f.second, c.second);
    EXPECT_EQ(f.weekday, c.weekday);
    EXPECT_EQ(f.dayOfYear, c.dayOfYear);
    EXPECT_EQ(f.millisecond, 123);
    EXPECT_EQ(f.daylightSaving, 0);
    // And back again, with the full year and a 1-based month.
    EXPECT_EQ(DateTimeToSeconds(f).seconds, c.seconds);
    EXPECT_EQ(DateTimeToSeconds(f).milliseconds, 123);
  }
  DateTimeFields m = MillisecondsToDateTime(63072000ull * 1000 + 999);
  EXPECT_EQ(m.year, 2012);
  EXPECT_EQ(m.millisecond, 999);
}

TEST(InstrumentTime, DateTimeToSecondsForms) {
  DateTimeFields f;
  // Years since 2000 with a 0-based month: 12 = 2012, month 1 = February.
  f.year = 12;
  f.month = 1;
  f.day = 29;
  EXPECT_EQ(DateTimeToSeconds(f).seconds, 63072000u + 59 * 86400);
  // A month beyond the year's end carries into the year.
  f.year = 2011;
  f.month = 13;
  f.day = 1;
  EXPECT_EQ(DateTimeToSeconds(f).seconds, 63072000u);
  // The year is capped at 2035.
  f.year = 2050;
  f.month = 1;
  DateTimeFields cap = f;
  cap.year = 2035;
  EXPECT_EQ(DateTimeToSeconds(f).seconds, DateTimeToSeconds(cap).seconds);
  // Daylight saving takes an hour off.
  f.year = 2010;
  f.month = 1;
  f.day = 2;
  f.daylightSaving = 1;
  EXPECT_EQ(DateTimeToSeconds(f).seconds, 86400u - 3600);
}

TEST(InstrumentTime, ParseDateTimeText) {
  auto f = ParseDateTimeText("20120229134501xyz");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->year, 2012);
  EXPECT_EQ(f->month, 2);
  EXPECT_EQ(f->day, 29);
  EXPECT_EQ(f->hour, 13);
  EXPECT_EQ(f->minute, 45);
  EXPECT_EQ(f->second, 1);
  EXPECT_EQ(DateTimeToSeconds(*f).seconds, 63072000u + 59 * 86400 + 13 * 3600 + 45 * 60 + 1);
  EXPECT_FALSE(ParseDateTimeText("2012022913450"));
  EXPECT_FALSE(ParseDateTimeText("2012-2-2913450x"));
}

TEST(InstrumentTime, MillisecondsAndSignedArithmetic) {
  EXPECT_EQ(ToMilliseconds(1, 1000), 2000u);  // not normalised
  EXPECT_EQ(ToMilliseconds(5, 7), 5007u);
  InstrumentTime t = SplitMilliseconds(123456789);
  EXPECT_EQ(t.seconds, 123456u);
  EXPECT_EQ(t.milliseconds, 789);

  struct Case {
    SignedTime a, b;
    SignedTime diff, sum;
  };
  const std::vector<Case> cases = {
      {{5, 200, 0}, {3, 700, 0}, {1, 500, 0}, {8, 900, 0}}, {{3, 700, 0}, {5, 200, 0}, {1, 500, 1}, {8, 900, 0}},
      {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}},      // zero loses its sign
      {{0, 999, 0}, {0, 1, 1}, {1, 0, 0}, {0, 998, 0}},  // carry into the seconds
      {{2, 0, 1}, {2, 0, 1}, {0, 0, 0}, {4, 0, 1}},
  };
  for (const Case& c : cases) {
    SignedTime d = SubtractTime(c.a, c.b), s = AddTime(c.a, c.b);
    EXPECT_EQ(d.seconds, c.diff.seconds);
    EXPECT_EQ(d.milliseconds, c.diff.milliseconds);
    EXPECT_EQ(d.negative, c.diff.negative);
    EXPECT_EQ(s.seconds, c.sum.seconds);
    EXPECT_EQ(s.milliseconds, c.sum.milliseconds);
    EXPECT_EQ(s.negative, c.sum.negative);
  }
}

TEST(InstrumentTime, CompareTime) {
  struct Case {
    SignedTime x, y;
    int want;
  };
  const std::vector<Case> cases = {
      {{0, 500, 0}, {0, 500, 1}, 1}, {{0, 500, 1}, {0, 500, 0}, -1},
      {{10, 0, 1}, {5, 0, 1}, -1},  // more seconds, negative: smaller
      {{5, 1, 1}, {5, 2, 1}, 1},     {{5, 1, 0}, {5, 2, 0}, -1},
      {{7, 7, 0}, {7, 7, 0}, 0},     {{8, 0, 0}, {7, 999, 0}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareTime(c.x, c.y), c.want);
}

TEST(InstrumentTime, SampleTimes) {
  // n = 750 at 50 Hz and 400 Hz, 900 at 60 Hz; rounding adds 0.5.
  EXPECT_EQ(InterpolatedSampleTime(1000, 1200, 0, 0), 1000u);
  EXPECT_EQ(InterpolatedSampleTime(1000, 1200, 0, 750), 1200u);
  EXPECT_EQ(InterpolatedSampleTime(1000, 1200, 0, 2), 1001u);  // 0.533 -> 1
  EXPECT_EQ(InterpolatedSampleTime(1000, 1200, 2, 1), 1000u);  // 0.267 -> 0
  EXPECT_EQ(InterpolatedSampleTime(1000, 1200, 1, 900), 1200u);
  EXPECT_EQ(InterpolatedSampleTime(1000, 1200, 1, 3), 1001u);  // 0.667 -> 1
  EXPECT_FALSE(InterpolatedSampleTime(1000, 1200, 3, 1));

  struct Case {
    uint32_t code, i;
    uint64_t want;
    bool ok;
  };
  const std::vector<Case> cases = {
      {0, 0, 10000 - 200, true},     {0, 15, 10000 + 4 - 200, true}, {0, 4, 10000 + 1 - 200, true},
      {1, 9, 10000 + 2 - 200, true}, {1, 4, 10000 + 0 - 200, true},  {2, 0, 10000 - 200, true},
      {2, 1, 10000 - 199, true},    // trunc(-199.96) = -199
      {2, 750, 10000 - 167, true},  // trunc(32.6 - 200)
      {7, 3, 10000, false},
  };
  for (const Case& c : cases) {
    SampleTime t = OffsetSampleTime(10000, c.code, c.i);
    EXPECT_EQ(t.ms, c.want) << c.code << " " << c.i;
    EXPECT_EQ(t.ok, c.ok);
  }
}

TEST(InstrumentTime, LocalFileTimeToFields) {
  std::tm tm{};
  tm.tm_year = 2016 - 1900;
  tm.tm_mon = 2;  // March
  tm.tm_mday = 7;
  tm.tm_hour = 8;
  tm.tm_min = 9;
  tm.tm_sec = 10;
  tm.tm_isdst = -1;
  DateTimeFields f = LocalFileTimeToFields(std::mktime(&tm));
  EXPECT_EQ(f.year, 2016);
  EXPECT_EQ(f.month, 3);
  EXPECT_EQ(f.day, 7);
  EXPECT_EQ(f.hour, 8);
  EXPECT_EQ(f.minute, 9);
  EXPECT_EQ(f.second, 10);
  EXPECT_EQ(f.weekday, 0);  // 2016-03-07 was a Monday
  EXPECT_EQ(f.dayOfYear, 31 + 29 + 6);
  EXPECT_EQ(f.millisecond, 0);
}

TEST(HighResolutionTimer, MonotonicClock) {
  HighResolutionTimer timer;
  EXPECT_TRUE(timer.available());
  EXPECT_EQ(timer.frequency(), 1000000000);
  EXPECT_GE(timer.overhead(), 0);
  timer.Start();
  timer.Stop();
  EXPECT_GE(timer.stopCount(), timer.startCount());
  uint64_t a = MonotonicMilliseconds();
  EXPECT_GE(MonotonicMilliseconds(), a);
}

}  // namespace
}  // namespace zelvo
