// The cursor read-out: when a chart's cursor snaps to another point, every
// shown chart of the active page of the active view gets its cursor at the
// same X and a white text box (the "Marca" series) with the X position and
// the values of its series there, one line per series.
#pragma once

#include <string>

#include "app/charts/kit/chart.h"
#include "app/charts/panel_services.h"

namespace ks::charts {

// Title of the read-out box series.
inline constexpr const char* kReadoutMarkTitle = "Marca";

// The value that point `point` of series `series` of the chart plots against
// X; NaN when either index is not valid or the chart is missing. A series
// that knows its full values (ChartSeries::ValueAtX) gives its value at the X
// of point `point` of the reference series instead when it or the reference
// was thinned.
double ReadSeriesValue(const TChart* chart, int series, int point);

// Position of the first point of the reference series (series
// `ReferenceSeriesIndex` of `CurrentChart`) whose X equals x exactly, -1 when
// there is none or no reference is recorded.
int ReadoutValueIndex(double x);

// Runs the read-out of the main window's active view at X. Pages without a
// read-out are left alone.
void RunCursorReadout(PanelMainWindow& mainWindow, double x);

}  // namespace ks::charts
