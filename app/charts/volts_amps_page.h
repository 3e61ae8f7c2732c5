// The Voltage and Current page: the filler of one channel's chart (trend
// quantities by the page's toolbar, the channel's event marks, axis titles and
// scaling) and the refill of the page's shown charts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/charts/filler_view.h"
#include "app/charts/kit/chart.h"
#include "app/charts/panel_services.h"
#include "app/charts/series_helpers.h"

namespace ks::charts {

// What the page takes from the windows around it beyond the view's data.
struct VoltsAmpsHost {
  // Switches of the series groups, store times, events box and nominal voltage.
  SeriesEnv series;
  // The main window's channel boxes by form name (`Canal1`..`Canal8`,
  // `Canal12`, `Canal23`, `Canal31`).
  std::function<bool(std::string_view)> mainBoxChecked;
  // The main window's `ViewLegend` item.
  bool legendMenuChecked = true;
  // `TVP::RedrawAllowed`, cleared around the default selection.
  std::function<void(bool)> setRedrawAllowed;
  // Unticks, disables and hides a page control whose quantity has no record.
  std::function<void(std::string_view)> retireBox;
  // The view as its panels see it: control captions, axis scaling.
  PanelView* panelView = nullptr;
  // Lays the page's panel out on its sheet below the toolbar.
  std::function<void(GraficosPanel&)> layoutPanel;
};

// Chart k of the page shows channel k (0-3 the voltages, 4-7 the currents).
void FillVoltsAmpsCharts(FillerView& view, const VoltsAmpsHost& host, TChart* chart, int channel, double start,
                         double end, bool showLegend);

// Refills the page's shown charts for the view's window (the topmost shown one
// with the legend) and lays the panel out.
void RedrawVoltsAmpsPage(FillerView& view, const VoltsAmpsHost& host);

// The title name of a chart's channel; empty for a voltage chart without a
// ticked channel box.
std::string VoltsAmpsChannelName(const VoltsAmpsHost& host, char nomFa, int channel);

}  // namespace ks::charts
