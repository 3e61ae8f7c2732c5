// One measurement view window as the model's services see it, without knowing
// the window class. A service that works on a view is handed it explicitly;
// nothing below the shell asks which window is active.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/base.h"

namespace ks {

// The view window class derives from it, so the time-window fields are its
// own members.
class DataWindow {
 public:
  virtual ~DataWindow() = default;

  // Instrument type character of the view's measurement ('5' for the Tavik family).
  virtual char DeviceType() const = 0;
  // The measurement's recording interval (a date-time span).
  virtual DateTime RecordingInterval() const = 0;
  // The measurement's name; "0" stands for no name.
  virtual std::string MeasurementName() const = 0;
  // Time stamp of the container's record 0 and the latest time stamp appended;
  // false while the container is empty.
  virtual bool RecordTimes(DateTime& first, DateTime& latest) const = 0;
  // Sets the caption of the window and of its Window-menu entry, and checks
  // that entry alone.
  virtual void ApplyCaption(const std::string& caption) = 0;

  // The visible time window. 1 shows the whole measurement; zoom in doubles it.
  uint32_t ZoomFactor = 1;
  DateTime WindowStart = 0.0;
  DateTime WindowEnd = 0.0;
  // The copy that the view shows and compares with.
  DateTime ShownStart = 0.0;
  DateTime ShownEnd = 0.0;
};

// True when view is given and its measurement is of instrument type '5'.
inline bool ViewIsType5(const DataWindow* view) { return view && view->DeviceType() == '5'; }

}  // namespace ks
