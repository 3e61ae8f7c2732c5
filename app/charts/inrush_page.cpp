#include "app/charts/inrush_page.h"

#include "app/charts/auto_scale.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/panel_tables.h"
#include "app/charts/phase_colours.h"
#include "app/model/event_records.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::charts {

using texts::Label;
using texts::Tx;

namespace {

// A period's digits with the user's decimal separator.
std::string Decimals(std::string digits) {
  for (char& c : digits)
    if (c == '.') c = CurrentLabelLocale().DecimalSeparator;
  return digits;
}

}  // namespace

bool InrushTimeBase(int index, InrushTimeBaseRow& row) {
  // A number and its unit as the trigger's are written: one blank between.
  const std::string sec = " " + Tx(Label::CadenaSec);
  switch (index) {
    case 0: row = {0.004, Decimals("0.004") + sec, "1" + sec}; return true;
    case 1: row = {0.0125, Decimals("0.0125") + sec, "3" + sec}; return true;
    case 2: row = {0.042, Decimals("0.042") + sec, "10" + sec}; return true;
    case 3: row = {0.125, Decimals("0.125") + sec, "30" + sec}; return true;
    case 4: row = {0.416, Decimals("0.416") + sec, "100" + sec}; return true;
    case 5: row = {1.25, Decimals("1.25") + sec, "300" + sec}; return true;
    default: return false;
  }
}

namespace {

// The inrush curves are of the current the page's one chart counts on, the
// first current channel: drawn in its phase's colour, Max and Min told apart
// by line.
constexpr Phase kInrushPhase = Phase::L1;

void AddCurve(TChart& chart, const std::string& title, Statistic statistic, bool active,
              const bounded_array<float, 240>& curve, double period) {
  TFastLineSeries* s = AddLine(chart, title, PhaseColour(kInrushPhase), true);
  s->Pen.Style = StatisticPen(statistic);
  s->Active = active;
  s->XDateTime = false;
  const uint32_t n = std::min<uint32_t>(curve.size(), 240);
  for (uint32_t i = 0; i < n; ++i) s->AddXY(i * period, curve[i]);
}

// The trigger current as the instrument set it: a float's own digits
// (12.3, not the 12.3000001907349 of its double).
std::string TriggerText(float level) { return FormatFloatGeneral(static_cast<double>(level), 7, 0); }

}  // namespace

void FillInrushChart(FillerView& view, const EventPageHost& host, TChart* chart, int item, bool firstShown) {
  if (!chart || item < 0 || item >= view.Store().ItemCount()) return;
  const Base* base = view.Store().ItemAt(item);
  if (!base || base->type != code::InrushCurrent) return;
  const auto& r = *static_cast<const InrushCurrent*>(base);

  chart->FreeAllSeries();
  SetUpFillerLegend(*chart, firstShown, host.legendMenu);
  chart->Legend.LegendStyle = lsSeries;

  chart->Title.Text = Tx(Label::CadenaTraceNum) + std::to_string(r.traceNumber) + Tx(Label::Cadena5Blancos) +
                      FormatDateTimePicture(" c ", r.timeStamp) + Tx(Label::Cadena5Blancos) + Tx(Label::CadenaTrigger) +
                      TriggerText(r.triggerLevel) + " " + r.GetUnit();
  chart->Title.Font.Size = 8;

  SetUpEventAxes(*chart);
  chart->LeftAxis().Title.Caption = Tx(Label::CadenaPeakCurrentA);

  // A time base the table does not know draws no points: its period is
  // unknown, and the title names none.
  InrushTimeBaseRow row;
  const bool known = InrushTimeBase(r.timeBase, row);
  TChartAxis& bottom = chart->BottomAxis();
  bottom.LabelStyle = talValue;
  bottom.DateTime = false;
  // The sample period and the span, then the axis' quantity and unit.
  bottom.Title.Caption = Tx(Label::Cadena5Blancos) + Tx(Label::CadenaTIgual);
  if (known) {
    // About twelve samples a gridline, at a round step (0.504 s would label
    // 0.504, 1.008, ...).
    bottom.DesiredIncrement = RoundStepNear(12 * row.period);
    bottom.Title.Caption += row.periodText + Tx(Label::Cadena5Blancos) + Tx(Label::CadenaTimeBase) + row.spanText;
    bottom.Title.Caption += Tx(Label::Cadena5Blancos) + texts::Translate("Time (s)");
    if (r.hasMinCurve) AddCurve(*chart, Tx(Label::CadenaMin), Statistic::Min, host.inrush.min, r.minCurve, row.period);
    if (r.hasMaxCurve) AddCurve(*chart, Tx(Label::CadenaMax), Statistic::Max, host.inrush.max, r.maxCurve, row.period);
  }

  AutoScaleAxes(host.panelView, chart, kPageInrush, 0);
  SelectEventNumber(host, r.traceNumber - 1);
  if (host.updateEventButtons) host.updateEventButtons();
  ActivateCursorTool(host, *chart);
}

}  // namespace ks::charts
