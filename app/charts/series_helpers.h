// The series operations the chart fillers build their charts with: the
// date-time bottom axis for a window length, the stair-line series of trend
// quantities (three series min, max, avg, or one series of one statistic) and
// the event marks laid over the trends (interruption bars with their duration
// labels, dip and swell marks, rapid-voltage-change and transient marks).
// Every series is appended to the chart after those it already holds; the
// operations keep no state. Series are found again by their titles.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/model/records.h"

namespace ks::charts {

// One page's series switches: maximum, average, minimum and events shown.
struct SeriesSwitches {
  bool max = true;
  bool avg = true;
  bool min = true;
  bool events = false;
};

// What the series operations read of the view: the switches of the groups
// they use, the store's first time stamp, the extent of the whole item store,
// the main window's events box and the nominal voltage.
struct SeriesEnv {
  SeriesSwitches voltsAmps;
  SeriesSwitches freqUnbal;
  SeriesSwitches power;
  SeriesSwitches motorAnalyzer;
  SeriesSwitches energyLosses;
  double storeTime = 0.0;
  double firstItemTime = 0.0;
  double lastItemTime = 0.0;
  bool eventsGraph = false;
  float vNom = 230.0f;
  // The measurement's recording interval (days; 0 unknown): the stair lines
  // of records taken at it break where two records lie farther apart than
  // TrendBreakStep, so a stretch without records is a gap.
  double recordingInterval = 0.0;
  // The three-series operations thin their series for these pixel columns
  // (ChartSeries::ThinToColumns); only a page whose read-out then reads
  // thinned series from its records, and whose series draw their full
  // points again from there, sets them.
  const ColumnMapping* thinColumns = nullptr;
};

// The step beyond which a trend of records taken at the recording interval
// breaks its line: one and a half intervals, so that a record lost between
// two breaks it while the instrument's own jitter of a few milliseconds does
// not; 0 (never) when the interval is not known.
inline double TrendBreakStep(double recordingInterval) {
  return recordingInterval > 0.0 ? 1.5 * recordingInterval : 0.0;
}
// The same environment for records that are not taken at the recording
// interval (they were gathered anew into longer intervals): no breaks.
inline SeriesEnv WithoutTrendBreaks(SeriesEnv env) {
  env.recordingInterval = 0.0;
  return env;
}

// Gives the series of the chart from `first` on the breaks of trends taken
// at the recording interval (for pages that make their own stair lines).
void BreakTrendLines(const SeriesEnv& env, TChart& chart, int first = 0);

// The fixed titles of the mark series, and the name kept out of the legend.
inline constexpr const char* kInterrTitle = "Interr";
inline constexpr const char* kNoMeasTitle = "NoMeas";
inline constexpr const char* kLabelDuracionTitle = "LabelDuracion";
inline constexpr const char* kDipTitle = "Dip";
inline constexpr const char* kSwellTitle = "Swell";
inline constexpr const char* kVrtCrossTitle = "VRT_Cross";
inline constexpr const char* kVrtDiagCrossTitle = "VRT_DiagCross";
inline constexpr const char* kTransTitle = "Trans";
inline constexpr const char* kIgnoreName = "ignorar";

// One row of the time-axis table: the increment in days and the formats for
// a measurement of more than one day and otherwise.
struct TimeAxisStep {
  double increment;
  const char* multiDayFormat;
  const char* format;
};
// The row for a window span (days) on a store whose items span storeSpan days.
TimeAxisStep TimeAxisStepFor(double span);
void SetTimeAxisFormat(const SeriesEnv& env, TChart& chart, double span);
// The time axis of a chart of the window [start, end]: its format for the
// span, and the window as its range while the chart has no point.
void SetTimeAxisWindow(const SeriesEnv& env, TChart& chart, double start, double end);

// The legend of a filled chart: the first shown chart of a page draws it, the
// others keep its room in white; visible as the main window's legend item.
void SetUpFillerLegend(TChart& chart, bool showLegend, bool legendVisible);
// A legend that names each drawn series of the chart (one item a series, in
// black), whatever the main window's legend item says.
void ShowSeriesLegend(TChart& chart);
// The line of a statistic whose quantity draws Max, Avg and Min in one colour
// (a phase's): Max dashed, Avg solid, Min dotted, in the legend too.
enum class Statistic { Max, Avg, Min };
LineStyle StatisticPen(Statistic statistic);
// Tells the drawn series of a chart from series `first` on apart and keeps
// their colours: one whose colour and line style an earlier drawn series
// already has takes the first of dashed, dotted and dash-dotted that no
// earlier series of its colour has. A quantity's Max, Avg and Min of one
// colour differ by line style already and keep theirs.
void KeepSeriesColoursApart(TChart& chart, int first = 0);
// A chart that overlays `quantities` quantities: from two on, its drawn
// series are told apart (KeepSeriesColoursApart) and the legend
// names them (ShowSeriesLegend), on screen as in print, whatever the main
// window's legend item says. To be called before the marks are added, which
// the legend leaves out (LeaveMarksOutOfLegend).
void ShowOverlaidQuantities(TChart& chart, int quantities);
// The series from `first` on, the marks added after the traces, out of the
// legend.
void LeaveMarksOutOfLegend(TChart& chart, int first);
// A filler's fresh start on a chart of two value axes: no series, the
// legend as SetUpFillerLegend sets it, both axes manual, labelled by value
// and titled " " until the filler titles them.
void ClearTwoAxisChart(TChart& chart, bool showLegend, bool legendVisible);

// The series group that governs trend series of a record kind.
const SeriesSwitches& SwitchesOfCode(const SeriesEnv& env, uint8_t code);

// A point of a trend series: the value where it is a number, else a gap
// (nanGaps) or the NaN itself.
[[gnu::always_inline]] inline void AddStairPoint(ChartSeries& series, double x, float value, bool nanGaps) {
  if (nanGaps && std::isnan(value))
    series.AddNullXY(x, 0.0);
  else
    series.AddPlainXY(x, static_cast<double>(value));  // drawn in the series' colour
}
// The three stair series (min, max, avg) of one quantity without their
// points, as the helpers below make them: titled from name, coloured from
// the triple (maximum, average, minimum), switched as sw, thinned for
// env.thinColumns, out of the legend for kIgnoreName.
struct StairTriple {
  TFastLineSeries *min, *max, *avg;
};
StairTriple AddStairTriple(const SeriesEnv& env, TChart& chart, const TColor* colours, VerticalAxisChoice axis,
                           const std::string& name, const SeriesSwitches& sw);

// Three stair series (min, max, avg) of one channel; colours is the triple
// maximum, average, minimum. Only AddMedidaSeries turns a NaN into a gap.
void AddMedidaSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                     int channel, VerticalAxisChoice axis, const std::string& name);
// The same three series drawn straight from a cache's records of the code,
// without window copies: the records whose time lies in [start, end] and
// that hold the channel, the channel's values read from its slot (slot 0 for
// kinds that keep one value for all channels) and divided by
// 10^exponents[channel] for kinds the charts scale, exactly as
// AddMedidaSeries draws the copies CopyMedidaInWindow makes. Adds nothing
// and returns false when no record is selected.
bool AddMedidaSeriesInWindow(const SeriesEnv& env, TChart& chart, const TColor* colours,
                             const std::vector<Medida*>& source, uint8_t code, int channel, const int (&exponents)[8],
                             double start, double end, VerticalAxisChoice axis, const std::string& name);
void AddRMSVoltPhNSeries(const SeriesEnv& env, TChart& chart, const TColor* colours,
                         const std::vector<Medida*>& records, int channel, VerticalAxisChoice axis,
                         const std::string& name);
void AddRMSCurrentSeries(const SeriesEnv& env, TChart& chart, const TColor* colours,
                         const std::vector<Medida*>& records, int channel, VerticalAxisChoice axis,
                         const std::string& name);
void AddMedidaPhiSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                        int channel, VerticalAxisChoice axis, const std::string& name);
void AddOverdeviationSeries(const SeriesEnv& env, TChart& chart, const TColor* colours,
                            const std::vector<Medida*>& records, int channel, VerticalAxisChoice axis,
                            const std::string& name);
void AddVoltTolSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                      int channel, VerticalAxisChoice axis, const std::string& name);
void AddEnergyLossSeries(const SeriesEnv& env, TChart& chart, const TColor* colours,
                         const std::vector<Medida*>& records, int channel, VerticalAxisChoice axis,
                         const std::string& name);
void AddUnbalanceVnSeries(const SeriesEnv& env, TChart& chart, const TColor* colours,
                          const std::vector<UnbalanceVn*>& records, VerticalAxisChoice axis, const std::string& name);

// Single stair series.
void AddUnbalanceVnMinLine(const SeriesEnv& env, TChart& chart, const TColor* colours,
                           const std::vector<UnbalanceVn*>& records, VerticalAxisChoice axis, const std::string& name);
void AddPstSeries(const SeriesEnv& env, TChart& chart, TColor colour, const std::vector<Pst*>& records, int channel,
                  VerticalAxisChoice axis, const std::string& title);
void AddEnergyMaxSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                        int channel, VerticalAxisChoice axis, const std::string& name);
void AddEnergyAvgSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                        int channel, VerticalAxisChoice axis, const std::string& name);

// Marks. Axis mode of the interruption bars: 0 both vertical axes carry
// series, 1 only the right one, 2 only the left one; other values span 0..500.
void AddInterruptionMarks(const SeriesEnv& env, TChart& chart, const std::vector<Interrupcion*>& records, int axisMode);
// An interruption's duration as the bar's label and the Spreadsheet's event
// lines write it, in the one form of the program's event durations
// (shown::FormatDurationText: "00:01:34.000", "00:00:00.090"). Empty for a
// duration not above 0, not finite, or too large to split.
std::string InterruptionDurationLabel(double durationDays);
void AddDipSwellMarks(const SeriesEnv& env, TChart& chart, const TColor* pair, const std::vector<Dip*>& records,
                      bool marksVisible);
void AddRvcMarks(const SeriesEnv& env, TChart& chart, const TColor* pair, const std::vector<VRT*>& records);
void AddTransientMarks(const SeriesEnv& env, TChart& chart, const std::vector<Transitorio*>& records);

}  // namespace ks::charts
