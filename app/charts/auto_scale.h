// Vertical scaling of one chart of a panel: manual limits, or the series'
// extremes rounded outward to 1, 2 or 5 times a power of ten with five
// intervals and half an interval of margin, labelled at a round step.
#pragma once

#include "app/charts/kit/chart.h"
#include "app/charts/panel_services.h"

namespace ks::charts {

// view: the view window whose panel holds the chart (a panel's ownerView);
// page: the `ViewPageIndex` of that panel, or -1 for the page the view shows
// (which is then redrawn); channel: the chart's position, used only when page
// is given.
void AutoScaleAxes(PanelView* view, TChart* chart, int page, int channel);

// The range and increment one axis gets (steps 7 and 8), for a maximum and
// minimum already taken from the manual limits or the series; automatic
// extremes count to six significant digits, the precision of the values.
struct AxisScale {
  double minimum;
  double maximum;
  double increment;
};
AxisScale ScaleAxisRange(double maximum, double minimum, bool manual);

}  // namespace ks::charts
