// Instrument time, the view time window, the pickers and SI value text.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>

#include "app/model/util_time.h"

namespace {

using namespace ks;
using namespace std::chrono;

// Checks the conversion of instrument milliseconds to day-based times, the choice of the visible
// time window, the paired date and time pickers and the text of values with SI prefixes. A
// DateTime counts days as a double, with day 0 on 30 December 1899, so the constants here are
// fractions of a day. The window tests set fields of a fake view, call ComputeViewWindow and read
// the result back from the same view. Comparisons of computed times mostly go through whole
// milliseconds, because fractions of a day are rarely exact in binary.
constexpr double kHour = 1.0 / 24;
constexpr double kMinute = kHour / 60;
constexpr double kSecond = kMinute / 60;
constexpr double kMs = kSecond / 1000;

// Gives midnight of a calendar day as a whole number of days: 30 December 1899 is 0 and 1 January
// 2010 is 40179.
DateTime Date(int y, unsigned m, unsigned d) {
  auto days = sys_days(year(y) / month(m) / day(d)) - sys_days(year(1899) / December / 30);
  return static_cast<double>(days.count());
}

struct Decoded {
  int y;
  unsigned mo, d;
  int64_t h, mi, s, ms;
  bool operator==(const Decoded&) const = default;
};

// Splits off the whole days and rounds the rest to milliseconds. Near day 40000 a double moves in
// steps of a little under a microsecond, so cutting off instead of rounding could lose a
// millisecond. A rest of 3661001 ms gives 1 h, 61 % 60 = 1 min, 3661 % 60 = 1 s and 1 ms.
Decoded Decode(DateTime t) {
  int64_t whole = static_cast<int64_t>(std::floor(t));
  int64_t msOfDay = std::llround((t - static_cast<double>(whole)) * 86400000.0);
  year_month_day ymd{sys_days(year(1899) / December / 30) + days(whole)};
  return {int(ymd.year()),      unsigned(ymd.month()), unsigned(ymd.day()), msOfDay / 3600000,
          msOfDay / 60000 % 60, msOfDay / 1000 % 60,   msOfDay % 1000};
}

std::ostream& operator<<(std::ostream& o, const Decoded& x) {
  return o << x.y << "-" << x.mo << "-" << x.d << " " << x.h << ":" << x.mi << ":" << x.s << "." << x.ms;
}

TEST(InstrumentTime, ExactToTheMillisecond) {
  struct Case {
    uint64_t ms;
    Decoded when;
  };
  // The last row is 16 years of 365 days plus 4 leap days, 5844 days, and then noon and 123 ms.
  // The cast makes the product 64 bits wide, since it does not fit in 32.
  const Case cases[] = {
      {0, {2010, 1, 1, 0, 0, 0, 0}},
      {86400000, {2010, 1, 2, 0, 0, 0, 0}},
      {90061001, {2010, 1, 2, 1, 1, 1, 1}},
      {86399999, {2010, 1, 1, 23, 59, 59, 999}},
      {uint64_t(5844) * 86400000 + 43200123, {2026, 1, 1, 12, 0, 0, 123}},
  };
  for (const Case& c : cases) {
    DateTime t = InstrumentTimeToDateTime(c.ms);
    EXPECT_EQ(Decode(t), c.when) << c.ms;
    EXPECT_EQ(std::llround((t - 40179.0) * 86400000.0), int64_t(c.ms)) << c.ms;
  }
  EXPECT_EQ(InstrumentTimeToDateTime(0), 40179.0);
  EXPECT_EQ(Date(2010, 1, 1), 40179.0);
}

// A span is a duration, so the 40179 days of the instrument's epoch must not be added: one day of
// milliseconds gives exactly 1.0.
TEST(InstrumentTime, SpanHasNoDate) {
  EXPECT_EQ(InstrumentSpanToDateTime(0), 0.0);
  EXPECT_EQ(InstrumentSpanToDateTime(86400000), 1.0);
  EXPECT_EQ(std::llround(InstrumentSpanToDateTime(90061001) * 86400000.0), 90061001);
}

TEST(EventRecords, OnlyTheSixEventCodes) {
  int count = 0;
  for (int code = 0; code < 256; ++code) count += IsEventRecordType(static_cast<uint8_t>(code));
  // Six hits among all 256 byte values, together with the six codes named below, leave no room for
  // another accepted code.
  EXPECT_EQ(count, 6);
  for (char c : {'D', 'I', 'P', 'S', 'T', '_'}) EXPECT_TRUE(IsEventRecordType(c)) << c;
  EXPECT_FALSE(IsEventRecordType('R'));
}

// A view whose answers are plain fields. Unless a test changes them it is of type '5', with a
// 10-minute interval and 60 days of records, which gives a 7-day window.
class FakeView : public DataWindow {
 public:
  char DeviceType() const override { return type; }
  DateTime RecordingInterval() const override { return interval; }
  std::string MeasurementName() const override { return name; }
  bool RecordTimes(DateTime& f, DateTime& l) const override {
    f = first;
    l = latest;
    return hasRecords;
  }
  void ApplyCaption(const std::string& c) override { caption = c; }

  char type = '5';
  DateTime interval = 10 * kMinute;
  std::string name = "0";
  bool hasRecords = true;
  DateTime first = Date(2026, 3, 1);
  DateTime latest = Date(2026, 3, 1) + 60;
  std::string caption;
};

int64_t Ms(DateTime d) { return std::llround(d * 86400000.0); }

// From one minute up, each row allows 1008 intervals: 1008 minutes are 16 h 48 min, and 1008 times
// 10 minutes are 7 days. Below a minute the rows allow 14400 intervals, but not less than an hour:
// 30 s gives 120 h, while 100 ms would give 24 minutes and gets the hour.
TEST(ViewWindow, CapsByRecordingInterval) {
  struct Case {
    DateTime interval;
    int64_t capMs;
  };
  const int64_t h = 3600000, day = 24 * h;
  const Case cases[] = {
      {kMinute, 16 * h + 48 * 60000}, {10 * kMinute, 7 * day}, {kHour, 42 * day}, {2 * kHour, 84 * day},
      {0.5 * kSecond, 2 * h},         {25 * kMs, h},           {250 * kMs, h},    {kSecond, 4 * h},
      {30 * kSecond, 120 * h},        {50 * kMs, h},           {100 * kMs, h},    {200 * kMs, h},
      {1.0, 7 * day * 144},  // a day of interval counts 24 hours, not a time of day of 0
  };
  for (const Case& c : cases) EXPECT_EQ(ViewWindowCapMs(c.interval), c.capMs) << Ms(c.interval);
}

TEST(ViewWindow, RegressionFiftyAndHundredMsGaveAnEmptyWindow) {
  for (double interval : {50 * kMs, 100 * kMs}) {
    FakeView v;
    v.interval = interval;
    v.WindowStart = v.first;
    ComputeViewWindow(&v);
    EXPECT_EQ(Ms(v.WindowEnd - v.WindowStart), 3600000) << Ms(interval);
  }
}

TEST(ViewWindow, LengthFromSpanCapAndZoom) {
  struct Case {
    char type;
    DateTime interval;
    DateTime spanDays;
    uint32_t zoom;
    int64_t lengthMs;
  };
  const int64_t h = 3600000, day = 24 * h;
  // For type '5' the length is the smaller of span and cap, divided by the zoom: 7 days / 4 = 1
  // day 18 h. Type '3' has no cap, so its 60 days stay whole at zoom 1. The division is in whole
  // milliseconds, so 7 / 2 gives 3.
  const Case cases[] = {
      {'5', 10 * kMinute, 60, 1, 7 * day},
      {'5', 10 * kMinute, 60, 4, day + 18 * h},
      {'5', kHour, 60, 1, 42 * day},
      {'5', 2 * kHour, 60, 1, 60 * day},
      {'5', kSecond, 3 * kHour, 1, 3 * h},
      {'3', 10 * kMinute, 60, 1, 60 * day},
      {'3', 10 * kMinute, 60, 7, 60 * day / 7},
      {'5', kHour, 60, 0, 42 * day},  // zoom 0 counts as 1
      {'3', kSecond, 7 * kMs, 2, 3},  // remainder dropped
  };
  for (const Case& c : cases) {
    FakeView v;
    v.type = c.type;
    v.interval = c.interval;
    v.latest = v.first + c.spanDays;
    v.ZoomFactor = c.zoom;
    v.WindowStart = v.first;
    ComputeViewWindow(&v);
    EXPECT_EQ(v.WindowStart, v.first);
    EXPECT_EQ(Ms(v.WindowEnd - v.WindowStart), c.lengthMs) << c.type << " " << c.zoom;
    EXPECT_EQ(v.ShownStart, v.WindowStart);
    EXPECT_EQ(v.ShownEnd, v.WindowEnd);
  }
}

TEST(ViewWindow, SlidesBackAtTheEndAndStaysInsideTheMeasurement) {
  FakeView v;  // 60 days, 7-day window
  // Seven days from here would end five days after the last record. The end is held at the last
  // record and the start moves back, so the length is kept.
  v.WindowStart = v.latest - 2;
  ComputeViewWindow(&v);
  EXPECT_EQ(v.WindowEnd, v.latest);
  EXPECT_EQ(Ms(v.WindowEnd - v.WindowStart), 7 * 86400000LL);

  FakeView whole;  // window longer than the measurement
  whole.type = '3';
  // Type '3' shows the whole 60 days, so a start 10 days in leaves no room and falls back to the
  // first record.
  whole.WindowStart = whole.first + 10;
  ComputeViewWindow(&whole);
  EXPECT_EQ(whole.WindowStart, whole.first);
  EXPECT_EQ(whole.WindowEnd, whole.latest);
}

TEST(ViewWindow, RegressionStartBeforeTheFirstRecordGaveAWindowBeforeTheData) {
  FakeView v;
  // Day 0 lies far before the data. The start is raised to the first record before the length is
  // laid out, so the window still has its full 7 days.
  v.WindowStart = 0.0;  // not set yet
  ComputeViewWindow(&v);
  EXPECT_EQ(v.WindowStart, v.first);
  EXPECT_EQ(Ms(v.WindowEnd - v.WindowStart), 7 * 86400000LL);
}

TEST(ViewWindow, NothingWithoutViewOrRecords) {
  ComputeViewWindow(nullptr);
  FakeView v;
  v.hasRecords = false;
  // With no records the call must leave the window fields as they are, which the odd value 5.0
  // makes visible.
  v.WindowStart = v.WindowEnd = 5.0;
  ComputeViewWindow(&v);
  EXPECT_EQ(v.WindowStart, 5.0);
  EXPECT_EQ(v.ShownEnd, 0.0);
}

// Keeps one value per picker. Reading a picker that was never set throws from at(), so a test has
// to fill in those it reads.
class FakePickers : public PickerAccess {
 public:
  DateTime PickerValue(Picker p) const override { return values.at(p); }
  void SetPickerValue(Picker p, DateTime v) override { values[p] = v; }
  std::map<Picker, DateTime> values;
};

TEST(Pickers, PairsCombineAndSplit) {
  FakePickers p;
  // The date picker's own 0.9 must be ignored: the result takes the day from one picker and the
  // 0.25, six in the morning, from the other. Either picker of a pair may be named and gives the
  // same result.
  p.values = {{Picker::DtpFromDate, Date(2026, 3, 1) + 0.9},
              {Picker::DtpFromTime, Date(1899, 12, 30) + 0.25},
              {Picker::DtpToDate, Date(2026, 3, 5)},
              {Picker::DtpToTime, 0.75}};
  EXPECT_EQ(PickerDateTime(p, Picker::DtpFromTime), Date(2026, 3, 1) + 0.25);
  EXPECT_EQ(PickerDateTime(p, Picker::DtpFromDate), Date(2026, 3, 1) + 0.25);
  EXPECT_EQ(PickerDateTime(p, Picker::DtpToDate), Date(2026, 3, 5) + 0.75);

  // Naming one picker writes both of its pair, the whole day to the date and the fraction to the
  // time. The other pair stays as it was.
  SetPickerDateTime(p, Picker::DtpToTime, Date(2026, 4, 2) + 0.5);
  EXPECT_EQ(p.values[Picker::DtpToDate], Date(2026, 4, 2));
  EXPECT_EQ(p.values[Picker::DtpToTime], 0.5);
  EXPECT_EQ(p.values[Picker::DtpFromDate], Date(2026, 3, 1) + 0.9);

  SetPickerDateTime(p, Picker::DtpFromDate, 0.0);  // no date: nothing changes
  EXPECT_EQ(p.values[Picker::DtpFromDate], Date(2026, 3, 1) + 0.9);
}

TEST(FormatSI, Table) {
  struct Case {
    float v;
    const char* text;
  };
  // The prefix goes by magnitude and changes only above a limit, so 1000 stays without one and 1e6
  // is still 1000.00 k. Below 1 the value is shown in m, except 0. Without a prefix a blank takes
  // its place, which explains the two blanks at the end.
  const Case cases[] = {
      {1234.5f, "1.23 k"}, {0.5f, "500.00 m"},   {12.f, "12.00  "},     {0.f, "0.00  "},
      {2.5e9f, "2.50 G"},  {1.5e6f, "1.50 M"},   {-0.25f, "-250.00 m"}, {1000.f, "1000.00  "},
      {1.f, "1.00  "},     {-2000.f, "-2.00 k"}, {1e6f, "1000.00 k"},
  };
  for (const Case& c : cases) {
    bounded_array<float, 8> a;
    a[3] = c.v;
    EXPECT_EQ(FormatSIValue(a, 3, shown::Locale{}), c.text) << c.v;
  }
}

TEST(FormatSI, UserDecimalSeparatorAndSlotCheck) {
  bounded_array<float, 8> a;
  a[0] = 1234.5f;
  shown::Locale comma;
  comma.DecimalSeparator = ',';
  EXPECT_EQ(FormatSIValue(a, 0, comma), "1,23 k");
  EXPECT_THROW(FormatSIValue(a, 8), std::out_of_range);
  // The two helpers accept this local type, so they need only the member names and no particular
  // record class. Different values in the two arrays would expose a mix-up.
  struct Rec {
    bounded_array<float, 8> maxValues, avgValues;
  } r;
  r.maxValues[1] = 2.5e9f;
  r.avgValues[1] = 0.5f;
  EXPECT_EQ(FormatSIMax(r, 1), "2.50 G");
  EXPECT_EQ(FormatSIAvg(r, 1), "500.00 m");
}

}  // namespace
