/*
 * Turns record vectors into chart series for the page fillers: minimum, maximum and average
 * stairs, single lines and event marks, with the legend and time axis around them. The Medida and
 * UnbalanceVn triples meet in AddTriple, while AddMedidaSeriesInWindow reads its source directly
 * and scales on the fly. SeriesEnv carries the shared settings, such as the visibility switches,
 * the recording interval and the time before which event marks are left out. Order counts: traces
 * come first, and the interruption and transient marks later, since they read axis limits or the
 * lowest trace value.
 */
#include "app/charts/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/charts/kit/label_format.h"
#include "app/charts/window_copies.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/platform/shown_text.h"

namespace ks::charts {
namespace {

constexpr double kHour = 1.0 / 24.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kSecond = 1.0 / 86400.0;

std::string Titled(const std::string& name, texts::Label caption) { return name + " " + texts::Tx(caption); }

TFastLineSeries* NewStairs(TChart& chart, VerticalAxisChoice axis, double breakStep = 0.0) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->BreakWiderThan = breakStep;
  s->XDateTime = true;
  s->VertAxis = axis;
  s->Stairs = true;
  s->InvertedStairs = true;
  return s;
}

}  // namespace

LineStyle StatisticPen(Statistic statistic) {
  switch (statistic) {
    case Statistic::Max: return psDash;
    case Statistic::Min: return psDot;
    default: return psSolid;
  }
}

namespace {

// The minimum, maximum and average stairs of one quantity: titled, coloured
// from its three colours (maximum, average, minimum) and switched as sw.
struct TripleStairs {
  TFastLineSeries *min, *max, *avg;
};
TripleStairs NewTripleStairs(TChart& chart, VerticalAxisChoice axis, const std::string& name, const TColor* colours,
                             const SeriesSwitches& sw, double breakStep) {
  // Braced initialisers run left to right, so the series enter the chart as min, max, avg.
  // KeepSeriesColoursApart goes by that index order when it decides which trace keeps its line.
  TripleStairs t{NewStairs(chart, axis, breakStep), NewStairs(chart, axis, breakStep),
                 NewStairs(chart, axis, breakStep)};
  t.min->Title = Titled(name, texts::Label::CadenaMin);
  t.max->Title = Titled(name, texts::Label::CadenaMax);
  t.avg->Title = Titled(name, texts::Label::CadenaAvg);
  t.min->SeriesColor = colours[2];
  t.max->SeriesColor = colours[0];
  t.avg->SeriesColor = colours[1];
  // A statistic that is switched off still gets its series and its points; just Active differs.
  t.min->Active = sw.min;
  t.max->Active = sw.max;
  t.avg->Active = sw.avg;
  // Statistics that share a colour (a phase's, or a quantity given one
  // colour) keep apart by their line: Max dashed, Avg solid, Min dotted.
  if (colours[0] == colours[1] || colours[1] == colours[2] || colours[0] == colours[2]) {
    t.max->Pen.Style = StatisticPen(Statistic::Max);
    t.min->Pen.Style = StatisticPen(Statistic::Min);
  }
  return t;
}

// NewTripleStairs thinned for the columns (when given), out of the legend
// for the name kIgnoreName where ignoreName.
TripleStairs NewThinnedTriple(TChart& chart, VerticalAxisChoice axis, const std::string& name, const TColor* colours,
                              const SeriesSwitches& sw, const ColumnMapping* thin, bool ignoreName, double breakStep) {
  const TripleStairs t = NewTripleStairs(chart, axis, name, colours, sw, breakStep);
  for (TFastLineSeries* s : {t.min, t.max, t.avg}) {
    if (thin) s->ThinToColumns(*thin);
    if (ignoreName && name == kIgnoreName) s->ShowInLegend = false;
  }
  return t;
}

// The three-series operation and its family: value readers for the minimum,
// maximum and average of one record, and whether a NaN becomes a gap.
template <typename R, typename Min, typename Max, typename Avg>
void AddTriple(TChart& chart, const TColor* colours, const std::vector<R*>& records, VerticalAxisChoice axis,
               const std::string& name, const SeriesSwitches& sw, bool nanGaps, bool ignoreName,
               const ColumnMapping* thin, double breakStep, Min readMin, Max readMax, Avg readAvg) {
  const TripleStairs stairs = NewThinnedTriple(chart, axis, name, colours, sw, thin, ignoreName, breakStep);
  TFastLineSeries *mn = stairs.min, *mx = stairs.max, *av = stairs.avg;
  auto add = [nanGaps](TFastLineSeries* s, double x, float v) { AddStairPoint(*s, x, v, nanGaps); };
  for (TFastLineSeries* s : {mn, mx, av}) s->Reserve(records.size());
  // The records lie far apart in memory: ask for those a few steps ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < records.size(); ++i) {
    // Keeps the look-ahead inside the vector. The inner loop asks for one 64-byte line after
    // another until sizeof(R) is covered.
    if (i + kAhead < records.size()) {
      const char* ahead = reinterpret_cast<const char*>(records[i + kAhead]);
      for (size_t line = 0; line < sizeof(R); line += 64) __builtin_prefetch(ahead + line);
    }
    const R* r = records[i];
    const double x = r->timeStamp;
    add(mn, x, readMin(*r));
    add(mx, x, readMax(*r));
    add(av, x, readAvg(*r));
  }
}

void AddMedidaTriple(TChart& chart, const TColor* colours, const std::vector<Medida*>& records, int channel,
                     VerticalAxisChoice axis, const std::string& name, const SeriesSwitches& sw, bool nanGaps,
                     const SeriesEnv& env) {
  // The slot is worked out for each record from its own mask, so records with different masks can
  // share one vector. It indexes minValues, maxValues and avgValues alike.
  auto slot = [channel](const Medida& r) { return static_cast<size_t>(MaskBitSlot(channel, r.mask)); };
  AddTriple(
      chart, colours, records, axis, name, sw, nanGaps, true, env.thinColumns, TrendBreakStep(env.recordingInterval),
      [&](const Medida& r) { return r.minValues[slot(r)]; }, [&](const Medida& r) { return r.maxValues[slot(r)]; },
      [&](const Medida& r) { return r.avgValues[slot(r)]; });
}

TPointSeries* NewMarkSeries(TChart& chart, const char* title, bool active, TColor colour, bool marksVisible,
                            SeriesPointerStyle style) {
  auto* s = chart.AddNew<TPointSeries>();
  s->Title = title;
  s->Active = active;
  s->XDateTime = true;
  s->SeriesColor = colour;
  s->Marks.Visible = marksVisible;
  s->Marks.Style = smsValue;
  s->Marks.BackColor = clWhite;
  s->Marks.Font.Size = 7;
  s->Marks.Arrow.Visible = false;
  s->Marks.ArrowLength = 4;
  s->Pointer.Style = style;
  // One flag governs both label and symbol; a caller that wants the symbol without the label, as
  // AddRvcMarks does, clears Marks.Visible afterwards.
  s->Pointer.Visible = marksVisible;
  s->ShowInLegend = false;
  s->PinnedToAxis = true;  // the traces set the scale; a mark beyond it stands at the axis' end
  return s;
}

void TakeRange(TChartAxis& to, const TChartAxis& from) {
  // Lowering the minimum first keeps it below the maximum at each step. Moving an axis from
  // 200..300 to 0..10 would otherwise set the maximum to 10 while the minimum is still 200.
  to.Minimum = -1e100;
  to.Maximum = from.Maximum;
  to.Minimum = from.Minimum;
}

}  // namespace

// The span is in days and cut to whole units. The first matching row wins, from coarse to fine, so
// each test can take the larger units as zero. A span of 0.1 is 2.4 hours: days 0, hours 2, so the
// step is 15 minutes.
TimeAxisStep TimeAxisStepFor(double span) {
  const auto days = static_cast<int64_t>(span);
  const auto hours = static_cast<int64_t>(span * 24.0);
  // The added tenth of a minute makes up for rounding when two times are subtracted: a two-minute
  // window that comes out as 1.9999 still counts as 2. It also lets 55 seconds count as a full
  // minute.
  const auto minutes = static_cast<int64_t>(span * 1440.0 + 0.1);
  // The seconds field alone, without minutes. It is compared further down, where the span is under
  // a minute and the field holds all its whole seconds.
  const int seconds = DecodeDateTime(span).second;
  if (days == 1) return {6 * kHour, "d/m h'h'", "d/m h'h'"};
  if (days == 2) return {12 * kHour, "d/m h'h'", "d/m h'h'"};
  if (days >= 3) return {1.0, "d/m", "d/m"};
  if (hours >= 12) return {2 * kHour, "d/m hh:mm", "h'h'"};
  if (hours >= 7) return {kHour, "d/m hh:mm", "h'h'"};
  if (hours >= 4) return {30 * kMinute, "d/m hh:mm", "hh:mm"};
  if (hours >= 2) return {15 * kMinute, "d/m hh:mm", "hh:mm"};
  if (hours == 1) return {10 * kMinute, "d/m hh:mm", "hh:mm"};
  if (minutes >= 31) return {5 * kMinute, "d/m hh:mm", "hh:mm"};
  if (minutes >= 6) return {kMinute, "d/m hh:mm", "hh:mm"};
  if (minutes >= 2) return {30 * kSecond, "d/m hh:mm", "hh:mm:ss"};
  if (minutes == 1) return {10 * kSecond, "d/m hh:mm", "hh:mm:ss"};
  if (seconds >= 6) return {5 * kSecond, "d/m hh:mm", "hh:mm:ss"};
  if (seconds >= 2) return {kSecond, "hh:mm:ss zzz", "hh:mm:ss zzz"};
  return {kSecond / 1000.0, "ss's'zzz'ms'", "ss's'zzz'ms'"};
}

void SetTimeAxisFormat(const SeriesEnv& env, TChart& chart, double span) {
  const TimeAxisStep step = TimeAxisStepFor(span);
  // Taken from the first and last items, not from the span: ten minutes out of a week's recording
  // still get the multi-day format. The difference is cut to whole days, so 23 hours across
  // midnight do not count as multi-day.
  const bool multiDay = static_cast<int64_t>(env.lastItemTime - env.firstItemTime) != 0;
  TChartAxis& axis = chart.BottomAxis();
  axis.DesiredIncrement = step.increment;
  axis.DateTimeFormat = multiDay ? step.multiDayFormat : step.format;
  axis.DateTime = true;
}

void SetTimeAxisWindow(const SeriesEnv& env, TChart& chart, double start, double end) {
  SetTimeAxisFormat(env, chart, end - start);
  chart.BottomAxis().EmptyMinimum = start;
  chart.BottomAxis().EmptyMaximum = end;
}

void SetUpFillerLegend(TChart& chart, bool showLegend, bool legendVisible) {
  ChartLegend& legend = chart.Legend;
  legend.Alignment = laRight;
  legend.Font.Size = 7;
  legend.ShadowSize = 0;
  legend.TopPos = 2;
  legend.VertSpacing = -1;
  // showLegend picks ink and symbols but does not hide the legend: legendVisible decides that at
  // the end. With showLegend false and legendVisible true the legend is on, with white text and no
  // symbol pens.
  const TColor ink = showLegend ? clBlack : clWhite;
  legend.Font.Color = ink;
  legend.Frame.Color = ink;
  legend.SymbolDefaultPen = showLegend;
  legend.SymbolPenVisible = showLegend;
  // The panel's charts hold the cursor, the drag marks and the legend's
  // scroll bar, in that order.
  if (chart.ToolCount() == 3) {
    if (auto* bar = dynamic_cast<TLegendScrollBar*>(chart.Tool(2))) {
      if (showLegend)
        bar->BackColor = clWhite;
      else
        bar->Active = false;
    }
  }
  legend.Visible = legendVisible;
}

void ShowSeriesLegend(TChart& chart) {
  ChartLegend& legend = chart.Legend;
  // Overrides the white ink, hidden symbols and inactive scroll bar that SetUpFillerLegend may
  // have left, so it has to run after it.
  legend.Visible = true;
  legend.LegendStyle = lsSeries;
  legend.Font.Color = clBlack;
  legend.Frame.Color = clBlack;
  legend.SymbolDefaultPen = true;
  legend.SymbolPenVisible = true;
  if (chart.ToolCount() == 3)
    if (auto* bar = dynamic_cast<TLegendScrollBar*>(chart.Tool(2))) {
      bar->Active = true;
      bar->BackColor = clWhite;
    }
}

// Example: four drawn series of one colour, all solid. The first stays solid, the second finds
// dash free, the third finds dash used and takes dot, the fourth takes dash-dot. Changes apply at
// once, so a later series is compared with the final styles of the earlier ones. Series that are
// not active neither take a pattern nor block one.
void KeepSeriesColoursApart(TChart& chart, int first) {
  // Each trace keeps the colour the colour preferences give it, so the
  // dialog shows what is drawn; one whose colour an earlier drawn trace has
  // takes the next line pattern instead.
  static constexpr LineStyle kPatterns[] = {psDash, psDot, psDashDot};
  auto drawn = [&chart](int i) { return chart.Series(i)->Active; };
  // Taken: an earlier drawn series has the colour in the same line style (a
  // quantity's Max, Avg and Min of one colour keep it, told apart by line).
  auto taken = [&](TColor colour, LineStyle style, int before) {
    for (int k = 0; k < before; ++k)
      if (drawn(k) && chart.Series(k)->SeriesColor == colour && chart.Series(k)->Pen.Style == style) return true;
    return false;
  };
  // The loop starts at first, but the comparisons reach back to series 0, so a newly added trace
  // is also kept apart from older ones. A negative first counts as 0.
  for (int i = std::max(first, 0); i < chart.SeriesCount(); ++i) {
    ChartSeries& s = *chart.Series(i);
    if (!drawn(i) || !taken(s.SeriesColor, s.Pen.Style, i)) continue;
    int sameColour = 0;
    for (int k = 0; k < i; ++k)
      if (drawn(k) && chart.Series(k)->SeriesColor == s.SeriesColor) ++sameColour;
    // Fallback when all three patterns are used for this colour: a fifth series (sameColour 4)
    // gets index 3 % 3 = 0, dash again. The index cannot be negative, as taken has found at least
    // one earlier series of the colour.
    LineStyle style = kPatterns[(sameColour - 1) % std::size(kPatterns)];
    for (LineStyle pattern : kPatterns)
      if (!taken(s.SeriesColor, pattern, i)) {
        style = pattern;
        break;
      }
    s.Pen.Style = style;
  }
}

void ShowOverlaidQuantities(TChart& chart, int quantities) {
  if (quantities < 2) return;
  KeepSeriesColoursApart(chart);
  ShowSeriesLegend(chart);
}

void LeaveMarksOutOfLegend(TChart& chart, int first) {
  // first is meant to be the series count noted before the marks were added; 0 or less would take
  // the traces out of the legend as well.
  for (int i = std::max(first, 0); i < chart.SeriesCount(); ++i) chart.Series(i)->ShowInLegend = false;
}

void ClearTwoAxisChart(TChart& chart, bool showLegend, bool legendVisible) {
  chart.FreeAllSeries();
  SetUpFillerLegend(chart, showLegend, legendVisible);
  for (TChartAxis* a : {&chart.LeftAxis(), &chart.RightAxis()}) {
    a->Automatic = false;
    a->Title.Caption = " ";
    a->LabelStyle = talValue;
  }
}

void BreakTrendLines(const SeriesEnv& env, TChart& chart, int first) {
  for (int i = std::max(first, 0); i < chart.SeriesCount(); ++i)
    chart.Series(i)->BreakWiderThan = TrendBreakStep(env.recordingInterval);
}

const SeriesSwitches& SwitchesOfCode(const SeriesEnv& env, uint8_t code) {
  switch (KindOf(code).viewPanel) {
    case ViewPanel::Power: return env.power;
    case ViewPanel::MotorAnalyzer: return env.motorAnalyzer;
    default: return env.voltsAmps;
  }
}

StairTriple AddStairTriple(const SeriesEnv& env, TChart& chart, const TColor* colours, VerticalAxisChoice axis,
                           const std::string& name, const SeriesSwitches& sw) {
  const TripleStairs t =
      NewThinnedTriple(chart, axis, name, colours, sw, env.thinColumns, true, TrendBreakStep(env.recordingInterval));
  return StairTriple{t.min, t.max, t.avg};
}

void AddMedidaSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                     int channel, VerticalAxisChoice axis, const std::string& name) {
  // An empty vector has no record to tell the kind, so it falls back to the voltsAmps switches;
  // three empty series are added all the same.
  const SeriesSwitches& sw = records.empty() ? env.voltsAmps : SwitchesOfCode(env, records.front()->type);
  AddMedidaTriple(chart, colours, records, channel, axis, name, sw, true, env);
}

// Draws one channel's records inside a time window straight from the source, scaled by the
// exponents as they are read. The result says whether series were added: with no record to draw it
// returns false before touching the chart, so a caller can count drawn quantities by it.
bool AddMedidaSeriesInWindow(const SeriesEnv& env, TChart& chart, const TColor* colours,
                             const std::vector<Medida*>& source, uint8_t code, int channel, const int (&exponents)[8],
                             double start, double end, VerticalAxisChoice axis, const std::string& name) {
  const WindowPick pick(source, nullptr, channel, start, end);
  if (pick.TakesNone()) return false;
  // The first taken record is found before the series are made, so an empty window leaves no empty
  // series behind. The main loop then starts there.
  size_t first = 0;
  while (first < source.size() && !pick.Takes(first)) ++first;
  if (first == source.size()) return false;

  const WindowCopyValues value(code, channel, exponents);
  // A copy would carry the code; a record drawn as it stands, its own type.
  const SeriesSwitches& sw = SwitchesOfCode(env, value.Copies() ? code : source[first]->type);
  // No column mapping is passed, so env.thinColumns has no effect on these series.
  const TripleStairs stairs =
      NewThinnedTriple(chart, axis, name, colours, sw, nullptr, true, TrendBreakStep(env.recordingInterval));
  for (TFastLineSeries* s : {stairs.min, stairs.max, stairs.avg}) s->Reserve(source.size() - first);
  constexpr size_t kPrefetchAhead = 8;
  for (size_t i = first; i < source.size(); ++i) {
    // Each record is an allocation of its own: ask for the lines of one a
    // few places ahead while this one is read.
    if (i + kPrefetchAhead < source.size()) {
      const char* ahead = reinterpret_cast<const char*>(source[i + kPrefetchAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
    }
    if (!pick.Takes(i)) continue;
    const Medida& r = *source[i];
    AddStairPoint(*stairs.min, r.timeStamp, value(r, CopyValue::Min), true);
    AddStairPoint(*stairs.max, r.timeStamp, value(r, CopyValue::Max), true);
    AddStairPoint(*stairs.avg, r.timeStamp, value(r, CopyValue::Avg), true);
  }
  return true;
}

// The generated functions differ in name alone: all use the voltsAmps switches and pass false for
// NaN gaps, where AddMedidaSeries passes true. A change here reaches all of them.
#define KS_VOLTS_AMPS_TRIPLE(Fn)                                                                           \
  void Fn(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records, \
          int channel, VerticalAxisChoice axis, const std::string& name) {                                 \
    AddMedidaTriple(chart, colours, records, channel, axis, name, env.voltsAmps, false, env);              \
  }
KS_VOLTS_AMPS_TRIPLE(AddRMSVoltPhNSeries)
KS_VOLTS_AMPS_TRIPLE(AddRMSCurrentSeries)
KS_VOLTS_AMPS_TRIPLE(AddMedidaPhiSeries)
KS_VOLTS_AMPS_TRIPLE(AddOverdeviationSeries)
KS_VOLTS_AMPS_TRIPLE(AddVoltTolSeries)
#undef KS_VOLTS_AMPS_TRIPLE

void AddEnergyLossSeries(const SeriesEnv& env, TChart& chart, const TColor* colours,
                         const std::vector<Medida*>& records, int channel, VerticalAxisChoice axis,
                         const std::string& name) {
  AddMedidaTriple(chart, colours, records, channel, axis, name, env.energyLosses, false, env);
}

void AddUnbalanceVnSeries(const SeriesEnv& env, TChart& chart, const TColor* colours,
                          const std::vector<UnbalanceVn*>& records, VerticalAxisChoice axis, const std::string& name) {
  // The first record stands for the whole vector, so the records should be of one kind. Empty
  // input and kinds of other panels keep the freqUnbal switches.
  const SeriesSwitches* sw = &env.freqUnbal;
  if (!records.empty()) {
    const ViewPanel panel = KindOf(records.front()->type).viewPanel;
    if (panel == ViewPanel::Power) sw = &env.power;
    if (panel == ViewPanel::MotorAnalyzer) sw = &env.motorAnalyzer;
  }
  // These records hold one value per statistic, so no channel or mask is needed. ignoreName is
  // false here: a series named kIgnoreName is not taken out of the legend.
  AddTriple(
      chart, colours, records, axis, name, *sw, false, false, env.thinColumns, TrendBreakStep(env.recordingInterval),
      [](const UnbalanceVn& r) { return r.minValue; }, [](const UnbalanceVn& r) { return r.maxValue; },
      [](const UnbalanceVn& r) { return r.avgValue; });
}

void AddUnbalanceVnMinLine(const SeriesEnv& env, TChart& chart, const TColor* colours,
                           const std::vector<UnbalanceVn*>& records, VerticalAxisChoice axis, const std::string& name) {
  TFastLineSeries* s = NewStairs(chart, axis, TrendBreakStep(env.recordingInterval));
  s->Title = Titled(name, texts::Label::CadenaMin);
  s->SeriesColor = colours[2];
  for (const UnbalanceVn* r : records) s->AddXY(r->timeStamp, r->minValue, std::string(), s->SeriesColor);
}

void AddPstSeries(const SeriesEnv&, TChart& chart, TColor colour, const std::vector<Pst*>& records, int channel,
                  VerticalAxisChoice axis, const std::string& title) {
  TFastLineSeries* s = NewStairs(chart, axis);
  s->Title = title;
  s->SeriesColor = colour;
  for (const Pst* r : records) {
    // The phases are packed from L1 on: a record of fewer phases has no value here.
    if (channel < 0 || channel >= 8 || static_cast<uint32_t>(channel) >= r->values.size()) continue;
    s->AddXY(r->timeStamp, r->values[static_cast<size_t>(channel)], std::string(), colour);
  }
}

void AddEnergyMaxSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                        int channel, VerticalAxisChoice axis, const std::string& name) {
  // The maximum alone, switched by env.power whatever the records' kind, and without a break step.
  TFastLineSeries* s = NewStairs(chart, axis);
  s->Title = Titled(name, texts::Label::CadenaMax);
  s->SeriesColor = colours[0];
  s->Active = env.power.max;
  for (const Medida* r : records)
    s->AddXY(r->timeStamp, r->maxValues[static_cast<size_t>(MaskBitSlot(channel, r->mask))], std::string(),
             s->SeriesColor);
}

void AddEnergyAvgSeries(const SeriesEnv& env, TChart& chart, const TColor* colours, const std::vector<Medida*>& records,
                        int channel, VerticalAxisChoice axis, const std::string& name) {
  TFastLineSeries* s = NewStairs(chart, axis);
  s->Title = Titled(name, texts::Label::CadenaAvg);
  s->SeriesColor = colours[1];
  s->Active = env.power.avg;
  for (const Medida* r : records)
    s->AddXY(r->timeStamp, r->avgValues[static_cast<size_t>(MaskBitSlot(channel, r->mask))], std::string(),
             s->SeriesColor);
}

std::string InterruptionDurationLabel(double days) {
  // Written as a negation so that NaN fails along with zero and negative lengths. Infinity and
  // anything from the largest signed 32-bit number up also give an empty label.
  if (!(days > 0.0) || !std::isfinite(days) || days >= 2147483647.0) return {};
  // The one form of every event duration the program shows.
  return shown::FormatDurationText(days, shown::CurrentLocale());
}

// Draws a box over the full axis height for each record, then one label series with the durations.
// In modes 0 to 2 it must run after scaling, because top and bottom are read once from the axis
// limits and later changes to the axes would not move the boxes.
void AddInterruptionMarks(const SeriesEnv& env, TChart& chart, const std::vector<Interrupcion*>& records,
                          int axisMode) {
  double top = 0.0, bottom = 500.0;
  if (axisMode == 0) {
    top = chart.LeftAxis().Maximum;
    bottom = chart.LeftAxis().Minimum;
  } else if (axisMode == 1) {
    top = chart.RightAxis().Maximum;
    bottom = chart.RightAxis().Minimum;
    // The unused left axis copies the right one's range, so a height means the same on both. Mode
    // 2 does this the other way round.
    TakeRange(chart.LeftAxis(), chart.RightAxis());
  } else if (axisMode == 2) {
    top = chart.LeftAxis().Maximum;
    bottom = chart.LeftAxis().Minimum;
    TakeRange(chart.RightAxis(), chart.LeftAxis());
  }
  for (const Interrupcion* r : records) {
    auto* bar = chart.AddNew<TChartShape>();
    bar->Style = chasRectangle;
    bar->ShowInLegend = false;
    const bool interruption = r->type == code::Interrupcion;
    bar->SeriesColor = interruption ? clSilver : clWhite;
    bar->Title = interruption ? kInterrTitle : kNoMeasTitle;
    bar->X0 = r->timeStamp;
    bar->Y0 = bottom;
    bar->X1 = r->timeStamp + r->duration;
    bar->Y1 = top;
  }
  auto* labels = chart.AddNew<TPointSeries>();
  labels->Title = kLabelDuracionTitle;
  labels->XDateTime = true;
  labels->Pointer.Visible = false;
  labels->Marks.Visible = true;
  labels->Marks.Style = smsLabel;
  labels->Marks.BackColor = clWhite;
  labels->Marks.Font.Size = 7;
  labels->Marks.AtTop = true;  // clear of the traces
  labels->ShowInLegend = false;
  // In modes 1 and 2 the labels hang on the unused axis, which has just been given the range of
  // the used one, so their heights still fit the boxes.
  labels->VertAxis = axisMode == 1 ? aLeftAxis : aRightAxis;
  // Gives the labels two heights. On an axis from 0 to 400 the step is 20: an interruption under
  // an hour gets y 380, a longer one 400.
  const double step = std::trunc(0.05 * (top - bottom));
  for (const Interrupcion* r : records) {
    // Boxes are drawn for older records too; storeTime holds back just the labels.
    if (r->timeStamp < env.storeTime) continue;
    const double y = r->duration < kHour ? top - step : top;
    // Centred on the box: a start of 10.0 and a duration of 0.5 put the label at 10.25.
    labels->AddXY(r->timeStamp + r->duration / 2.0, y, InterruptionDurationLabel(r->duration), clTeeColor);
  }
}

void AddDipSwellMarks(const SeriesEnv& env, TChart& chart, const TColor* pair, const std::vector<Dip*>& records,
                      bool marksVisible) {
  TPointSeries* dips = NewMarkSeries(chart, kDipTitle, env.voltsAmps.events, pair[0], marksVisible, psDownTriangle);
  TPointSeries* swells = NewMarkSeries(chart, kSwellTitle, env.voltsAmps.events, pair[1], marksVisible, psTriangle);
  // A dip's voltage is its interval's minimum, where the minimum's trace
  // comes down to it: its label goes below it, over no trace (a swell's above).
  dips->Marks.ArrowLength = -dips->Marks.ArrowLength;
  for (const Dip* r : records) {
    if (r->timeStamp < env.storeTime) continue;
    if (r->type == code::Dip) dips->AddXY(r->timeStamp, r->level, std::string(), clTeeColor);
    if (r->type == code::Swell) swells->AddXY(r->timeStamp, r->level, std::string(), clTeeColor);
  }
}

void AddRvcMarks(const SeriesEnv& env, TChart& chart, const TColor* pair, const std::vector<VRT*>& records) {
  TPointSeries* cross = NewMarkSeries(chart, kVrtCrossTitle, env.voltsAmps.events, pair[0], true, psCross);
  TPointSeries* diag = NewMarkSeries(chart, kVrtDiagCrossTitle, env.voltsAmps.events, pair[1], true, psDiagCross);
  // NewMarkSeries got true for marksVisible to show the symbols; the value labels are switched off
  // again here.
  cross->Marks.Visible = false;
  diag->Marks.Visible = false;
  for (const VRT* r : records) {
    if (r->timeStamp < env.storeTime) continue;
    // The mark stands at env.vNom; the record's level is not read.
    cross->AddXY(r->timeStamp, env.vNom, std::string(), clTeeColor);
  }
}

// Places the marks at the lowest value of the traces already in the chart, so the traces must be
// added first. With traces whose lowest values are 210 and 5, the marks go to 5.
void AddTransientMarks(const SeriesEnv& env, TChart& chart, const std::vector<Transitorio*>& records) {
  // Kept when there is no trace to measure. As the mark series is pinned, the marks then stand at
  // the axis' end instead of stretching the scale.
  double y = 1e13;
  bool found = false;
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries* s = chart.Series(i);
    if (s->Count() == 0 || s->PinnedToAxis || s->Marks.AtTop) continue;  // another event's mark
    const double m = s->MinYValue();
    // A NaN taken as the first minimum would stick, since no later m < y would be true.
    if (std::isnan(m)) continue;
    if (!found || m < y) y = m;
    found = true;
  }
  auto* s = chart.AddNew<TPointSeries>();
  s->Title = kTransTitle;
  s->Active = env.eventsGraph;
  s->XDateTime = true;
  s->Pointer.Style = psDiamond;
  s->PinnedToAxis = true;
  s->SeriesColor = clBlue;
  s->Marks.Visible = false;
  s->ShowInLegend = false;
  for (const Transitorio* r : records) {
    if (r->timeStamp < env.storeTime) continue;
    s->AddXY(r->timeStamp, y, std::to_string(r->number), clTeeColor);
  }
}

}  // namespace ks::charts
