// What the import of a downloaded measurement writes into the view window
// that shows it: the measurement (configuration, records, the two monitor
// reports, the monitor limits, the screens) and the view's marks. The view
// window implements it; tests use a fake.
#pragma once

#include "app/model/measurement.h"

namespace ks::download {

class DownloadTarget {
 public:
  virtual ~DownloadTarget() = default;
  // The document of the view: config, records, report50160, report32145,
  // monitorLimits (the 532-byte limits of a monitor-mode download), screens.
  virtual Measurement& TargetMeasurement() = 0;
  // An event with waveform samples / with half-cycle values was stored.
  virtual void SetHasWaveEvents(bool on) = 0;
  virtual void SetHasRmsEvents(bool on) = 0;
  // The view divides the TDD values by the configuration's demand current when it loads.
  virtual void SetTddNeedsScaling(bool on) = 0;
  // The view holds data not saved yet (set by a finished import, cleared by a failed one).
  virtual void SetUnsavedData(bool on) = 0;
};

}  // namespace ks::download
