// The Motor Analyzer page: charts 0-2 the NEMA harmonic voltage factor of the
// line-to-line voltages, chart 3 ("Total") the motor quantities of one value
// per interval: one left-axis quantity at a time, the NEMA factors and the
// maximum derated power on the right.
#pragma once

#include "app/charts/power_page.h"

namespace ks::charts {

// The factor of the maximum derated power: rated power (watts, or hp when the
// power unit is not 0) x service factor, in single precision.
float MotorOverloadFactor(const Configuration& config);

void FillMotorAnalyzerCharts(FillerView& view, const PowerHost& host, TChart* chart, int channel, double start,
                             double end, bool showLegend);

}  // namespace ks::charts
