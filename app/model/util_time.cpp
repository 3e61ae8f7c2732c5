#include "app/model/util_time.h"

#include <cmath>
#include <stdexcept>

#include "app/model/record_kinds.h"
#include "app/platform/shown_text.h"

namespace ks {

namespace {

constexpr int64_t kMsPerHour = 3600000;
constexpr int64_t kMsPerMinute = 60000;

DateTime TimeOfDay(uint64_t msOfDay) { return static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay); }

int64_t ToWholeMs(DateTime days) { return std::llround(days * static_cast<double>(kMsPerDay)); }

bool IsToPicker(Picker p) { return p == Picker::DtpToDate || p == Picker::DtpToTime; }

}  // namespace

DateTime InstrumentTimeToDateTime(uint64_t milliseconds) {
  return kInstrumentEpoch + InstrumentSpanToDateTime(milliseconds);
}

DateTime InstrumentSpanToDateTime(uint64_t milliseconds) {
  const uint64_t days = milliseconds / kMsPerDay;
  return static_cast<double>(days) + TimeOfDay(milliseconds % kMsPerDay);
}

bool IsEventRecordType(uint8_t typeCode) { return KindOf(typeCode).lateEvent; }

int64_t ViewWindowCapMs(DateTime recordingInterval) {
  // The interval in whole milliseconds, split into hours (not limited to a
  // day), minutes, seconds and milliseconds.
  const int64_t total = std::max<int64_t>(0, ToWholeMs(recordingInterval));
  const int64_t hours = total / kMsPerHour;
  const int64_t minutes = (total / kMsPerMinute) % 60;
  const int64_t seconds = (total / 1000) % 60;
  const int64_t ms = total % 1000;
  const int64_t wholeMinutes = hours * 60 + minutes;
  if (wholeMinutes > 0) return 7 * kMsPerDay * wholeMinutes / 10;
  if (ms == 500) return 2 * kMsPerHour;
  if (seconds == 0) return kMsPerHour;  // 25, 50, 100, 250 ms and every other sub-second interval
  return 4 * kMsPerHour * seconds;
}

void ComputeViewWindow(DataWindow* view) {
  if (!view) return;
  DateTime first = 0.0, latest = 0.0;
  if (!view->RecordTimes(first, latest)) return;
  int64_t length = std::max<int64_t>(0, ToWholeMs(latest - first));
  if (ViewIsType5(view)) length = std::min(length, ViewWindowCapMs(view->RecordingInterval()));
  length /= view->ZoomFactor == 0 ? 1 : view->ZoomFactor;
  const DateTime lengthDays = static_cast<double>(length) / static_cast<double>(kMsPerDay);

  // A start before the first record (not set yet) begins at the first, so the
  // window lies on the data and keeps its length.
  DateTime start = std::max(view->WindowStart, first);
  DateTime end = start + lengthDays;
  if (end > latest) {
    // Past the latest time stamp: end there and keep the length by moving back.
    end = latest;
    start = end - lengthDays;
  }
  if (start < first) start = first;
  view->WindowStart = start;
  view->WindowEnd = end;
  view->ShownStart = start;
  view->ShownEnd = end;
}

DateTime PickerDateTime(const PickerAccess& pickers, Picker picker) {
  const bool to = IsToPicker(picker);
  const DateTime date = pickers.PickerValue(to ? Picker::DtpToDate : Picker::DtpFromDate);
  const DateTime time = pickers.PickerValue(to ? Picker::DtpToTime : Picker::DtpFromTime);
  return std::trunc(date) + std::fabs(time - std::trunc(time));
}

void SetPickerDateTime(PickerAccess& pickers, Picker picker, DateTime value) {
  if (value == 0.0) return;
  const bool to = IsToPicker(picker);
  const DateTime date = std::trunc(value);
  pickers.SetPickerValue(to ? Picker::DtpToDate : Picker::DtpFromDate, date);
  pickers.SetPickerValue(to ? Picker::DtpToTime : Picker::DtpFromTime, std::fabs(value - date));
}

std::string FormatSIValue(const bounded_array<float, 8>& values, size_t slot, const shown::Locale& locale) {
  if (slot >= values.capacity) throw std::out_of_range("slot " + std::to_string(slot) + " of 8");
  const double v = values[slot];
  const double a = std::fabs(v);
  char letter = ' ';
  double shown = v;
  if (a > 1000000000.0) {
    letter = 'G';
    shown = v * 0.000000001;
  } else if (a > 1000000.0) {
    letter = 'M';
    shown = v * 0.000001;
  } else if (a > 1000.0) {
    letter = 'k';
    shown = v * 0.001;
  } else if (a > 0.0 && a < 1.0) {
    letter = 'm';
    shown = v * 1000.0;
  }
  std::string text = shown::FormatFloatPicture("0.00", shown, locale);
  text += ' ';
  text += letter;
  return text;
}

std::string FormatSIValue(const bounded_array<float, 8>& values, size_t slot) {
  return FormatSIValue(values, slot, shown::CurrentLocale());
}

}  // namespace ks
