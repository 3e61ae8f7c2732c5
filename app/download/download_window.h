// The time window of a download: the date and time lists of the dialog, the
// window as record indexes, the snapping of the preview's colour band, and
// the query starts. Plain functions of date-times (days since 1899-12-30);
// the dialog fills its lists from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/base.h"

namespace ks::download {

inline constexpr int64_t kMsPerDay = 86400000;

// A date-time as whole milliseconds since 1899-12-30, and back.
int64_t DateTimeToMs(DateTime t);
DateTime MsToDateTime(int64_t ms);
// The day (whole days) of a date-time.
int64_t DayOf(DateTime t);

// "hh:mm" / "hh:mm:ss" of a date-time's time of day.
std::string FormatHourMinute(DateTime t);
std::string FormatHourMinuteSecond(DateTime t);

// One entry of a time list: the date-time it stands for and its text.
struct TimeEntry {
  DateTime time = 0;
  std::string text;
};

// The days of the date lists: every day from start to end in monitor mode,
// else each day of a preview record once, in record order.
std::vector<int64_t> WindowDays(bool monitor, DateTime measurementStart, DateTime measurementEnd,
                                const std::vector<DateTime>& recordTimes);

// The times the date and time lists are filled from: the preview records',
// or, when the store has no preview (its overview unreadable, its trend
// records whole), the measurement's start, each midnight after it and its end.
std::vector<DateTime> WindowTimes(const std::vector<DateTime>& previewTimes, DateTime measurementStart,
                                  DateTime measurementEnd);

// The time list of a monitor-mode measurement for the day shown: hourly from
// its first time, the last entry its last time.
std::vector<TimeEntry> FillTimesMonitor(int64_t day, DateTime measurementStart, DateTime measurementEnd);
// The time list of a measurement with a preview for the day shown: in steps
// of the interval (at least a minute) when it lasts more than two minutes,
// else its first and last time.
std::vector<TimeEntry> FillTimesFromPreview(int64_t day, const std::vector<DateTime>& recordTimes, DateTime duration,
                                            DateTime interval);

// IntervalToMs: the interval's days and time of day in milliseconds (unsigned 32-bit).
uint32_t IntervalToMs(DateTime interval);

// The window start and end as counts of whole intervals from the
// measurement's start, in whole milliseconds. An interval of 0 (a store
// without trend intervals) gives 0. The end counts 1 when it lies after the
// start but within the first interval.
int32_t FirstRecordIndexOf(DateTime windowStart, DateTime measurementStart, DateTime interval);
int32_t LastRecordIndexOf(DateTime windowEnd, DateTime measurementStart, DateTime interval);

// The trend query's start: the first pixel's time + the intervals skipped.
uint64_t TrendQueryStartOf(uint64_t firstPixelMs, int32_t firstRecordIndex, uint32_t intervalMs);

// The colour band's edge snapped: past the outer record (after the last, or
// before the first) to that record's time; else to the nearer of the two
// neighbouring time entries (as times of day on the edge's day; the later
// one when exactly half-way). An edge on an entry or outside every pair stays.
DateTime SnapBandEnd(DateTime e, DateTime lastRecordTime, const std::vector<TimeEntry>& endTimes);
DateTime SnapBandStart(DateTime s, DateTime firstRecordTime, const std::vector<TimeEntry>& startTimes);

// The window warnings of the dialog (the lines of MemoWarnings, the main window's time error).
enum class WindowWarning : int32_t { None = 0, ShorterInterval = 1, TillBeforeFrom = 2, TimeDecoding = 3 };
// The warning text of a code: MemoWarnings lines 1 and 2, "Error decoding time"; empty for None.
std::string WindowWarningText(WindowWarning warning);

// The window is empty: start at or after the end, both set.
inline bool WindowReversed(DateTime start, DateTime end) { return start != 0 && end != 0 && start >= end; }

}  // namespace ks::download
