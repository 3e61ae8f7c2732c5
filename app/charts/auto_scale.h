// Vertical scaling of one chart of a panel: manual limits, or the series'
// extremes rounded outward to 1, 2 or 5 times a power of ten with five
// intervals and half an interval of margin.
#pragma once

#include "app/charts/kit/chart.h"

namespace ks::charts {

// page: the `ViewPageIndex` of the panel holding the chart, or -1 for the
// active page of the active view window (which is then redrawn); channel: the
// chart's position, used only when page is given.
void AutoScaleAxes(TChart* chart, int page, int channel);

// The range and increment one axis gets (steps 7 and 8), for a maximum and
// minimum already taken from the manual limits or the series.
struct AxisScale {
  double minimum;
  double maximum;
  double increment;
};
AxisScale ScaleAxisRange(double maximum, double minimum, bool manual);

}  // namespace ks::charts
