// The Rapid Voltage Changes page: one bar per event of the window coloured by
// its level class, and two stair lines counting the events of the preceding
// day (all classed events, and the high ones).
#pragma once

#include <vector>

#include "app/charts/event_pages_host.h"
#include "app/model/event_records.h"

namespace ks::charts {

enum class RvcClass { None, Low, High };
// Above 11.5 high; 6.875 up to 11.5 low; below (or not a number) none.
RvcClass RvcLevelClass(float level);

// Fills the chart from the records in time order.
void FillRvcSeries(TChart& chart, const std::vector<VRT*>& records);

// The page's filler: the records of the view's current cache; start and end
// only set the time-axis format.
void FillRvcChart(FillerView& view, const EventPageHost& host, TChart* chart, double start, double end);

}  // namespace ks::charts
