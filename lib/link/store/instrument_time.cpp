/*
 * Converts between instrument time (seconds and milliseconds since the start of 2010), calendar
 * fields and millisecond counts, and works out the times of single waveform samples. Both calendar
 * directions build on the same year and month lengths, so they agree with each other. Signed times
 * are added and subtracted as one signed millisecond number and then split again. Results that do
 * not fit the 32-bit seconds are limited rather than wrapped.
 */
#include "lib/link/store/instrument_time.h"

#include <cmath>
#include <limits>

namespace zelvo {
namespace {

constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

uint32_t DaysInYear(uint32_t year) { return IsInstrumentLeapYear(year) ? 366 : 365; }

// Days from 2010-01-01 to 1 January of year.
uint64_t DaysBeforeYear(uint32_t year) {
  uint64_t days = 0;
  for (uint32_t y = kFirstInstrumentYear; y < year; ++y) days += DaysInYear(y);
  return days;
}

int64_t ToSignedMs(SignedTime t) {
  int64_t v = static_cast<int64_t>(t.seconds) * 1000 + t.milliseconds;
  return t.negative ? -v : v;
}

SignedTime FromSignedMs(int64_t v) {
  SignedTime r;
  r.negative = v < 0 ? 1 : 0;
  // Adding 1 before negating avoids overflow for the lowest int64_t, whose positive counterpart
  // does not exist.
  uint64_t mag = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
  uint64_t secs = mag / 1000;
  if (secs > std::numeric_limits<uint32_t>::max()) {
    // Too large a magnitude becomes the highest time that fits, with 999 ms, and keeps its sign.
    r.seconds = std::numeric_limits<uint32_t>::max();
    r.milliseconds = 999;
  } else {
    r.seconds = static_cast<uint32_t>(secs);
    r.milliseconds = static_cast<uint16_t>(mag % 1000);
  }
  return r;
}

}  // namespace

// Every fourth year counts, with no exception for centuries.
bool IsInstrumentLeapYear(uint32_t year) { return year % 4 == 0; }

uint32_t DaysInMonth(uint32_t year, uint32_t month1) {
  if (month1 < 1 || month1 > 12) return 0;
  if (month1 == 2 && IsInstrumentLeapYear(year)) return 29;
  return kMonthDays[month1 - 1];
}

// Takes off whole years, then whole months. For 5184000 s, 60 days remain in 2010; less 31 and 28
// leaves 1, so the date is 2 March, with dayOfYear 60 counted from 0.
DateTimeFields SecondsToDateTime(InstrumentTime t) {
  DateTimeFields f;
  uint32_t days = t.seconds / 86400;
  uint32_t rest = t.seconds % 86400;
  uint32_t year = kFirstInstrumentYear;
  while (days >= DaysInYear(year)) {
    days -= DaysInYear(year);
    ++year;
  }
  uint32_t month = 1;
  uint32_t before = 0;
  // days is below the length of the year here, so the loop ends by December and never reaches a
  // month for which DaysInMonth gives 0.
  while (days >= DaysInMonth(year, month)) {
    days -= DaysInMonth(year, month);
    before += DaysInMonth(year, month);
    ++month;
  }
  f.year = static_cast<uint16_t>(year);
  f.month = static_cast<uint8_t>(month);
  f.day = static_cast<uint8_t>(days + 1);
  f.dayOfYear = static_cast<uint16_t>(before + days);
  // 1 January 2010 was a Friday; adding 4 makes Monday 0 and Sunday 6.
  f.weekday = static_cast<uint8_t>((f.dayOfYear + DaysBeforeYear(year) + 4) % 7);
  f.hour = static_cast<uint8_t>(rest / 3600);
  f.minute = static_cast<uint8_t>(rest % 3600 / 60);
  f.second = static_cast<uint8_t>(rest % 60);
  f.millisecond = t.milliseconds;
  f.daylightSaving = 0;
  return f;
}

DateTimeFields MillisecondsToDateTime(uint64_t ms) { return SecondsToDateTime(SplitMilliseconds(ms)); }

// Accepts two forms: a year above 2000 with months from 1, or an offset from 2000 with months from
// 0. Thus 2024 with month 3 and 24 with month 2 both mean March 2024.
InstrumentTime DateTimeToSeconds(const DateTimeFields& f) {
  int64_t year = f.year;
  int64_t month0 = f.month;
  if (year > 2000) {
    month0 -= 1;
  } else {
    year += 2000;
  }
  if (month0 < 0) {  // a full year with month 0: before January
    year -= 1;
    month0 += 12;
  }
  // Surplus months carry into the year: 2024 with month 14 becomes February 2025.
  year += month0 / 12;
  month0 %= 12;
  if (year > kLastInstrumentYear) year = kLastInstrumentYear;
  InstrumentTime r;
  r.milliseconds = f.millisecond;
  // Earlier dates give 0 seconds but keep the milliseconds.
  if (year < kFirstInstrumentYear) return r;
  int64_t days = static_cast<int64_t>(DaysBeforeYear(static_cast<uint32_t>(year)));
  for (int64_t m = 1; m <= month0; ++m) days += DaysInMonth(static_cast<uint32_t>(year), static_cast<uint32_t>(m));
  // Signed arithmetic lets day 0 mean the last day of the month before; a result before 2010 is
  // raised to 0 below.
  days += static_cast<int64_t>(f.day) - 1;
  int64_t secs = days * 86400 + int64_t{f.hour} * 3600 + int64_t{f.minute} * 60 + f.second;
  // Instrument seconds carry no summer time, so a flagged clock time moves back one hour.
  // SecondsToDateTime does not restore the flag.
  if (f.daylightSaving) secs -= 3600;
  if (secs < 0) secs = 0;
  if (secs > std::numeric_limits<uint32_t>::max()) secs = std::numeric_limits<uint32_t>::max();
  r.seconds = static_cast<uint32_t>(secs);
  return r;
}

// Reads year, month, day, hour, minute and second as 14 digits and ignores what follows. Only the
// digits are checked, not the ranges: month 13 passes and is carried over by DateTimeToSeconds.
std::optional<DateTimeFields> ParseDateTimeText(std::string_view text) {
  if (text.size() < 14) return std::nullopt;
  auto num = [&](size_t at, size_t n) -> std::optional<uint32_t> {
    uint32_t v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    return v;
  };
  auto y = num(0, 4), mo = num(4, 2), d = num(6, 2), h = num(8, 2), mi = num(10, 2), s = num(12, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  DateTimeFields f;
  f.year = static_cast<uint16_t>(*y);
  f.month = static_cast<uint8_t>(*mo);
  f.day = static_cast<uint8_t>(*d);
  f.hour = static_cast<uint8_t>(*h);
  f.minute = static_cast<uint8_t>(*mi);
  f.second = static_cast<uint8_t>(*s);
  f.millisecond = 0;
  f.daylightSaving = 0;
  return f;
}

uint64_t ToMilliseconds(uint32_t seconds, uint16_t milliseconds) { return uint64_t{seconds} * 1000 + milliseconds; }

InstrumentTime SplitMilliseconds(uint64_t ms) {
  InstrumentTime t;
  uint64_t secs = ms / 1000;
  t.seconds =
      secs > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(secs);
  t.milliseconds = static_cast<uint16_t>(ms % 1000);
  return t;
}

// 1.200 s minus 2.500 s, for example, is -1300 ms, which splits into negative, 1 s and 300 ms.
SignedTime SubtractTime(SignedTime a, SignedTime b) { return FromSignedMs(ToSignedMs(a) - ToSignedMs(b)); }
SignedTime AddTime(SignedTime a, SignedTime b) { return FromSignedMs(ToSignedMs(a) + ToSignedMs(b)); }

int CompareTime(SignedTime x, SignedTime y) {
  // The sign decides first, so a negative zero would sort below a positive one; FromSignedMs never
  // produces a negative zero.
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  int r = 0;
  if (x.seconds != y.seconds)
    r = x.seconds < y.seconds ? -1 : 1;
  else if (x.milliseconds != y.milliseconds)
    r = x.milliseconds < y.milliseconds ? -1 : 1;
  // Among negative times the larger magnitude is the earlier one, so the order is reversed.
  return x.negative ? -r : r;
}

// Spreads the samples evenly from start to end and rounds to the nearest millisecond. With code 0,
// start 1000 and end 1200, sample 375 lies at 1000 + 200 * 375 / 750 = 1100.
std::optional<uint64_t> InterpolatedSampleTime(uint64_t start, uint64_t end, uint32_t frequencyCode, uint32_t i) {
  double n;
  switch (frequencyCode) {
    case 0:
    case 2: n = 750.0; break;
    case 1: n = 900.0; break;
    default: return std::nullopt;
  }
  // The signed cast turns an end before start into a negative span instead of a huge one.
  double span = static_cast<double>(static_cast<int64_t>(end - start));
  int64_t offset = static_cast<int64_t>(span * i / n + 0.5);
  return start + static_cast<uint64_t>(offset);
}

// Places a sample from the record time alone, with sample 0 lying 200 ms before it. For code 0,
// sample 375 gives 375 * 4 / 15 - 200 = -100 ms, and sample 750 would fall on the record time
// itself.
SampleTime OffsetSampleTime(uint64_t recordTime, uint32_t frequencyCode, uint32_t i) {
  int64_t offset;
  switch (frequencyCode) {
    case 0: offset = static_cast<int64_t>(uint64_t{i} * 4 / 15) - 200; break;
    case 1: offset = static_cast<int64_t>(uint64_t{i} * 2 / 9) - 200; break;
    case 2: offset = static_cast<int64_t>(i * 32.6 / 750.0 - 200.0); break;
    default: return {recordTime, false};
  }
  // A sample that would lie before time 0 is set to 0 and still reported as valid.
  if (offset < 0 && static_cast<uint64_t>(-offset) > recordTime) return {0, true};
  return {recordTime + static_cast<uint64_t>(offset), true};
}

DateTimeFields LocalFileTimeToFields(std::time_t mtime) {
  DateTimeFields f;
  std::tm tm{};
  if (!localtime_r(&mtime, &tm)) return f;
  f.year = static_cast<uint16_t>(tm.tm_year + 1900);
  f.month = static_cast<uint8_t>(tm.tm_mon + 1);
  f.day = static_cast<uint8_t>(tm.tm_mday);
  f.hour = static_cast<uint8_t>(tm.tm_hour);
  f.minute = static_cast<uint8_t>(tm.tm_min);
  f.second = static_cast<uint8_t>(tm.tm_sec);
  // tm_wday counts from Sunday; the shift makes Monday 0, as in SecondsToDateTime.
  f.weekday = static_cast<uint8_t>((tm.tm_wday + 6) % 7);
  f.dayOfYear = static_cast<uint16_t>(tm.tm_yday);
  f.millisecond = 0;
  // The fields hold the local clock time as it reads, so DateTimeToSeconds takes no summer hour
  // off it.
  f.daylightSaving = 0;
  return f;
}

}  // namespace zelvo
