// The Energy Losses page: the loss components of one of four quantities
// (power loss, actual cost, energy loss, accumulated costs) for one channel
// chart; only the total chart has data in practice.
#pragma once

#include "app/charts/trend_page_host.h"

namespace ks::charts {

// The firmware from which power losses are recorded as load and source
// components.
inline constexpr int32_t kLoadSourceLossFirmware = 4056120;

// Ticks a default box when none of the ten is ticked (quietly).
void TickDefaultLossBox(FillerView& view, const TrendPageHost& host);

void FillEnergyLossCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                          double end, bool showLegend);

}  // namespace ks::charts
