// The Frequency / Unbalance page: chart 0 the frequency group (left axis) and
// the unbalance and frequency percentages (right axis), chart 1 the
// symmetrical components (voltages right, currents left), each a group of
// three stair series per ticked quantity.
#pragma once

#include "app/charts/filler_view.h"
#include "app/charts/kit/chart.h"
#include "app/charts/volts_amps_page.h"

namespace ks::charts {

// What the chart pages take of the windows around them (series switches and
// times, the main window's boxes, legend item and redraw flag).
using ChartPageHost = VoltsAmpsHost;

// Chart 0 or 1 of the page; any other index gets only the common preparation.
// The cached records are drawn unscaled, only those within [start, end].
void FillFreqUnbalCharts(FillerView& view, const ChartPageHost& host, TChart* chart, int index, double start,
                         double end);

}  // namespace ks::charts
