// One refresh of the statistics of a measurement: the summary and histogram
// over the whole measurement and both extreme-value tables, from one pass over
// the store (each by its own rule).
#pragma once

#include "app/charts/kit/chart.h"
#include "app/model/measurement.h"
#include "app/pages/statistics/stat_extremes.h"
#include "app/pages/statistics/stat_summary.h"
#include "app/pages/statistics/stat_values.h"

namespace ks::statistics {

struct StatisticsTables {
  ExtremeRows upper;
  ExtremeRows lower;
};

// The same as FillStatisticsChart from the measurement's first to its latest
// time stamp followed by FillUpperExtremes and FillLowerExtremes, with the
// records of the chosen type code fetched once.
StatisticsTables RefreshStatistics(charts::TChart& chart, SummaryColumn& column, const Measurement& measurement,
                                   const StatChoice& choice, const StatCaptions& captions);

}  // namespace ks::statistics
