// The Power Unbalance page: the load-unbalance amplitudes on the left axis
// and their angles on the right, one chart per channel (3 the total), with
// the dips and swells of phase 0 and the channel's interruptions as marks.
#pragma once

#include "app/charts/trend_page_host.h"

namespace ks::charts {

void FillPowerUnbalanceCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                              double end, bool showLegend);

// At least one of the page's ten boxes is ticked and the view holds records
// of its kind.
bool PowerUnbalanceDrawable(const FillerView& view);

}  // namespace ks::charts
