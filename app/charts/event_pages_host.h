// What the fillers of the event and waveform pages (inrush, event profiles,
// waveforms, transients, wave and RMS events, rapid voltage changes) take of
// the view and the main window beyond the view's data: the main window's menu
// items and selector, its event buttons, the view's lists, channel flags,
// series switches and its power-wave scroll bar. The view's installer fills
// one per call; tests fill their own.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/charts/filler_view.h"
#include "app/charts/kit/chart.h"
#include "app/charts/series_helpers.h"

namespace ks::charts {

// The view's `ScrollBarPowerWave`, as the wave fillers set it: positions
// minimum .. maximum - pageSize, a thumb pageSize wide over a track of
// maximum - minimum (the view turns it into its toolkit's terms).
struct ScrollBarState {
  bool visible = false;
  int minimum = 0;
  int maximum = 0;
  int pageSize = 0;
  int position = 0;
};

using ChannelFlags = std::array<bool, 8>;

struct EventPageHost {
  // The main window's `ViewLegend` and `ViewCursors` items.
  bool legendMenu = true;
  bool cursorsMenu = false;
  // `TraceColorTable` by entry name; unset, every entry reads black.
  std::function<TColor(const std::string&)> traceColor;
  // Sets the `CBNumGrafica` item index and answers the index it then shows
  // (-1: no selection).
  std::function<int(int)> selectNumber;
  // `TVP::UpdateEventButtons`.
  std::function<void()> updateEventButtons;
  // The view as its panels see it, for the vertical scaling.
  PanelView* panelView = nullptr;

  // The view's lists of item indices and its positions in them.
  std::vector<int> profileList;
  std::vector<int> eventList;  // `EventoVessorList`
  int currentEvent = -1;
  // Channels drawn by each page.
  ChannelFlags waveformChannels{};
  ChannelFlags powerWaveChannels{};
  ChannelFlags transientChannels{};
  ChannelFlags waveEventChannels{};
  // Series switches of the pages.
  SeriesSwitches eventProfiles;
  SeriesSwitches inrush;
  SeriesSwitches rmsEvent;
  // Item index of the first waveform record of a power-wave measurement.
  int powerWaveBase = 0;
  // The number of transient records of the measurement.
  int transientCount = 0;
  // `TVen::WaveEventDetailText` of the shown event.
  std::string detailText;
  // `ScrollBarPowerWave`; the fillers write it, the view applies it.
  ScrollBarState* scrollBar = nullptr;
  // What the time-axis format reads of the view.
  SeriesEnv series;
  // Binds the report waveform chart's mouse handlers and popup menu to the
  // view's zoom (`TVen::ZoomChartMouseDown`, ...); unset, nothing is bound.
  std::function<void(TChart&)> bindZoomHandlers;
};

// The helpers the fillers share.
TColor HostColour(const EventPageHost& host, const std::string& name);
// The millisecond part (0..999) of a date-time.
int MillisecondPart(double dateTime);
// A date-time in the " c " format followed by its millisecond part.
std::string TimeWithMilliseconds(double dateTime);
// The phase name of a chart's channel for the left-axis title: the delta
// names for a voltage channel of topology 1, 4 or 6, the star names
// otherwise, in the measurement's naming.
std::string PhaseAxisName(const Configuration& config, int channel);
// Selects item `index` of the selector, item 0 when that shows nothing.
void SelectEventNumber(const EventPageHost& host, int index);
// Activates the chart's first tool (the panel's cursor) when `ViewCursors`
// is checked.
void ActivateCursorTool(const EventPageHost& host, TChart& chart);
// The vertical axes' frame the event charts share: left axis visible with
// its grid, manual, value labels; right axis visible without grid or labels.
void SetUpEventAxes(TChart& chart);
// A stair-line series of the view, titled and coloured.
TFastLineSeries* AddLine(TChart& chart, const std::string& title, TColor colour, bool stairs);

}  // namespace ks::charts
