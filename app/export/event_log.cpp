#include "app/export/event_log.h"

#include <algorithm>

#include "app/export/obrix_format.h"

namespace ks::exporting {

namespace {

struct SubTypeTexts {
  const char* type;
  const char* unit;
};

// By sub type code 0..17 (the peer's own spellings).
constexpr SubTypeTexts kSubTypes[] = {
    {"RMS", "A"},       {"HARMONICS", "V"},  {"THD", ""},        {"PLT", "%"},
    {"DIP", "V"},       {"ITERRUPTION", ""}, {"SWELL", "V"},     {"RAPID VOLTAGE CHANGE", ""},
    {"EVENT HZ", ""},   {"UNBALANCE", "%"},  {"EVENT SIG1", ""}, {"EVENT SIG2", ""},
    {"EVENT FULL", ""}, {"TRANSIENT", "V"},  {"UNKNOWN", ""},    {"PST", ""},
    {"UNB VZERO", ""},  {"MAX", ""},
};
constexpr size_t kSubTypeCount = sizeof kSubTypes / sizeof kSubTypes[0];

}  // namespace

const char* EventTypeText(uint8_t subType) { return subType < kSubTypeCount ? kSubTypes[subType].type : "UNKNOWN"; }
const char* EventUnitText(uint8_t subType) { return subType < kSubTypeCount ? kSubTypes[subType].unit : ""; }
std::string EventInputText(uint8_t phase) { return "L" + std::to_string(phase + 1); }
const char* EventDirectionText(uint8_t crossing) { return crossing == 0 ? "UP" : "DOWN"; }
bool EventStartsBefore(const MONITOR_EVENT& a, const MONITOR_EVENT& b) { return a.Start < b.Start; }

std::string EventRow(const MONITOR_EVENT& e, const charts::LabelLocale& locale) {
  const auto sub = static_cast<uint8_t>(e.SubType & 0xFF);
  std::string row = obrix::TimeText(e.Start, locale) + "," + EventInputText(static_cast<uint8_t>(e.Phase & 0xFF)) +
                    "," + EventTypeText(sub) + ",";
  if (e.MainType & 1u) {
    row += std::string(",") + EventDirectionText(static_cast<uint8_t>(e.Crossing & 0xFF)) + ",,";
  } else {
    if (sub == MET_HX) row += std::to_string(e.Harmonic);
    row += ",," + obrix::DurationText(e.Duration, locale) + ",";
  }
  return row + obrix::Number(e.Level) + "," + EventUnitText(sub) + "\n";
}

std::string EventLogText(const std::vector<MONITOR_EVENT>& events, const std::string& header,
                         const charts::LabelLocale& locale) {
  std::vector<MONITOR_EVENT> sorted = events;
  std::stable_sort(sorted.begin(), sorted.end(), EventStartsBefore);
  std::string text = header;
  for (const MONITOR_EVENT& e : sorted) text += EventRow(e, locale);
  return text;
}

int32_t ConvertMonitorEvents(const std::string& path, const std::string& header,
                             const std::vector<MONITOR_EVENT>& events, const charts::LabelLocale& locale,
                             const SinkFactory& sinks, std::string& error) {
  std::unique_ptr<ExportSink> sink = sinks(path, error);
  if (!sink) return kJobFailed;
  if (!sink->Write(obrix::Utf16LeBytes(EventLogText(events, header, locale)))) {
    error = sink->Reason();
    return kJobFailed;
  }
  return sink->Commit(error) ? kJobWritten : kJobFailed;
}

int32_t ConvertEventLog(const std::string& path, const std::vector<MONITOR_EVENT>& events,
                        const charts::LabelLocale& locale, const SinkFactory& sinks, std::string& error) {
  return ConvertMonitorEvents(path, kEventLogHeader, events, locale, sinks, error);
}

}  // namespace ks::exporting
