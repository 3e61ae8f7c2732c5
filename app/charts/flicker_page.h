// The Flicker page: one chart per channel with the ticked flicker severities
// (Pst, Plt, Pst1min, PInst: one line each) and the relative voltage change
// (three stair series), over the interruptions of every phase.
#pragma once

#include <string>

#include "app/charts/freq_unbal_page.h"

namespace ks::charts {

// The left-axis title of a channel's chart by wiring and naming convention.
std::string FlickerChannelName(int32_t topology, char nomFa, int channel);

// The cached records are drawn only within [start, end].
void FillFlickerCharts(FillerView& view, const ChartPageHost& host, TChart* chart, int channel, double start,
                       double end, bool showLegend);

}  // namespace ks::charts
