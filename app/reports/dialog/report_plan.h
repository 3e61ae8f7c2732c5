// The printed report's stretches and windows, planned from the record times
// and type codes alone: a stretch runs from a record in [start, end) to the
// next screen record after it (or the last record at or before end), and each
// stretch is cut into windows of the group interval. Qt-free; the print job
// walks the plan.
#pragma once

#include <cstdint>
#include <vector>

#include "app/model/container.h"

namespace ks::reports {

// Half a second in days: the slack of the forced first-window end.
inline constexpr double kHalfSecondDays = 5.787037037037037e-6;
// Half a millisecond in days: record stamps are whole milliseconds, so a
// window end found by adding intervals may fall a rounding short of a stamp.
inline constexpr double kLookupSlackDays = 0.5 / 86400000.0;

struct PlanRecord {
  double time = 0.0;
  uint8_t typeCode = 0;
};

struct PlanRequest {
  double start = 0.0;       // report start (days)
  double end = 0.0;         // report end (days)
  double interval = 0.0;    // group interval (days)
  bool forceLimit = false;  // first window ends on a whole multiple of the interval
  bool week = false;        // the interval is "1 week"
};

struct PlanWindow {
  double start = 0.0, end = 0.0;
  int32_t last = 0;  // index of the window's last record
};

struct PlanStretch {
  int32_t first = 0, last = 0;      // record indices
  double start = 0.0, end = 0.0;    // their times
  std::vector<PlanWindow> windows;  // never empty
};

// The report range from the dialog's lists: the chosen dates (whole days)
// and the hours of their items' data, start at hour:00:00, end at
// hour:59:59, kept within the first and the last record's times.
struct ReportSpan {
  double start = 0.0, end = 0.0;
};
ReportSpan ReportRange(double initialDate, int initialHour, double finalDate, int finalHour, double firstTime,
                       double lastTime);

// The end of the first window of a stretch that starts at start.
double FirstWindowEnd(double start, double end, double interval, bool forceLimit, bool week);

// Last index whose time is at most time (with the lookup slack); 0 when none is.
int32_t LastIndexUntil(const std::vector<PlanRecord>& records, double time);

// The report's stretches. start is raised to the first record's time and end
// lowered to the last record's time, as the report range does. The first
// window of the first stretch starts at start and its end is found from
// start; the first window of a later stretch starts at the stretch's first
// record.
std::vector<PlanStretch> PlanReport(const std::vector<PlanRecord>& records, const PlanRequest& request);

// The times and codes of a store.
std::vector<PlanRecord> PlanRecordsOf(const ks::vector& store);

}  // namespace ks::reports
