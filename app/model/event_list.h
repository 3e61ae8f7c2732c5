// The events of one measurement as every output lists them: the event
// records of the container (dips, swells, interruptions, rapid voltage
// changes, transients, periods without measurements) and the instrument's
// monitor events, one line per event. A monitor event that stands for an
// event record (the same kind, channel and start) adds only what the record
// lacks (an interruption's residual level, a transient's level, a rapid
// voltage change's duration); the others (harmonics, THD,
// flicker, frequency, unbalance, signalling) are lines of their own. The
// printed report's event list and the text export's "Only Events" both list
// this, so they name the same events with the same figures as the reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/container.h"
#include "app/model/monitor_report.h"
#include "app/model/record_kinds.h"

namespace ks {

struct ListedEvent {
  double start = 0.0;              // date-time
  std::optional<double> duration;  // date-time span; none for a rapid voltage change no monitor event gives one
  std::optional<float> level;      // in `unit`; none where nothing gives one
  std::string_view unit;           // "V", "A", "%", "Hz" or empty (no unit, or no level)
  int channel = -1;                // as stored (0..7 name a channel); -1 for an event of several channels
  uint32_t channelMask = 0;        // the channels a transient was held on (bit per channel)
  uint32_t eventWord = 0;          // an event record's flag word
  ExportEventLine record = ExportEventLine::None;  // the record kind; None for a monitor event alone
  uint32_t monitorType = MET_MAX;  // the monitor type (MET_*), also for a record a monitor event stands for
  uint32_t harmonic = 0;           // the order of a harmonic monitor event
};

// The unit of a monitor event's level by its type; empty where the
// instrument's level has no known unit.
std::string_view MonitorEventLevelUnit(uint32_t type);

// The monitor type that stands for an event record kind; MET_MAX for none.
uint32_t MonitorTypeOfRecordLine(ExportEventLine line);

// The listed event of one record; none for a record of a kind without an
// event line.
std::optional<ListedEvent> ListedEventOf(const Base& record);

// The listed events of the records and the monitor events, in time order
// (records before monitor events at the same time, each in its own order).
// Reads the container through CopyItemAt (its own lock).
std::vector<ListedEvent> MeasurementEventList(const ks::vector& records, const std::vector<MONITOR_EVENT>& monitor);
std::vector<ListedEvent> MeasurementEventList(const ks::vector& records, const MonitorEventList& monitor);

}  // namespace ks
