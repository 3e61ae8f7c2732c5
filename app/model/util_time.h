// Instrument time, the view's time window, the date pickers and SI value text.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/base.h"
#include "app/model/bounded_array.h"
#include "app/model/data_window.h"
#include "app/platform/shown_text.h"

namespace ks {

inline constexpr DateTime kInstrumentEpoch = 40179.0;  // 2010-01-01 00:00
inline constexpr int64_t kMsPerDay = 86400000;

// Milliseconds since 2010-01-01 00:00 (the instrument's clock) as a date-time,
// exact to the millisecond.
DateTime InstrumentTimeToDateTime(uint64_t milliseconds);
// The same count as a span: days and the time of day, without the date.
DateTime InstrumentSpanToDateTime(uint64_t milliseconds);

// True for the event records: 'D' 68, 'I' 73, 'P' 80, 'S' 83, 'T' 84, '_' 95.
bool IsEventRecordType(uint8_t typeCode);

// ---- view time window

// Longest window of a Tavik measurement in whole milliseconds, by its
// recording interval: 7 days per 10 minutes of interval from one minute up;
// below one minute 2 h for a 500 ms part, 4 h per second of interval, and 1 h
// below one second.
int64_t ViewWindowCapMs(DateTime recordingInterval);

// Recomputes view's WindowStart and WindowEnd (and the shown copies) from its
// records, its zoom factor and, for instrument type '5', the cap of its
// recording interval. The window keeps its length by moving back from the
// latest time stamp and never starts before the first. Nothing happens for a
// null view or one without records.
void ComputeViewWindow(DataWindow* view);

// ---- date and time pickers of the main window

enum class Picker { DtpFromDate, DtpFromTime, DtpToDate, DtpToTime };

// Read and write access to the four pickers; the main window implements it.
class PickerAccess {
 public:
  virtual ~PickerAccess() = default;
  virtual DateTime PickerValue(Picker picker) const = 0;
  virtual void SetPickerValue(Picker picker, DateTime value) = 0;
};

// The date of the pair's date picker with the time of day of its time picker
// (the "To" pair for DtpToDate and DtpToTime, else the "From" pair).
DateTime PickerDateTime(const PickerAccess& pickers, Picker picker);
// The pair gets value: its date at 00:00 and its time of day. 0.0 (no date) changes nothing.
void SetPickerDateTime(PickerAccess& pickers, Picker picker, DateTime value);

// ---- SI value text

// Element slot of values with an SI prefix: two decimals as the user writes
// them (the installed locale, or the one given), a blank and the letter G, M, k
// or m (a blank for 0 and 1..1000): 1234.5 gives "1.23 k", 12 gives "12.00  ".
// std::out_of_range for a slot beyond the array.
std::string FormatSIValue(const bounded_array<float, 8>& values, size_t slot);
std::string FormatSIValue(const bounded_array<float, 8>& values, size_t slot, const shown::Locale& locale);

template <typename Record>
std::string FormatSIMax(const Record& record, size_t slot) {
  return FormatSIValue(record.maxValues, slot);
}
template <typename Record>
std::string FormatSIAvg(const Record& record, size_t slot) {
  return FormatSIValue(record.avgValues, slot);
}

}  // namespace ks
