#include "app/reports/dialog/event_list_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/event_records.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translation.h"

namespace ks::reports {

namespace {

// A picture belongs to an event that starts within its time or this span of
// it (half a second, in days), as a monitor event stands for a record.
constexpr double kSameStart = 0.5 / 86400.0;
constexpr uint32_t kHalfCycleValuesBit = 1u << 18;
// A wave event's times span seconds; a span past a day (in days) is damaged,
// and the wave event keeps its time stamp alone.
constexpr double kLongestWaveEvent = 1.0;

// A picture and the time it covers: a wave event its samples and half
// cycles, an RMS profile its points (it starts before its event), a
// transient or an inrush record its time stamp.
struct Picture {
  double from = 0.0, to = 0.0;
  EventPicture page = EventPicture::None;
  int entry = -1;
  bool used = false;
  double Distance(double t) const { return t < from ? from - t : t > to ? t - to : 0.0; }
};

// The pictures of the store, by kind, each with its entry as the view counts
// it (store order).
struct Pictures {
  std::vector<Picture> wave, profile, transient, inrush;
};

Pictures PicturesOf(const ks::vector& records) {
  Pictures p;
  const int32_t count = records.ItemCount();
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t type = records.InfoAt(i).typeCode;
    const double at = records.TimeAt(i);
    if (type == code::EventoVessor) {
      const OwnedRecord r = records.CopyItemAt(i);
      const auto* e = static_cast<const EventoVessor*>(r.get());
      Picture w{at, at, EventPicture::None, static_cast<int>(p.wave.size())};
      if (e) {
        // The Wave Event and RMS Event pages open only an event that holds
        // its half-cycle values.
        if ((e->eventWord & kHalfCycleValuesBit) != 0) w.page = EventPicture::WaveEvent;
        // Only the times it counts: the arrays stand at their full size.
        const auto span = [&w](const auto& times, uint32_t counted) {
          const uint32_t n = std::min(counted, times.size());
          if (n == 0) return;
          const double begin = times[0], end = times[n - 1];
          if (!std::isfinite(begin) || !std::isfinite(end) || begin > end || end - begin > kLongestWaveEvent) return;
          w.from = std::min(w.from, begin);
          w.to = std::max(w.to, end);
        };
        span(e->sampleTimes, e->sampleCount);
        span(e->halfCycleTimes, e->halfCycleCount);
      }
      p.wave.push_back(w);
    } else if (type == code::PerfilRMS) {
      const OwnedRecord r = records.CopyItemAt(i);
      const auto* profile = static_cast<const PerfilRMS*>(r.get());
      Picture f{at, at, EventPicture::Profile, static_cast<int>(p.profile.size())};
      if (profile && std::isfinite(profile->interval) && profile->interval > 0.0) {
        size_t points = 0;
        for (int c = 0; c < 8; ++c)
          points = std::max(
              {points, profile->avgProfile[c].size(), profile->maxProfile[c].size(), profile->minProfile[c].size()});
        f.to = at + static_cast<double>(points) * profile->interval;
      }
      p.profile.push_back(f);
    } else if (type == code::Transitorio) {
      p.transient.push_back({at, at, EventPicture::Transient, static_cast<int>(p.transient.size()) + 1});
    } else if (type == code::InrushCurrent) {
      p.inrush.push_back({at, at, EventPicture::Inrush, static_cast<int>(p.inrush.size()) + 1});
    }
  }
  return p;
}

// The nearest picture of a list whose time holds a start (or lies within
// kSameStart of it), or null. A picture already given to an event goes to
// another only when none is free.
Picture* Nearest(std::vector<Picture>& list, double start) {
  Picture* best = nullptr;
  for (Picture& p : list) {
    if (p.page == EventPicture::None || !(p.Distance(start) <= kSameStart)) continue;
    if (!best || (best->used && !p.used) || (best->used == p.used && p.Distance(start) < best->Distance(start)))
      best = &p;
  }
  if (best) best->used = true;
  return best;
}

bool IsRmsEvent(const ListedEvent& e) {
  switch (e.record) {
    case ExportEventLine::Dip:
    case ExportEventLine::Swell:
    case ExportEventLine::Interruption:
    case ExportEventLine::Rvc: return true;
    case ExportEventLine::Transient:
    case ExportEventLine::NoMeasurements: return false;
    case ExportEventLine::None: break;
  }
  return e.monitorType == MET_DIP || e.monitorType == MET_SWL || e.monitorType == MET_INT || e.monitorType == MET_CHG ||
         e.monitorType == MET_I_SWL;
}

void FindPicture(EventRow& row, Pictures& pictures, const EventPictureTexts& texts) {
  const ListedEvent& e = row.event;
  Picture* found = nullptr;
  if (e.record == ExportEventLine::Transient || (e.record == ExportEventLine::None && e.monitorType == MET_TRA)) {
    found = Nearest(pictures.transient, e.start);
  } else {
    found = Nearest(pictures.wave, e.start);
    if (!found) found = Nearest(pictures.profile, e.start);
    if (!found) found = Nearest(pictures.inrush, e.start);
  }
  if (!found) return;
  row.picture = found->page;
  row.pictureEntry = found->entry;
  switch (found->page) {
    case EventPicture::WaveEvent:
      // A wave event holds the waveform and the half-cycle RMS values: an
      // RMS event opens on the RMS Event page.
      if (IsRmsEvent(e)) row.picture = EventPicture::RmsEvent;
      row.pictureText = texts.waveform + ", " + texts.profile;
      break;
    case EventPicture::Transient: row.pictureText = texts.waveform; break;
    case EventPicture::Profile:
    case EventPicture::Inrush: row.pictureText = texts.profile; break;
    case EventPicture::RmsEvent:
    case EventPicture::None: break;
  }
}

std::string KindText(const ListedEvent& e, const EventListTexts& texts) {
  switch (e.record) {
    case ExportEventLine::Dip: return texts.dip;
    case ExportEventLine::Swell: return texts.swell;
    case ExportEventLine::Interruption:
    case ExportEventLine::NoMeasurements: return texts.interruption;
    case ExportEventLine::Rvc: return texts.rvc;
    case ExportEventLine::Transient: return texts.transient;
    case ExportEventLine::None: break;
  }
  return e.monitorType < texts.monitorTypes.size() ? texts.monitorTypes[e.monitorType]
                                                   : std::string(MonitorEventTypeName(e.monitorType));
}

// A value for ordering; none sorts first.
double KeyOf(const EventRow& r, EventColumn c) {
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  switch (c) {
    case EventColumn::Start: return r.event.start;
    case EventColumn::Duration: return r.event.duration ? *r.event.duration : kNone;
    case EventColumn::Level: return r.event.level ? static_cast<double>(*r.event.level) : kNone;
    case EventColumn::Channel: return r.event.channel;
    case EventColumn::Picture: return static_cast<double>(r.picture);
    case EventColumn::Type:
    case EventColumn::Count: break;
  }
  return 0.0;
}

void AddOnce(std::vector<std::string>& out, const std::string& s) {
  if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
}

}  // namespace

EventPictureTexts EventPictureTexts::Translated() {
  EventPictureTexts t;
  t.waveform = texts::Translate("Waveform");
  t.profile = texts::Translate("RMS profile");
  return t;
}

std::vector<EventRow> BuildEventRows(const ks::vector& records, const MonitorEventList& monitorEvents, char naming,
                                     const EventListTexts& texts, const EventPictureTexts& pictureTexts) {
  std::vector<EventRow> rows;
  Pictures pictures = PicturesOf(records);
  for (const ListedEvent& event : MeasurementEventList(records, monitorEvents)) {
    if (event.record == ExportEventLine::NoMeasurements) continue;  // a gap, not an event: the printed list skips it
    EventRow row;
    row.event = event;
    row.line = ListedEventLineOf(event, naming, texts);
    row.kind = KindText(event, texts);
    FindPicture(row, pictures, pictureTexts);
    rows.push_back(std::move(row));
  }
  return rows;
}

void SortEventRows(std::vector<EventRow>& rows, EventColumn column, bool ascending) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const EventRow& a, const EventRow& b) { return a.event.start < b.event.start; });
  if (column == EventColumn::Start) {
    if (!ascending) std::reverse(rows.begin(), rows.end());
    return;
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const EventRow& a, const EventRow& b) {
    if (column == EventColumn::Type) return ascending ? a.line.type < b.line.type : b.line.type < a.line.type;
    const double x = KeyOf(a, column), y = KeyOf(b, column);
    return ascending ? x < y : y < x;
  });
}

bool EventRowFilter::Passes(const EventRow& row) const {
  return (kind.empty() || row.kind == kind) && (channel.empty() || row.line.channel == channel);
}

std::vector<std::string> EventRowKinds(const std::vector<EventRow>& rows) {
  std::vector<std::string> out;
  for (const EventRow& r : rows) AddOnce(out, r.kind);
  return out;
}

std::vector<std::string> EventRowChannels(const std::vector<EventRow>& rows) {
  std::vector<std::string> out;
  for (const EventRow& r : rows) AddOnce(out, r.line.channel);
  return out;
}

}  // namespace ks::reports
