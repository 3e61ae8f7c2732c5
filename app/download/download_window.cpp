#include "app/download/download_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/download/download_texts.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::download {

int64_t DateTimeToMs(DateTime t) { return std::llround(t * static_cast<double>(kMsPerDay)); }
DateTime MsToDateTime(int64_t ms) { return static_cast<double>(ms) / static_cast<double>(kMsPerDay); }

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t TimeOfDayMs(int64_t ms) { return ms - FloorDiv(ms, kMsPerDay) * kMsPerDay; }

std::string Format(DateTime t, bool seconds) {
  const int64_t tod = TimeOfDayMs(DateTimeToMs(t));
  char text[16];
  if (seconds)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(tod / 3600000),
                  static_cast<int>(tod / 60000 % 60), static_cast<int>(tod / 1000 % 60));
  else
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(tod / 3600000), static_cast<int>(tod / 60000 % 60));
  return text;
}

// Entries from first in steps while they are not after last; the entry
// before the step that would pass last is last itself.
std::vector<TimeEntry> Steps(int64_t first, int64_t last, int64_t step, bool seconds) {
  std::vector<TimeEntry> out;
  for (int64_t t = first; t <= last; t += step) {
    const bool lastOne = t + step > last && t < last;
    const int64_t at = lastOne ? last : t;
    out.push_back({MsToDateTime(at), Format(MsToDateTime(at), seconds)});
    if (lastOne) break;
  }
  return out;
}

}  // namespace

int64_t DayOf(DateTime t) { return FloorDiv(DateTimeToMs(t), kMsPerDay); }

std::string FormatHourMinute(DateTime t) { return Format(t, false); }
std::string FormatHourMinuteSecond(DateTime t) { return Format(t, true); }

std::vector<int64_t> WindowDays(bool monitor, DateTime measurementStart, DateTime measurementEnd,
                                const std::vector<DateTime>& recordTimes) {
  std::vector<int64_t> days;
  if (monitor) {
    for (int64_t d = DayOf(measurementStart); d <= DayOf(measurementEnd); ++d) days.push_back(d);
    return days;
  }
  for (DateTime t : recordTimes) {
    const int64_t d = DayOf(t);
    bool seen = false;
    for (int64_t x : days) seen = seen || x == d;
    if (!seen) days.push_back(d);
  }
  return days;
}

std::vector<DateTime> WindowTimes(const std::vector<DateTime>& previewTimes, DateTime measurementStart,
                                  DateTime measurementEnd) {
  if (!previewTimes.empty() || measurementStart >= measurementEnd) return previewTimes;
  std::vector<DateTime> times = {measurementStart};
  for (int64_t d = DayOf(measurementStart) + 1; d <= DayOf(measurementEnd); ++d) {
    const DateTime midnight = MsToDateTime(d * kMsPerDay);
    if (midnight < measurementEnd) times.push_back(midnight);
  }
  times.push_back(measurementEnd);
  return times;
}

std::vector<TimeEntry> FillTimesMonitor(int64_t day, DateTime measurementStart, DateTime measurementEnd) {
  const int64_t startMs = DateTimeToMs(measurementStart), endMs = DateTimeToMs(measurementEnd);
  const int64_t base = day * kMsPerDay;
  const int64_t subHour = TimeOfDayMs(startMs) % 3600000;
  const int64_t first = DayOf(measurementStart) == day ? startMs : base + subHour;
  const int64_t last = DayOf(measurementEnd) == day ? endMs : base + 23 * 3600000 + subHour;
  if (first <= last) return Steps(first, last, 3600000, false);
  return {{MsToDateTime(last), Format(MsToDateTime(last), true)},
          {MsToDateTime(first), Format(MsToDateTime(first), true)}};
}

std::vector<TimeEntry> FillTimesFromPreview(int64_t day, const std::vector<DateTime>& recordTimes, DateTime duration,
                                            DateTime interval) {
  if (recordTimes.empty()) return {};
  const int64_t base = day * kMsPerDay;
  size_t firstOfDay = recordTimes.size(), lastOfDay = recordTimes.size();
  for (size_t i = 0; i < recordTimes.size(); ++i) {
    if (DayOf(recordTimes[i]) != day) continue;
    if (firstOfDay == recordTimes.size()) firstOfDay = i;
    lastOfDay = i;
  }
  const int64_t firstMs = DateTimeToMs(recordTimes.front()), lastMs = DateTimeToMs(recordTimes.back());
  const int64_t first = firstOfDay == 0 ? firstMs : base + TimeOfDayMs(firstMs) % 60000;
  const int64_t last =
      lastOfDay == recordTimes.size() - 1 ? lastMs : base + 23 * 3600000 + 59 * 60000 + TimeOfDayMs(lastMs) % 60000;
  if (DateTimeToMs(duration) > 2 * 60000 && first <= last) {
    const int64_t step = std::max<int64_t>(DateTimeToMs(interval), 60000);
    return Steps(first, last, step, true);
  }
  return {{MsToDateTime(first), Format(MsToDateTime(first), true)},
          {MsToDateTime(last), Format(MsToDateTime(last), true)}};
}

uint32_t IntervalToMs(DateTime interval) {
  const int64_t ms = DateTimeToMs(interval);
  return ms <= 0 ? 0u : static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

namespace {

int32_t IndexOf(DateTime at, DateTime measurementStart, DateTime interval) {
  const int64_t step = DateTimeToMs(interval);
  if (step <= 0) return 0;
  const int64_t n = FloorDiv(DateTimeToMs(at) - DateTimeToMs(measurementStart), step);
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t FirstRecordIndexOf(DateTime windowStart, DateTime measurementStart, DateTime interval) {
  return IndexOf(windowStart, measurementStart, interval);
}

int32_t LastRecordIndexOf(DateTime windowEnd, DateTime measurementStart, DateTime interval) {
  const int32_t n = IndexOf(windowEnd, measurementStart, interval);
  if (n == 0 && DateTimeToMs(interval) > 0 && DateTimeToMs(windowEnd) > DateTimeToMs(measurementStart)) return 1;
  return n;
}

uint64_t TrendQueryStartOf(uint64_t firstPixelMs, int32_t firstRecordIndex, uint32_t intervalMs) {
  return firstPixelMs +
         static_cast<uint64_t>(static_cast<int64_t>(firstRecordIndex) * static_cast<int64_t>(intervalMs));
}

namespace {

DateTime SnapBetween(DateTime edge, const std::vector<TimeEntry>& entries) {
  const int64_t e = DateTimeToMs(edge);
  const int64_t base = FloorDiv(e, kMsPerDay) * kMsPerDay;
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    const int64_t a = base + TimeOfDayMs(DateTimeToMs(entries[i].time));
    const int64_t b = base + TimeOfDayMs(DateTimeToMs(entries[i + 1].time));
    if (a < e && e < b) return MsToDateTime(e - a < b - e ? a : b);
  }
  return edge;
}

}  // namespace

DateTime SnapBandEnd(DateTime e, DateTime lastRecordTime, const std::vector<TimeEntry>& endTimes) {
  if (e > lastRecordTime) return lastRecordTime;
  return SnapBetween(e, endTimes);
}

DateTime SnapBandStart(DateTime s, DateTime firstRecordTime, const std::vector<TimeEntry>& startTimes) {
  if (s < firstRecordTime) return firstRecordTime;
  return SnapBetween(s, startTimes);
}

std::string WindowWarningText(WindowWarning warning) {
  switch (warning) {
    case WindowWarning::None: return {};
    case WindowWarning::ShorterInterval: return DownloadTexts().Line(DialogMemo::MemoWarnings, 1);
    case WindowWarning::TillBeforeFrom: return DownloadTexts().Line(DialogMemo::MemoWarnings, 2);
    case WindowWarning::TimeDecoding: return texts::Tx(texts::Label::CadenaErrorDecodingTime);
  }
  return {};
}

}  // namespace ks::download
