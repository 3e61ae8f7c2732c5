// The Mains Signaling page: the ripple-control levels of signalling
// frequencies 1 and 2, in volts on the left axis and in percent on the
// right, one chart per channel, with transients and interruptions as marks.
#pragma once

#include "app/charts/trend_page_host.h"

namespace ks::charts {

// `detachBoxHandlers` (the view's empty handler put on the four boxes while
// the filler unticks them, and `TVen::ClickCheckboxesMainsSign` put back)
// is run with true before and false after; unset, the view's quiet ticks do.
void FillMainsSignalingCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                              double end, bool showLegend,
                              const std::function<void(bool)>& detachBoxHandlers = nullptr);

}  // namespace ks::charts
