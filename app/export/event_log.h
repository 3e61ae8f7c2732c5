// The events file of the Obrix export: the view's EN 50160 monitor events as
// comma-separated UTF-16LE text, one LF-ended row per event, sorted by start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/charts/kit/label_format.h"
#include "app/export/export_job.h"
#include "app/model/monitor_report.h"

namespace ks::exporting {

// The first line of the events file, with its LF.
inline constexpr const char* kEventLogHeader = "TIME,INPUT,TYPE,HARMONICS NR,DIRECTION,DURATION,VALUE,UNIT\n";

// TYPE and UNIT of a sub type (the low byte of the entry's sub type); 14 and
// codes above 17 give "UNKNOWN" and an empty unit.
const char* EventTypeText(uint8_t subType);
const char* EventUnitText(uint8_t subType);
// "L" + phase + 1 (phase 3 gives L4).
std::string EventInputText(uint8_t phase);
// "UP" for 0, "DOWN" for any other value.
const char* EventDirectionText(uint8_t crossing);
// True when a starts strictly earlier than b.
bool EventStartsBefore(const MONITOR_EVENT& a, const MONITOR_EVENT& b);

// One event's row with its LF (UTF-8): a crossing row when the main-type bit
// (bit 0) is set, else a duration row (with the harmonic number for sub type 1).
std::string EventRow(const MONITOR_EVENT& event, const charts::LabelLocale& locale);
// The header and the rows of a copy of events sorted by start (UTF-8).
std::string EventLogText(const std::vector<MONITOR_EVENT>& events, const std::string& header,
                         const charts::LabelLocale& locale);

// Writes the events file at path (through a temporary file renamed at the
// end): 0 when written, 1 when it could not be (error tells why).
int32_t ConvertMonitorEvents(const std::string& path, const std::string& header,
                             const std::vector<MONITOR_EVENT>& events, const charts::LabelLocale& locale,
                             const SinkFactory& sinks, std::string& error);
int32_t ConvertEventLog(const std::string& path, const std::vector<MONITOR_EVENT>& events,
                        const charts::LabelLocale& locale, const SinkFactory& sinks, std::string& error);

}  // namespace ks::exporting
