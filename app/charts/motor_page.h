// The Motor Analyzer page: charts 0-2 the NEMA harmonic voltage factor of the
// line-to-line voltages, chart 3 ("Total") the motor quantities of one value
// per interval: one left-axis quantity at a time, the NEMA factors and the
// maximum derated power on the right.
#pragma once

#include <string>

#include "app/charts/power_page.h"

namespace ks::charts {

// The factor of the maximum derated power: the rated power (watts, or hp when
// the power unit is not 0). A derated motor has no service factor left (it is
// taken as 1.0, whatever the name plate's), so its derated power never lies
// above its rating.
float MotorOverloadFactor(const Configuration& config);
// The service factor the maximum derated power is drawn at, and the legend's
// name of the line, which says it.
inline constexpr float kDeratedServiceFactor = 1.0f;
std::string MaxDeratedPowerTitle();

void FillMotorAnalyzerCharts(FillerView& view, const PowerHost& host, TChart* chart, int channel, double start,
                             double end, bool showLegend);

}  // namespace ks::charts
