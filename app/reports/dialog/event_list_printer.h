// The printed event list: every event of a measurement as the model's event
// list gives it (app/model/event_list.h), one line each, in time order: the
// dips, interruptions, swells, rapid voltage changes and transients of the
// store and the monitor report's events that no record stands for.
#pragma once

#include <string>
#include <vector>

#include "app/model/container.h"
#include "app/model/event_list.h"
#include "app/model/monitor_report.h"
#include "app/reports/dialog/page_frame.h"

namespace ks::reports {

// An event's duration (days) in the one form of the RTF reports' event lists
// as well (shown::FormatDurationText: "00:00:02,500", the hours counted on
// past a day); empty for a negative duration.
std::string FormatEventDuration(double duration);
// An event's start: the short date, then the time with its milliseconds as
// the RTF reports' event lists write it ("04/03/2026 10:20:30.250").
std::string FormatEventStart(double dateTime);

struct EventListTexts {
  std::string title = "Event List";
  std::string date = "Date";
  std::string duration = "Duration";
  std::string type = "Type";
  std::string level = "Level";
  std::string channel = "Channel";
  std::string dip = "Dip", interruption = "Interruption", swell = "Swell";
  std::string rvc = "Rapid Voltage Change", transient = "Transient";
  // The monitor's event types 0..17 ("RMS", "HX", ... "Max").
  std::vector<std::string> monitorTypes;
  // The main window's texts; the level heading from the report dialog's memo.
  static EventListTexts FromTextTable(const std::string& levelHeading);
};

// The line texts of one event record; false for records that print nothing.
struct EventLine {
  std::string date, duration, type, level, channel;
};
bool EventLineOf(const Base& record, char naming, const EventListTexts& texts, EventLine& line);
// The line texts of one listed event.
EventLine ListedEventLineOf(const ListedEvent& event, char naming, const EventListTexts& texts);
// The line texts of one event of a monitor report (its level in its type's
// quantity and unit, as the RTF reports' event lists give it).
EventLine MonitorEventLineOf(const MONITOR_EVENT& event, char naming, const EventListTexts& texts);

// Prints the title, the headings and one line per event on the running job,
// starting new pages (frame header, no headings) at 0.94 of the page height.
// The monitor events come in beside the records (a monitor measurement keeps
// its events in its report blocks: its Summary counts them all).
void PrintEventListPage(PageFrame& frame, const ks::vector& records, char naming, const std::string& measurementPath,
                        const EventListTexts& texts, const MonitorEventList& monitorEvents = {});

}  // namespace ks::reports
