// What the export dialog reads of the view it exports and of the main
// window: the view window and the main window implement these, tests give
// small fakes.
#pragma once

#include <string>

#include "app/export/snapshot.h"
#include "app/model/measurement.h"

namespace ks::exporting {

// What the dialog reads of the measurement view it exports. The view window
// implements it; tests give a small fake.
class ExportView {
 public:
  virtual ~ExportView() = default;
  // The document: its configuration (Tipo, Topol, appMode, pm, NomFa) and its
  // records. The view keeps it alive while the dialog is shown.
  virtual const ks::Measurement& ExportMeasurement() const = 0;
  // The record counters (RecordCountTable).
  virtual RecordCounts ExportRecordCounts() const = 0;
  // The exists flags of a page's chart panel; for Panel::DipsSwells the
  // view's event channels.
  virtual ChannelFlags ExportChannelFlags(Panel panel) const = 0;
  virtual bool HasRmsProfiles() const = 0;          // the view's profile list is not empty
  virtual int ActivePageIndex() const = 0;          // HojaPestanyas' active page
  virtual std::string LoadCurrentText() const = 0;  // EditLoadCurrent's text
  virtual std::string ViewCaption() const = 0;      // the view window's caption
  // The records and channel flags of the waveform and event pages.
  virtual ExportTableState ExportTables() const { return {}; }
};

// What the dialog reads of the main window.
class ExportShell {
 public:
  virtual ~ExportShell() = default;
  virtual bool ExportWaveformMode() const = 0;
  virtual void ClearExportWaveformMode() = 0;
  // The ticks of the main window's series boxes Maximum, Average, Minimum.
  virtual bool MaximumGraph() const = 0;
  virtual bool AverageGraph() const = 0;
  virtual bool MinimumGraph() const = 0;
};

}  // namespace ks::exporting
