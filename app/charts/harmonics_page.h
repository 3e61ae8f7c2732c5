// The Harmonics page: the dispatcher that brings the page's toolbar into a
// consistent state and fills one chart in the chosen view (histogram, time
// evolution or phase angles), and the three view fillers, which the printed
// report also calls directly (they read no state of the dispatcher and leave
// the page's zoom commands and scroll bar alone).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/charts/filler_view.h"
#include "app/charts/kit/chart.h"
#include "app/charts/panel_services.h"
#include "app/charts/series_helpers.h"

namespace ks::charts {

// What the page takes from the windows around it beyond the view's data.
struct HarmonicsHost {
  // Store times and the series switches of the time axis.
  SeriesEnv series;
  // The Harmonics group of the view's series switches (bars and markers).
  SeriesSwitches harmonics;
  // The main window's `ViewLegend` and `PopupCursors` items.
  bool legendMenuChecked = true;
  bool cursorsChecked = false;
  // `TVP::RedrawAllowed`, cleared while a filler ticks a box itself.
  std::function<void(bool)> setRedrawAllowed;
  // Enables or disables a page box by its form name.
  std::function<void(std::string_view, bool)> setBoxEnabled;
  // The Summary page's demand load current edit (`EditLoadCurrent`).
  std::string loadCurrentText;
  // The page control shows the Harmonics page.
  bool harmonicsPageActive = false;
  // The main window's zoom commands: all off for the histogram (restore
  // button aside), else from the view's zoom flags.
  std::function<void(bool histogram)> setZoomCommands;
  // The window's time scroll bar: hidden (and the page control at the full
  // client height) for the histogram, shown otherwise.
  std::function<void(bool histogram)> setScrollBar;
  // The view as its panels see it: axis scaling.
  PanelView* panelView = nullptr;
};

// Colour and pen width of harmonic order k (0..50) in the line views.
struct OrderPen {
  TColor colour;
  int width;
};
extern const std::array<OrderPen, 51> kOrderPens;

// The phase label of a chart's channel: a voltage channel's ("L1N", "L23",
// "AB", ...) for charts 0-3, a current channel's ("L1", "N", "A") for 4-7.
std::string HarmonicsPhaseLabel(const Configuration& config, int channel);

// The vertical-axis titles of one chart by the harmonic scale mode.
void SetHarmonicsAxisTitles(FillerView& view, TChart& chart, int channel);

void FillHarmonicsCharts(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                         double end, bool firstShown);
void FillHarmonicsTimeEvolution(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                                double end, bool firstShown);
// Averages over the records of [start, end] of the view's cache.
void FillHarmonicsSpectrum(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                           double end, bool firstShown);
void FillHarmonicsPhaseAngles(FillerView& view, const HarmonicsHost& host, TChart* chart, int channel, double start,
                              double end, bool firstShown);

// Whether the cached records of a harmonic kind (voltage, current or power)
// carry phase angles: some record has, for an order of 1..50 (2..25 for the
// voltage, 3..25 for the others in the monitor application mode) and a table
// whose chart exists, a phase that is a number.
bool HasHarmonicPhases(FillerView& view, uint8_t code);

}  // namespace ks::charts
