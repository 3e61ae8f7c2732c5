// The printed event list: every dip, interruption, swell, rapid voltage change
// and transient of a measurement, one line each, in store order.
#pragma once

#include <string>

#include "app/model/container.h"
#include "app/reports/dialog/page_frame.h"

namespace ks::reports {

// An event's duration (days) as "1h. 2m. 3s. 40ms." (with hours, counted in
// total, a day and more included) or "2m. 3s. 40ms. " (without); empty for 0
// or less.
std::string FormatEventDuration(double duration);

struct EventListTexts {
  std::string title = "Event List";
  std::string date = "Date";
  std::string duration = "Duration";
  std::string type = "Type";
  std::string level = "Level";
  std::string channel = "Channel";
  std::string dip = "Dip", interruption = "Interruption", swell = "Swell";
  std::string rvc = "Rapid Voltage Change", transient = "Transient";
  // The main window's texts; the level heading from the report dialog's memo.
  static EventListTexts FromTextTable(const std::string& levelHeading);
};

// The line texts of one event record; false for records that print nothing.
struct EventLine {
  std::string date, duration, type, level, channel;
};
bool EventLineOf(const Base& record, char naming, const EventListTexts& texts, EventLine& line);

// Prints the title, the headings and one line per event on the running job,
// starting new pages (frame header, no headings) at 0.94 of the page height.
void PrintEventListPage(PageFrame& frame, const ks::vector& records, char naming, const std::string& measurementPath,
                        const EventListTexts& texts);

}  // namespace ks::reports
