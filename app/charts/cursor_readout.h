// The cursor read-out: when a chart's cursor snaps to another point, every
// shown chart of the active page of the active view gets its cursor at the
// same X and its read-out (TChart::Readout, the band beside the plot) with
// the X position and the values of its series there, one line per series,
// each with its unit. With the second cursor placed the read-out gives both
// cursors' lines, the time between them and, per value, the difference
// B - A and the ratio B / A.
#pragma once

#include <string>

#include "app/charts/kit/chart.h"
#include "app/charts/panel_services.h"

namespace ks::charts {

// Title of the box series earlier read-outs drew over the traces; a read-out
// removes any such box.
inline constexpr const char* kReadoutMarkTitle = "Marca";
// The narrowest read-out band, in pixels.
inline constexpr int kReadoutMinWidth = 150;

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

// Places the second cursor of every chart of the active page at X (cursor
// B, which stays there) and runs the read-out at the first cursor.
void PlaceSecondCursor(PanelMainWindow& mainWindow, double x);
// Clears a chart's read-out and takes its second cursor off (the cursors
// were switched off).
void ForgetCursorReadout(TChart& chart);
// Takes the second cursor off the panel's charts.
void RemoveSecondCursor(GraficosPanel& panel);

}  // namespace ks::charts
