// The statistics summary and histogram of one parameter: the twelve texts of
// the summary column (window, extremes with their times, mean, deviation, the
// 5 % and 95 % values, the two voltage bands) and the histogram bars, filled
// into a headless chart of the kit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/model/measurement.h"
#include "app/pages/statistics/stat_values.h"

namespace ks::statistics {

// Column 1 of the summary grid, rows 0..11.
using SummaryColumn = std::array<std::string, 12>;

// What the page's lists show: the parameter's text, and the phase's and the
// series' item index and text (index 0: the prompt, left out of the title).
struct StatCaptions {
  std::string parameter;
  int32_t phaseIndex = 0;
  std::string phase;
  int32_t seriesIndex = 0;
  std::string series;
};

// The unit of a parameter from the main window's parameter captions, read at
// the time of the call: the group of a caption equal to the text, else the
// first group with a caption the text contains. Every unit begins with a
// blank; no group gives the unit " " and an empty axis title.
struct ParameterUnit {
  std::string unit;
  std::string axisTitle;  // "(Wh)": the unit by the axis-title rule, or empty
};
ParameterUnit UnitOfParameter(const std::string& parameterText);

// The chart's title: the parameter, then "  -  " and the phase and the series
// when they are chosen.
std::string StatisticsTitle(const StatCaptions& captions);

// PT x 1000 x VNom / ST; none when ST is 0.
std::optional<double> ReferenceVoltage(const Configuration& config);
// The reference of the voltage bands of a choice: ReferenceVoltage for a
// phase's RMS voltage (the quantity judged against the nominal voltage, by its
// kind), none for any other quantity, whose values the bands do not fit.
std::optional<double> BandReference(const Configuration& config, const StatChoice& choice);

// The histogram's bin width for a value spread: from the step table by
// k = trunc(1.45 ln width), 0.005 outside the table or for no spread.
double HistogramStep(double width);

// A value rounded to three decimals as the "0.###" text shows it and reading
// that text back would give (halves away from zero).
double RoundToThousandths(double v);

// A figure of 32-bit readings (their mean, their deviation) rounded to the
// decimal place their precision reaches at the largest magnitude read: the
// digits beyond it are the floats' noise (readings of 10.4, 10.5 and 10.6 V
// deviate by 0.0999999 in binary).
double ToReadingPrecision(double v, double largest);

struct HistogramBar {
  double x;
  int32_t count;
};
// The bars of a value list in collection order: values rounded to three
// decimals, binned by the step from minE, one bar per counter from the first
// to the last non-empty one at k x step + minE. Values that are not numbers
// are left out of the bars.
std::vector<HistogramBar> HistogramBars(const std::vector<double>& values);

// Rows 2..11 from the values of a pass (reordered: the percentiles are
// selected in place). No value leaves the rows as they are.
void WriteSummaryRows(SummaryColumn& column, StatCollection& collection, const std::string& unit,
                      std::optional<double> reference);

// Rows 0 and 1, the window's ends: the short date and the long time, also of
// midnight.
std::string WindowTimeText(DateTime t);

// Clears the chart and sets its title and axis titles for the parameter.
// Gives the parameter's unit.
ParameterUnit PrepareStatisticsChart(charts::TChart& chart, const StatCaptions& captions);
// Adds the bar series of the histogram of the values (before they are sorted).
void AddHistogram(charts::TChart& chart, const std::vector<double>& values);

// Fills the chart and column 1 of the summary from every record of the chosen
// type code between start and end (as the store's first and last index of the
// window give them). Rows 0 and 1 are always written; with no value collected
// rows 2..11 stay as they were and the chart has no series.
void FillStatisticsChart(charts::TChart& chart, SummaryColumn& column, const Measurement& measurement, DateTime start,
                         DateTime end, const StatChoice& choice, const StatCaptions& captions);

}  // namespace ks::statistics
