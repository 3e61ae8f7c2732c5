// What the model asks of the measurement view windows, without knowing them.
//
// Record services that depend on "the measurement being shown" (the status
// marks of a unit text, the container's mode) ask through this interface. The
// program installs its implementation; tests install a fake.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/base.h"

namespace ks {

// One measurement view window as the model services see it. The view window
// class derives from it, so the time-window fields are its own members.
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

class ViewContext {
 public:
  virtual ~ViewContext() = default;
  // Instrument type character ('5' for the Tavik family) of the measurement of
  // the active view window; 0 when there is none.
  virtual char ActiveDeviceType() const = 0;
  // The active view window, or nullptr when none is open. A window that is
  // still being loaded is hidden and not active: services working on it get
  // it passed explicitly instead.
  virtual DataWindow* ActiveDataWindow() const { return nullptr; }
};

// The installed context; nullptr until the program (or a test) installs one.
ViewContext* CurrentViewContext();
void InstallViewContext(ViewContext* context);

// True when a view window is active and its measurement is of instrument type '5'.
bool ActiveViewIsType5();
// True when view is given and its measurement is of instrument type '5'.
bool ActiveViewIsType5(const DataWindow* view);

// The active view window of the installed context, or nullptr.
DataWindow* ActiveDataWindow();

}  // namespace ks
