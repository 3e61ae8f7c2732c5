#include "app/model/event_list.h"

#include <algorithm>
#include <cmath>

#include "app/model/event_records.h"

namespace ks {

namespace {

// A monitor event stands for an event record that starts within this span of
// it (half a second, in days): the instrument's list and the records made of
// it give one start, a card's files may round it to the instrument's clock.
constexpr double kSameStart = 0.5 / 86400.0;

ListedEvent RecordEvent(const Base& record, ExportEventLine line) {
  ListedEvent e;
  e.start = record.timeStamp;
  e.record = line;
  e.monitorType = MonitorTypeOfRecordLine(line);
  switch (line) {
    case ExportEventLine::Dip:
    case ExportEventLine::Swell: {
      const auto& d = static_cast<const Dip&>(record);
      e.duration = d.duration;
      e.level = d.level;
      e.unit = d.phase <= 3 ? "V" : d.phase <= 7 ? "A" : "";
      e.channel = d.phase;
      e.eventWord = d.eventWord;
      break;
    }
    case ExportEventLine::Interruption:
    case ExportEventLine::NoMeasurements: {
      const auto& i = static_cast<const Interrupcion&>(record);
      e.duration = i.duration;
      e.channel = i.phase;
      e.eventWord = i.eventWord;
      break;
    }
    case ExportEventLine::Rvc: {
      const auto& v = static_cast<const VRT&>(record);
      e.level = v.level;
      e.unit = "V";
      e.channel = v.phase;
      break;
    }
    case ExportEventLine::Transient: {
      const auto& t = static_cast<const Transitorio&>(record);
      e.duration = t.duration;
      e.channelMask = record.mask;
      break;
    }
    case ExportEventLine::None: break;
  }
  return e;
}

ListedEvent MonitorEvent(const MONITOR_EVENT& m) {
  ListedEvent e;
  e.start = m.Start;
  e.duration = m.Duration;
  e.monitorType = m.SubType;
  e.harmonic = m.Harmonic;
  e.unit = MonitorEventLevelUnit(m.SubType);
  if (std::isfinite(m.Level)) e.level = m.Level;
  e.channel = static_cast<int>(std::min<uint32_t>(m.Phase, 255));
  if (m.SubType == MET_TRA && e.channel <= 7) e.channelMask = 1u << e.channel;
  return e;
}

// Whether a monitor event stands for a listed record.
bool StandsFor(const MONITOR_EVENT& m, const ListedEvent& r) {
  if (r.record == ExportEventLine::None || r.monitorType != m.SubType) return false;
  if (std::fabs(r.start - m.Start) > kSameStart) return false;
  if (r.record == ExportEventLine::Transient) return true;
  return r.channel == static_cast<int>(m.Phase);
}

}  // namespace

std::string_view MonitorEventLevelUnit(uint32_t type) {
  // In type order (RMS, HX, THD, PLT, DIP, INT, SWL, CHG, HZ, UNB, SIG1,
  // SIG2, FULL, TRA, I_SWL, PST, UNB_VZERO, MAX).
  static constexpr std::string_view kUnits[MET_MAX + 1] = {"V", "%", "%", "", "V", "V", "V", "",  "Hz",
                                                           "%", "%", "%", "", "",  "A", "",  "%", ""};
  return type <= MET_MAX ? kUnits[type] : std::string_view();
}

std::optional<ListedEvent> ListedEventOf(const Base& record) {
  const ExportEventLine line = KindOf(record.type).exportEventLine;
  if (line == ExportEventLine::None) return std::nullopt;
  return RecordEvent(record, line);
}

uint32_t MonitorTypeOfRecordLine(ExportEventLine line) {
  switch (line) {
    case ExportEventLine::Dip: return MET_DIP;
    case ExportEventLine::Swell: return MET_SWL;
    case ExportEventLine::Interruption: return MET_INT;
    case ExportEventLine::Rvc: return MET_CHG;
    case ExportEventLine::Transient: return MET_TRA;
    case ExportEventLine::None:
    case ExportEventLine::NoMeasurements: return MET_MAX;
  }
  return MET_MAX;
}

std::vector<ListedEvent> MeasurementEventList(const ks::vector& records, const std::vector<MONITOR_EVENT>& monitor) {
  std::vector<ListedEvent> out;
  const int32_t count = records.ItemCount();
  for (int32_t i = 0; i < count; ++i) {
    const ExportEventLine line = KindOf(records.InfoAt(i).typeCode).exportEventLine;
    if (line == ExportEventLine::None) continue;
    const OwnedRecord record = records.CopyItemAt(i);
    if (record) out.push_back(RecordEvent(*record, line));
  }
  const size_t recordLines = out.size();
  std::vector<bool> taken(recordLines, false);
  for (const MONITOR_EVENT& m : monitor) {
    // The nearest record not yet stood for.
    size_t best = recordLines;
    for (size_t k = 0; k < recordLines; ++k)
      if (!taken[k] && StandsFor(m, out[k]) &&
          (best == recordLines || std::fabs(out[k].start - m.Start) < std::fabs(out[best].start - m.Start)))
        best = k;
    if (best == recordLines) {
      out.push_back(MonitorEvent(m));
      continue;
    }
    taken[best] = true;
    ListedEvent& r = out[best];
    if (!r.level && std::isfinite(m.Level)) {
      r.level = m.Level;
      r.unit = MonitorEventLevelUnit(m.SubType);
    }
    // A rapid voltage change's record keeps no duration; the instrument's
    // list gives it.
    if (!r.duration && std::isfinite(m.Duration) && m.Duration > 0.0) r.duration = m.Duration;
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ListedEvent& a, const ListedEvent& b) { return a.start < b.start; });
  return out;
}

std::vector<ListedEvent> MeasurementEventList(const ks::vector& records, const MonitorEventList& monitor) {
  std::vector<MONITOR_EVENT> events;
  for (const auto& e : monitor)
    if (e) events.push_back(*e);
  return MeasurementEventList(records, events);
}

}  // namespace ks
