#include "app/reports/dialog/report_plan.h"

#include <algorithm>
#include <cmath>

#include "app/model/record_kinds.h"

namespace ks::reports {

ReportSpan ReportRange(double initialDate, int initialHour, double finalDate, int finalHour, double firstTime,
                       double lastTime) {
  constexpr double kMsPerDay = 86400000.0;
  ReportSpan span;
  span.start = initialDate + initialHour * 3600000.0 / kMsPerDay;
  span.end = finalDate + (finalHour * 3600000.0 + 59 * 60000.0 + 59 * 1000.0) / kMsPerDay;
  if (firstTime > span.start) span.start = firstTime;
  if (lastTime < span.end) span.end = lastTime;
  return span;
}

double FirstWindowEnd(double start, double end, double interval, bool forceLimit, bool week) {
  double d = start + interval;
  if (forceLimit && interval > 0.0) {
    d = std::trunc(start) + (week ? 7.0 : 1.0);
    while (d > start + kHalfSecondDays + interval) d -= interval;
  }
  return std::min(d, end);
}

int32_t LastIndexUntil(const std::vector<PlanRecord>& records, double time) {
  const double limit = time + kLookupSlackDays;
  const auto it =
      std::upper_bound(records.begin(), records.end(), limit, [](double t, const PlanRecord& r) { return t < r.time; });
  const auto n = static_cast<int32_t>(it - records.begin());
  return n > 0 ? n - 1 : 0;
}

namespace {

bool IsScreen(const PlanRecord& r) { return r.typeCode == code::MapaDeBits; }

// The windows of one stretch: the first runs from firstStart to the last
// record at or before firstEnd, each later one starts at the record after the
// previous one's last and ends at the last record within one interval of its
// start. Every window advances the index, so the loop ends on equal stamps and
// at the stretch's last record.
std::vector<PlanWindow> WindowsOf(const std::vector<PlanRecord>& records, const PlanStretch& s, double firstStart,
                                  double firstEnd, double interval) {
  std::vector<PlanWindow> out;
  PlanWindow w{firstStart, firstEnd, LastIndexUntil(records, firstEnd)};
  if (w.last > s.last || w.end > s.end) w = {firstStart, s.end, s.last};
  if (w.last < s.first) w.last = s.first;
  w.end = records[w.last].time;
  for (;;) {
    out.push_back(w);
    if (w.end >= s.end || w.last >= s.last) break;
    const int32_t next = w.last + 1;
    w.start = records[next].time;
    w.last = std::min(LastIndexUntil(records, w.start + interval), s.last);
    if (w.last < next) w.last = next;
    w.end = std::min(records[w.last].time, s.end);
  }
  return out;
}

}  // namespace

std::vector<PlanStretch> PlanReport(const std::vector<PlanRecord>& records, const PlanRequest& request) {
  std::vector<PlanStretch> out;
  if (records.empty()) return out;
  const double start = std::max(request.start, records.front().time);
  const double end = std::min(request.end, records.back().time);
  const auto n = static_cast<int32_t>(records.size());
  const int32_t lastUntilEnd = LastIndexUntil(records, end);
  int32_t i = 0;
  while (i < n) {
    const PlanRecord& r = records[i];
    if (IsScreen(r) || r.time < start || r.time >= end) {
      ++i;
      continue;
    }
    PlanStretch s;
    s.first = i;
    // Only a screen from this record on ends the stretch, and never past end.
    s.last = lastUntilEnd;
    for (int32_t k = i + 1; k < n && k <= lastUntilEnd; ++k)
      if (IsScreen(records[k])) {
        s.last = k;
        break;
      }
    s.start = r.time;
    s.end = records[s.last].time;
    // The report's first window starts at the report start (raised only to
    // the first record's time) and ends one interval later; a later stretch's
    // first window starts at its own first record.
    const double firstStart = out.empty() ? start : s.start;
    const double firstEnd = FirstWindowEnd(firstStart, end, request.interval, request.forceLimit, request.week);
    s.windows = WindowsOf(records, s, firstStart, firstEnd, request.interval);
    out.push_back(std::move(s));
    i = out.back().last + 1;
  }
  return out;
}

std::vector<PlanRecord> PlanRecordsOf(const ks::vector& store) {
  std::vector<PlanRecord> out;
  const int32_t n = store.ItemCount();
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const OwnedRecord rec = store.CopyItemAt(i);
    out.push_back({rec ? rec->timeStamp : 0.0, store.InfoAt(i).typeCode});
  }
  return out;
}

}  // namespace ks::reports
