// The data of a measurement view window without its widgets: the measurement
// it owns, the record counters, the chart panels of its pages, the item lists
// and per-channel flags the load fills, and the selection state of every page.
// The window class (`TVen`) derives from it; the load pass and the tests work
// on it without Qt.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/charts/cache_manager.h"
#include "app/charts/graficos_panel.h"
#include "app/charts/panel_tables.h"
#include "app/charts/record_counts.h"
#include "app/model/measurement.h"
#include "app/view/volts_amps_boxes.h"

namespace ks::view {

using charts::CacheManager;
using charts::CountRow;
using charts::GraficosPanel;
using charts::RecordCountTable;

// The groups of series flags, one per chart page that draws min/avg/max series.
enum SeriesGroup : int {
  kSeriesVoltsAmps,
  kSeriesFreqUnbal,
  kSeriesPower,
  kSeriesMainsSignaling,
  kSeriesPowerHarmonics,
  kSeriesEventProfiles,
  kSeriesEnergyBoxes,
  kSeriesInrush,
  kSeriesHarmonics,
  kSeriesMotorAnalyzer,
  kSeriesPowerUnbalance,
  kSeriesEnergyLosses,
  kSeriesRmsEvent,
  kSeriesGroupCount
};

// One group: maximum, average, minimum and events series shown.
struct SeriesFlagGroup {
  bool max = true;
  bool avg = true;
  bool min = true;
  bool events = false;
};

// Start values of the groups, in group order.
std::array<SeriesFlagGroup, kSeriesGroupCount> StartSeriesFlags();

// The channels the Wave Event and RMS Event pages draw of an event with
// that flag word: the voltage and current of its phase (bits 6-7), every
// channel for a word of 0; never channel 8 where the wiring (`Topol` 4)
// has none.
std::array<bool, 8> EventChannelsOfWord(uint32_t eventWord, int topol);

struct ZoomRectState {
  bool dragging = false;
  bool buttonDown = false;
  bool zoomed = false;
  void* shape = nullptr;  // the rectangle shape on the chart, owned by the chart
};

class ViewState {
 public:
  ViewState();
  virtual ~ViewState();
  ViewState(const ViewState&) = delete;
  ViewState& operator=(const ViewState&) = delete;

  ks::Measurement& measurement() { return measurement_; }
  const ks::Measurement& measurement() const { return measurement_; }

  // The panel of a page, nullptr for a page without one.
  GraficosPanel* Panel(int page);
  const GraficosPanel* Panel(int page) const;

  // The cache the chart fillers read now: the printed report's while one of
  // its windows is filled (ReportWindowActive), else the view's.
  CacheManager* CurrentCache();

  // The Waveform page's sample window: whether the record holds samples it
  // leaves out, and the window twice as wide (as far as the record goes, its
  // start kept unless the end would pass the record's), so Zoom out reaches
  // every cycle.
  bool WaveformWindowLeavesSamplesOut() const;
  void WidenWaveformWindow();

  // Replaces the view cache by one of [start, end] over the store (the old
  // one is freed first).
  void RebuildCache(double start, double end);

  // The channels of entry e of `EventoVessorList` (EventChannelsOfWord of
  // its record; none for an entry outside the list).
  std::array<bool, 8> EventChannels(int entry) const;
  // Makes entry e the wave and RMS event shown: `CurrentWaveEvent`, and the
  // channels both pages draw (and the RMS Event panel shows) from e's own
  // phase, so every event is drawn where its dip or swell is. An entry
  // outside the list is only stored.
  void SelectWaveEvent(int entry);

  std::unique_ptr<CacheManager> Cache;
  std::unique_ptr<std::array<uint8_t, 532>> MonitorLimits;
  bool ViewLoaded = false;
  bool VoltsAmpsSettled = false;
  bool NeutralVoltageShown = false;
  bool NeutralVoltageAvailable = false;
  std::map<unsigned char, bool> SheetFilter;
  std::vector<Base*> DownloadedEvents;
  std::vector<int> VHarmItems, AHarmItems, InterVHarmItems, InterAHarmItems;
  std::vector<int> EventoVessorList;
  std::vector<int> ProfileList;
  bool HasRmsEvents = false;
  bool HasWaveEvents = false;
  bool ZoomInAllowed = false;
  bool ZoomOutAllowed = false;
  int ScreenZoom = 0;
  bool UnsavedChanges = false;
  // The event-list result file of the download the view came from (in the work folder).
  std::string EventListFileName;
  int FirstTransientItem = -1;
  int CurrentTransient = -1;
  int LastTransientItem = -1;
  int CurrentScreen = -1;
  bool ChannelAvailable[8] = {};
  bool DipsSwellsChannels[8] = {};
  bool TransientChannels[8] = {};
  bool WaveformChannelsShown[8] = {}, WaveformChannelsAvailable[8] = {};
  bool PowerWaveChannelsShown[8] = {}, PowerWaveChannelsAvailable[8] = {};
  bool WaveEventChannels[8] = {}, RmsEventChannels[8] = {};
  int CurrentProfile = -1;
  double WindowSpan = 0.0;
  int CurrentWaveEvent = -1;
  GraficosPanel Panels[charts::kPanelCount];
  RecordCountTable Counts;
  // The channel mask of the first item of each type code (0 for a code the
  // store has no item of), filled by the load's pass.
  std::array<uint8_t, 256> FirstMaskOfType{};
  std::array<bool, 256> FirstMaskSeen{};
  ZoomRectState ZoomRect;
  bool FirstActivation = false;
  std::vector<uint8_t> StatParams;
  unsigned char StatCode = 32;
  int StatPhase = -1;
  bool SheetJumpPending = false;
  intptr_t SheetJumpTarget = 0;
  int FirstInrushItem = -1, LastInrushItem = -1;
  int CountInrushCurrent = 0;
  int CurrentInrush = -1;
  bool PowerFirstFill = true;
  std::array<SeriesFlagGroup, kSeriesGroupCount> SeriesFlags = StartSeriesFlags();
  // The main window's channel boxes as this view's Voltage and Current page
  // last had them (the boxes are every page's and view's): none before the
  // page's first visit.
  std::optional<ChannelBoxSet> VoltsAmpsBoxes;
  uint32_t TransientFrom = 0, TransientTo = 0;
  bool TransientZoom[3] = {true, false, false};
  int WaveformFrom = 0, WaveformTo = 300;
  bool OldFileVersion = false;
  int FirstPowerWaveItem = 0, PowerWaveFrom = 0, PowerWaveTo = 0;
  int SamplesPerCycle = 750;
  bool PageDrawn[7] = {};
  bool ReportWindowActive = false;
  DateTime ReportWindowStart = 0.0, ReportWindowEnd = 0.0;
  std::string EventLogFile;
  CacheManager* ReportCache = nullptr;  // the printed report's; not owned
  DateTime EnergyInterval = 0.0, EnergyLossInterval = 0.0;
  // The one-chart pages' zoom: armed (the next left press starts a zoom
  // rectangle), zoomed into a sample range, a zoom drag in force.
  bool TransientZoomArmed = false, WaveformZoomArmed = false, PowerWaveZoomArmed = false;
  bool TransientZoomed = false, WaveformZoomed = false, ChartZoomActive = false;

 private:
  ks::Measurement measurement_;
};

}  // namespace ks::view
