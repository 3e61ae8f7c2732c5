// A click on an event's mark on a trend chart: which event it names.
#pragma once

#include <optional>

#include "app/charts/kit/chart.h"

namespace ks::charts {

// The start of the event whose mark lies under a point of the chart (pixels):
// a dip's, a swell's or a rapid voltage change's mark, or an interruption's
// duration label (the start of the interruption it names). None elsewhere;
// a transient's mark keeps its own label.
std::optional<double> EventMarkTimeAt(const TChart& chart, int x, int y);

}  // namespace ks::charts
