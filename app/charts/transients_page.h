// The Transients page: one transient record, one series per channel in
// milliseconds from the first sample, voltages left and currents right.
#pragma once

#include "app/charts/event_pages_host.h"

namespace ks::charts {

// A stored transient sample s is drawn as s x kTransientScale.
inline constexpr long double kTransientScale = 0.022097087398377982L;

// Draws the transient at `item` over samples start .. end - 1 (end 0: every
// sample) at `rate` samples per second. An item that is not a transient
// leaves the chart as it is.
void FillTransientsPage(FillerView& view, const EventPageHost& host, TChart* chart, int item, int start, int end,
                        int rate, bool firstShown);

}  // namespace ks::charts
