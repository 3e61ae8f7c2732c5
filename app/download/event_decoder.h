// Decoding of the instrument's event result files: the event list (for the
// dialog before a download, and into the new view's event records and its
// EN 50160 event entries at the import) and the event details (an event
// record with waveform and half-cycle values per chosen event).
#pragma once

#include <cstdint>
#include <vector>

#include "app/download/decoder_common.h"
#include "app/model/base.h"
#include "app/model/monitor_report.h"
#include "app/model/record_owner.h"

namespace ks::download {

// Whether an event takes part in the import: a detail event only with
// "Detailed events" checked; outside monitor mode when its start lies in the
// chosen window (both ends included), in monitor mode when it is a dip,
// interruption, swell, rapid voltage change or transient.
bool EventChosen(DateTime start, uint32_t eventWord, const DecoderContext& context);

// The event kinds that make records and that a monitor-mode list keeps.
bool IsRecordedEventKind(uint8_t kind);

// The event list file (session EventListFile) into the session's EventTimes,
// the selected entry's event counts, EventDetailsCaptured, the event check
// boxes and the record-family counters. A short file raises DataReadError.
void QueryMeasurementEventList(DecoderContext& context);

// The same file at the import: a MONITOR_EVENT per listed event into entries,
// and the record of every chosen event of the recorded kinds into records. A
// short file raises DataReadError; what was appended stays.
void ImportMeasurementEventList(std::vector<OwnedRecord>& records, MonitorEventList& entries, DecoderContext& context);

// A time of the event-detail file: its low 48 bits as a signed count of
// milliseconds since 2010-01-01 00:00.
DateTime EventFileTimeToDateTime(uint64_t raw);

// The scaling block of the event-detail and power-wave files: eight groups
// of four values (waveform offsets and factors, half-cycle offsets and
// factors, each of the voltage and then the current channels).
struct ScalingBlock {
  float groups[8][4] = {};
  // r x factor + offset for channel 0..7, of the waveform or the half-cycle groups.
  double Waveform(int channel, int16_t raw) const;
  double HalfCycle(int channel, int16_t raw) const;
};

// The default scaling that replaces a block whose first values are all 0.
ScalingBlock DefaultEventScaling(const DecoderContext& context);

struct EventDetailResult {
  uint32_t records = 0;        // records appended
  bool hasWaveEvents = false;  // a waveform sample was stored
  bool hasRmsEvents = false;   // a half-cycle entry was stored
  uint32_t notWhole = 0;       // events left out: their captured details are not whole
};

// The event-detail file (session EventFile): an EventoVessor per chosen
// event into records. A file that declares more samples or half-cycle
// entries than a record holds is refused with its format message. A short
// file raises DataReadError; the record being built is freed, those appended
// stay.
EventDetailResult QueryMeasurementEvent(std::vector<OwnedRecord>& records, DecoderContext& context);

}  // namespace ks::download
