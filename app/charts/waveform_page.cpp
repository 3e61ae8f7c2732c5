/*
 * Draws the waveform records of a store as one line per channel, voltages on the left axis and
 * currents on the right. Each of the three fillers clears the chart, takes the channels that both
 * the record's mask and the page's switches allow, and adds a point wherever a record yields a
 * value. The waveform and report charts plot against the item index, the power wave chart against
 * the record's time. The first two fillers leave scaling to the shared routine, while the report
 * filler works out the current axis from the voltage axis.
 */
#include "app/charts/waveform_page.h"

#include <algorithm>
#include <cmath>

#include "app/charts/auto_scale.h"
#include "app/charts/panel_tables.h"
#include "app/charts/phase_colours.h"
#include "app/model/medida.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::charts {

using texts::Label;
using texts::Tx;

namespace {

// The stored type is checked before the cast; a missing item or another type gives null, which
// callers skip.
const Medida* WaveformAt(const ks::vector& store, int item) {
  const Base* base = store.ItemAt(item);
  if (!base || base->type != code::Waveform) return nullptr;
  return static_cast<const Medida*>(base);
}

// The left, right and bottom axes of the waveform charts.
void SetUpWaveAxes(TChart& chart) {
  for (TChartAxis* axis : {&chart.LeftAxis(), &chart.RightAxis()}) {
    axis->Visible = true;
    axis->Grid.Visible = true;
    axis->Automatic = false;
    axis->Labels = true;
    axis->LabelStyle = talValue;
  }
  chart.LeftAxis().Title.Caption = Tx(Label::CadenaVolts);
  chart.RightAxis().Title.Caption = Tx(Label::CadenaAmps);
  chart.Legend.LegendStyle = lsSeries;
}

// The channel must be 0 to 7, as it indexes the labels unchecked.
TFastLineSeries* AddChannelSeries(TChart& chart, int channel, TColor colour, const ChannelLabels& labels) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->SeriesColor = colour;
  s->Title = labels[static_cast<size_t>(channel)];
  if (channel >= 4) {
    s->VertAxis = aRightAxis;
    s->Pen.Width = 2;
  }
  return s;
}

// Uses item 0 whatever its type and whatever window is drawn; an empty store gives an empty title.
std::string FirstItemTitle(const ks::vector& store) {
  const Base* first = store.ItemAt(0);
  return first ? TimeWithMilliseconds(first->timeStamp) + Tx(Label::CadenaMsec) : std::string();
}

}  // namespace

// Counts the series, so it must run after they are added; with one trace or none the menu item
// decides.
void ShowLegendOfTraces(TChart& chart, bool legendMenu) {
  // Voltages and currents, phase by phase, on two axes: more than one trace
  // is named on screen as in print.
  if (chart.SeriesCount() > 1)
    ShowSeriesLegend(chart);
  else
    chart.Legend.Visible = legendMenu;
}

// The window is half open and in item indexes: -5 to 900 over 600 items becomes 0 to 600. An empty
// window leaves the chart cleared and returns before item 0 is read.
void FillWaveformChart(FillerView& view, const EventPageHost& host, TChart* chart, int start, int end) {
  if (!chart) return;
  chart->FreeAllSeries();
  const ks::vector& store = view.Store();
  const int count = store.ItemCount();
  if (count == 0 || start >= count || end <= 0 || start >= end) return;
  start = std::max(start, 0);
  end = std::min(end, count);
  const bool averages = WaveformDrawsAverages(store);

  SetUpWaveAxes(*chart);
  TChartAxis& bottom = chart->BottomAxis();
  bottom.Visible = true;
  bottom.GridCentered = false;
  bottom.DesiredIncrement = 1;
  bottom.Automatic = true;
  // The points are the record's samples, in their order.
  bottom.Title.Caption = texts::Translate("Sample");

  // The first item's mask stands for the whole store.
  const uint8_t mask = store.InfoAt(0).channelMask;
  const ChannelLabels& labels = TraceChannelLabels(view.MeasurementConfig().NomFa);
  for (int c = 0; c < 8; ++c) {
    if (!MaskBit(c, mask) || !host.waveformChannels[static_cast<size_t>(c)]) continue;
    TFastLineSeries* s = AddChannelSeries(*chart, c, PhaseColour(PhaseOfChannel(c)), labels);
    s->XDateTime = false;
    for (int i = start; i < end; ++i) {
      // Other record types are skipped but still use up their index, so the points on either side
      // of one stay two apart.
      if (store.InfoAt(i).typeCode != code::Waveform) continue;
      const Medida* r = WaveformAt(store, i);
      double y = 0;
      if (r && WaveformValue(*r, c, averages, y)) s->AddXY(i, y);
    }
  }

  chart->Repaint();
  chart->RightAxis().Automatic = true;
  chart->Title.Text = FirstItemTitle(store);
  if (host.updateEventButtons) host.updateEventButtons();
  AutoScaleAxes(host.panelView, chart, kPageWaveform, 0);
  ShowLegendOfTraces(*chart, host.legendMenu);
}

// Here end is inclusive, and both limits count from the host's base item. With base 100, start 10
// and end 19, reading begins at item 110 and takes up to ten waveform records, passing over other
// types.
void FillPowerWaveChart(FillerView& view, const EventPageHost& host, TChart* chart, int start, int end) {
  if (!chart) return;
  chart->FreeAllSeries();
  if (host.scrollBar) host.scrollBar->visible = true;
  const ks::vector& store = view.Store();
  const int count = store.ItemCount();
  const int firstItem = host.powerWaveBase + std::max(start, 0);
  if (firstItem < 0 || firstItem >= count || end < start) return;

  SetUpWaveAxes(*chart);
  TChartAxis& bottom = chart->BottomAxis();
  bottom.Visible = true;
  bottom.Automatic = true;
  bottom.DateTimeFormat = "hh:nn:ss zzz";

  // Taken from the first drawn item, not item 0, so it must follow the range check above.
  const uint8_t mask = store.InfoAt(firstItem).channelMask;
  const ChannelLabels& labels = TraceChannelLabels(view.MeasurementConfig().NomFa);
  bool voltage = false, current = false;
  for (int c = 0; c < 8; ++c) {
    if (!MaskBit(c, mask) || !host.powerWaveChannels[static_cast<size_t>(c)]) continue;
    TFastLineSeries* s = AddChannelSeries(*chart, c, PhaseColour(PhaseOfChannel(c)), labels);
    s->XDateTime = true;
    s->Reserve(static_cast<size_t>(end - start + 1));
    for (int g = firstItem, p = std::max(start, 0); g < count && p <= end; ++g) {
      if (store.InfoAt(g).typeCode != code::Waveform) continue;
      // Counted before the value is read, so a record without a value for this channel still uses
      // up a place in the window.
      ++p;
      const Medida* r = WaveformAt(store, g);
      double y = 0;
      if (r && WaveformValue(*r, c, true, y)) s->AddXY(r->timeStamp, y);
    }
    (c < 4 ? voltage : current) = true;
  }

  // An axis shows only if a channel of its kind was drawn.
  chart->LeftAxis().Visible = voltage;
  chart->RightAxis().Visible = current;
  chart->Repaint();
  chart->Title.Visible = false;
  chart->RightAxis().Automatic = true;
  if (host.updateEventButtons) host.updateEventButtons();
  AutoScaleAxes(host.panelView, chart, kPagePowerWave, 0);
  ShowLegendOfTraces(*chart, host.legendMenu);
}

// Finds a round factor, 1, 2 or 5 times a power of ten, that brings s up towards v without passing
// it; 0.4343 turns the natural logarithm into a decimal one. For v 400 and s 7 the ratio 57 gives
// 10, and 5 * 10 * 7 = 350 is still below 400, so the result is 50. A tiny s or a v not above zero
// gives 1, which also keeps the logarithm defined.
double ReportCurrentAxisFactor(double v, double s) {
  if (!(s > 0.05 && v > 0)) return 1.0;
  double k = std::pow(10.0, std::floor(std::log(v / s) * 0.4343));
  if (5 * k * s < v) k = 5 * k;
  if (2 * k * s < v) k = 2 * k;
  return k;
}

void FillReportWaveformChart(FillerView& view, const EventPageHost& host, TChart* chart) {
  if (!chart) return;
  chart->FreeAllSeries();
  const ks::vector& store = view.Store();
  if (store.ItemCount() == 0) return;
  const bool averages = WaveformDrawsAverages(store);

  for (TChartAxis* axis : {&chart->LeftAxis(), &chart->RightAxis(), &chart->BottomAxis()}) axis->Visible = true;
  chart->RightAxis().Maximum = 500;
  chart->RightAxis().Minimum = -500;
  TChartAxis& bottom = chart->BottomAxis();
  bottom.GridCentered = false;
  bottom.DesiredIncrement = 1;
  bottom.Automatic = true;
  chart->Legend.LegendStyle = lsSeries;

  // Collected once for all channels; x is still the index in the store, as on the waveform page.
  const std::vector<ItemInfo> items = store.ItemsOfType(code::Waveform);
  const uint8_t mask = store.InfoAt(0).channelMask;
  const ChannelLabels& labels = TraceChannelLabels(view.MeasurementConfig().NomFa);
  double currentMagnitude = 0;
  for (int c = 0; c < 8; ++c) {
    if (!MaskBit(c, mask) || !host.waveformChannels[static_cast<size_t>(c)]) continue;
    if (host.bindZoomHandlers) host.bindZoomHandlers(*chart);
    TFastLineSeries* s = AddChannelSeries(*chart, c, PhaseColour(PhaseOfChannel(c)), labels);
    s->XDateTime = false;
    s->Reserve(items.size());
    for (const ItemInfo& info : items) {
      const Medida* r = WaveformAt(store, info.index);
      double y = 0;
      if (r && WaveformValue(*r, c, averages, y)) s->AddXY(info.index, y);
    }
    // The largest swing in either direction over all drawn currents; an empty series has no
    // extremes to read.
    if (c >= 4 && s->Count() > 0)
      currentMagnitude = std::max({currentMagnitude, s->MaxYValue(), std::fabs(s->MinYValue())});
  }

  chart->Repaint();
  // The current axis aligned with the voltage axis; the automatic range that
  // follows keeps the currents on their own scale, as printed.
  const TChartAxis& left = chart->LeftAxis();
  // The smaller side of the voltage range is used so that the currents fit both ways: for -350 to
  // 400 and a peak of 7 the factor is 20, making the right axis -17.5 to 20.
  const double k = ReportCurrentAxisFactor(std::min(left.Maximum, std::fabs(left.Minimum)), currentMagnitude);
  TChartAxis& right = chart->RightAxis();
  // Moved far down first, so that the new maximum does not land below the old minimum between the
  // assignments.
  right.Minimum = -999999;
  right.Maximum = left.Maximum / k;
  right.Minimum = left.Minimum / k;
  right.Automatic = true;
  chart->Title.Text = FirstItemTitle(store);
  if (host.updateEventButtons) host.updateEventButtons();
  chart->Legend.Visible = host.legendMenu;
}

}  // namespace ks::charts
