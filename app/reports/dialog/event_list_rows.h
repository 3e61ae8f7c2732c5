// The rows of the view's event list: every event the printed event list
// prints, with the same texts, and what the list needs besides: the keys it
// sorts and filters by, and the picture the view has of the event (its wave
// event, RMS profile, transient or inrush record), found by its start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/container.h"
#include "app/model/event_list.h"
#include "app/model/monitor_report.h"
#include "app/reports/dialog/event_list_printer.h"

namespace ks::reports {

// The page that shows an event's picture; None for an event without one.
enum class EventPicture : uint8_t { None, RmsEvent, WaveEvent, Profile, Transient, Inrush };

struct EventRow {
  ListedEvent event;
  EventLine line;    // the printed list's texts
  std::string kind;  // the type without a detail event's flag text: what the kind filter names
  EventPicture picture = EventPicture::None;
  // The picture's entry as the view's event pages count it: the position in
  // the wave-event list or the profile list (0-based), the transient's or the
  // inrush record's number (1-based); -1 without a picture.
  int pictureEntry = -1;
  std::string pictureText;  // "Waveform", "RMS profile", both, or empty
};

// The texts of the picture column.
struct EventPictureTexts {
  std::string waveform = "Waveform";
  std::string profile = "RMS profile";
  static EventPictureTexts Translated();
};

// The rows in time order, those of PrintEventListPage with their pictures.
std::vector<EventRow> BuildEventRows(const ks::vector& records, const MonitorEventList& monitorEvents, char naming,
                                     const EventListTexts& texts, const EventPictureTexts& pictureTexts = {});

enum class EventColumn : uint8_t { Start, Duration, Type, Level, Channel, Picture, Count };

// Orders the rows by a column, by its value (a time, a duration, a level),
// not its text; rows without a value come first ascending. Equal rows keep
// time order.
void SortEventRows(std::vector<EventRow>& rows, EventColumn column, bool ascending);

// A filter by kind and by channel: an empty text lets every row through.
struct EventRowFilter {
  std::string kind;
  std::string channel;
  bool Passes(const EventRow& row) const;
};

// The kinds and the channels among the rows, each once, in first-seen order.
std::vector<std::string> EventRowKinds(const std::vector<EventRow>& rows);
std::vector<std::string> EventRowChannels(const std::vector<EventRow>& rows);

}  // namespace ks::reports
