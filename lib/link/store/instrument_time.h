// The instrument's time: seconds since 2010-01-01 00:00 (its own clock, no
// time zone) with milliseconds beside them, and the conversions to calendar
// fields, signed arithmetic and the times of waveform samples.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace zelvo {

struct InstrumentTime {
  uint32_t seconds = 0;
  uint16_t milliseconds = 0;
};

struct SignedTime {
  uint32_t seconds = 0;
  uint16_t milliseconds = 0;
  uint8_t negative = 0;  // 1 = negative; zero is never negative
  uint8_t spare = 0;
};

struct DateTimeFields {
  uint16_t millisecond = 0;
  uint8_t second = 0;
  uint8_t minute = 0;
  uint8_t hour = 0;
  uint8_t day = 1;      // 1..31
  uint8_t month = 1;    // 1..12 (0-based when the year is given as years since 2000)
  uint8_t weekday = 0;  // 0 = Monday .. 6 = Sunday
  uint16_t year = 2010;
  uint16_t dayOfYear = 0;  // 0-based
  uint8_t daylightSaving = 0;
};

inline constexpr uint16_t kFirstInstrumentYear = 2010;
inline constexpr uint16_t kLastInstrumentYear = 2035;

bool IsInstrumentLeapYear(uint32_t year);
uint32_t DaysInMonth(uint32_t year, uint32_t month1);

DateTimeFields SecondsToDateTime(InstrumentTime t);
DateTimeFields MillisecondsToDateTime(uint64_t ms);

// Accepts a full year (above 2000, month 1-based) or years since 2000 (month
// 0-based). Months beyond the year's end carry into the year; the year is
// capped at 2035; a year before 2010 gives 0 seconds; the daylight-saving
// flag takes one hour off (not below 0).
InstrumentTime DateTimeToSeconds(const DateTimeFields& f);

// "YYYYMMDDhhmmss" (the first 14 characters; more may follow). None when
// shorter or not digits.
std::optional<DateTimeFields> ParseDateTimeText(std::string_view text);

// seconds x 1000 + milliseconds; milliseconds above 999 are not normalised.
uint64_t ToMilliseconds(uint32_t seconds, uint16_t milliseconds);
InstrumentTime SplitMilliseconds(uint64_t ms);

SignedTime SubtractTime(SignedTime a, SignedTime b);
SignedTime AddTime(SignedTime a, SignedTime b);
int CompareTime(SignedTime x, SignedTime y);

// Time of sample i of a waveform record between start and end, for the
// frequency code (0 = 50 Hz, 1 = 60 Hz, 2 = 400 Hz). None for another code.
std::optional<uint64_t> InterpolatedSampleTime(uint64_t start, uint64_t end, uint32_t frequencyCode, uint32_t i);

struct SampleTime {
  uint64_t ms = 0;
  bool ok = false;  // false for an unknown frequency code; ms is then the record time
};
SampleTime OffsetSampleTime(uint64_t recordTime, uint32_t frequencyCode, uint32_t i);

// A file's modification time in local time (milliseconds 0).
DateTimeFields LocalFileTimeToFields(std::time_t mtime);

}  // namespace zelvo
