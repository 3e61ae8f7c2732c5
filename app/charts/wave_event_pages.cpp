/*
 * Draws one recorded event in two ways: its sampled waveforms together on one chart, or one
 * channel's half-cycle minimum, average and maximum. Both fillers find the record through the
 * host's current event, a position in the host's event list, and stop early when there is none.
 * The count helpers bound the reads, so a record whose arrays differ in length is drawn only as
 * far as they all reach. The waveform filler also sets the scroll bar and the time window, and
 * both hand the chart to the axis scaling after the series are filled.
 */
#include "app/charts/wave_event_pages.h"

#include <algorithm>
#include <cmath>

#include "app/charts/auto_scale.h"
#include "app/charts/event_profile_page.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/charts/phase_colours.h"
#include "app/charts/waveform_page.h"
#include "app/model/event_records.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {

using texts::Label;
using texts::Tx;

namespace {

// One millisecond in days, the unit of the chart's time values; a 20 ms grid step is 20 * kMsDay.
constexpr double kMsDay = 1.0 / 86400000.0;
// The RMS event span (days) below which its time labels show milliseconds.
constexpr double kMillisecondLabelSpan = 10000.0 * kMsDay;

// The list holds item indexes of the store, so a position is resolved in two steps. The type is
// checked before the cast; a position out of range, a missing item or another record type all give
// null.
const EventoVessor* CurrentEventRecord(FillerView& view, const EventPageHost& host) {
  if (host.currentEvent < 0 || static_cast<size_t>(host.currentEvent) >= host.eventList.size()) return nullptr;
  const Base* base = view.Store().ItemAt(host.eventList[static_cast<size_t>(host.currentEvent)]);
  if (!base || base->type != code::EventoVessor) return nullptr;
  return static_cast<const EventoVessor*>(base);
}

}  // namespace

// Spreads a fixed record length evenly over the samples and takes a fixed number of sample steps,
// cut to whole milliseconds. At 60 Hz with 4000 samples a step is 0.25 ms, and 75 of them make
// 18.75, so 18. On false, milliseconds is left unset, so callers must test the result first.
bool WaveEventIncrementMs(double nominalFrequency, uint32_t samples, int& milliseconds) {
  if (samples == 0) return false;
  const double span = nominalFrequency == 400 ? 0.0326 : 1.0;
  const double perSample = span / samples;
  const double t = perSample * 1000.0;
  long double factor = 0;
  switch (static_cast<int>(nominalFrequency)) {
    case 50: factor = 90; break;
    case 60: factor = 75; break;
    case 400: factor = 50; break;
    default: return false;
  }
  // The product in extended precision: 90 x (1000 / 3750) lies just below 24.
  milliseconds = static_cast<int>(std::trunc(factor * static_cast<long double>(t)));
  return true;
}

// One index reads both the sample times and the channel's samples, so the shortest of them sets
// the limit: a count of 3750 with 3000 stored samples gives 3000. A channel outside 0 to 7, or one
// the record has no waveform for, gives 0.
uint32_t WaveSampleCount(const EventoVessor& e, int channel) {
  uint32_t n = std::min(e.sampleCount, std::min<uint32_t>(e.sampleTimes.size(), 4500));
  if (channel < 0 || channel >= 8 || static_cast<uint32_t>(channel) >= std::min<uint32_t>(e.waveforms.size(), 8))
    return 0;
  return std::min(n, std::min<uint32_t>(e.waveforms[static_cast<uint32_t>(channel)].samples.size(), 4500));
}

// The times and the values are read with the same index, so the shorter array or the stored count
// decides, up to 300.
uint32_t HalfCycleCount(const EventoVessor& e) {
  return std::min(e.halfCycleCount, std::min({e.halfCycleTimes.size(), e.halfCycles.size(), uint32_t{300}}));
}

void FillWaveEventChart(FillerView& view, const EventPageHost& host, TChart* chart) {
  if (!chart) return;
  ScrollBarState unused;
  // Without a host scroll bar the writes below go to a local that is dropped, which spares each of
  // them a null test.
  ScrollBarState& bar = host.scrollBar ? *host.scrollBar : unused;
  const EventoVessor* found = CurrentEventRecord(view, host);
  if (!found) {
    chart->Title.Text.clear();
    chart->FreeAllSeries();
    bar.visible = false;
    return;
  }
  SelectEventNumber(host, host.currentEvent);
  chart->Title.Text.clear();
  const EventoVessor& e = *found;
  const std::string number = std::to_string(e.eventNumber + 1);
  // Taken from the times alone, not from a channel: it sizes the scroll bar and the window, while
  // a channel may still have fewer points.
  const uint32_t n = std::min(e.sampleCount, std::min<uint32_t>(e.sampleTimes.size(), 4500));
  if (n == 0) {
    chart->Title.Text = host.detailText + Tx(Label::CadenaWaveEventNum) + number;
    chart->FreeAllSeries();
    chart->Repaint();
    bar.visible = false;
    return;
  }

  const int count = static_cast<int>(n);
  bar.visible = true;
  bar.minimum = bar.pageSize = bar.maximum = 0;
  // The bar counts samples and its page is a fifth of them, the same width as the window drawn
  // below: 3750 samples give a page of 750.
  bar.maximum = count;
  bar.pageSize = count / 5;

  chart->FreeAllSeries();
  for (TChartAxis* axis : {&chart->LeftAxis(), &chart->RightAxis()}) {
    axis->Visible = true;
    axis->Grid.Visible = true;
    axis->Automatic = false;
    axis->Labels = true;
    axis->LabelStyle = talValue;
  }
  chart->LeftAxis().Title.Caption = Tx(Label::CadenaVolts);
  chart->RightAxis().Title.Caption = Tx(Label::CadenaAmps);
  TChartAxis& bottom = chart->BottomAxis();
  bottom.Visible = true;
  bottom.DateTimeFormat = "hh:nn:ss zzz";
  chart->Legend.LegendStyle = lsSeries;

  const ChannelLabels& labels = TraceChannelLabels(view.MeasurementConfig().NomFa);
  for (int c = 0; c < 8; ++c) {
    if (!host.waveEventChannels[static_cast<size_t>(c)]) continue;
    auto* s = chart->AddNew<TFastLineSeries>();
    s->HorizAxis = aBottomAxis;
    s->XDateTime = true;
    s->SeriesColor = PhaseColour(PhaseOfChannel(c));
    s->Title = labels[static_cast<size_t>(c)];
    // Channels 4 to 7 are currents: they go to the right axis with a thicker pen, apart from the
    // voltages in the same phase colours.
    if (c >= 4) {
      s->VertAxis = aRightAxis;
      s->Pen.Width = 2;
    }
    const uint32_t points = WaveSampleCount(e, c);
    const bounded_array<double, 4500>& samples = e.waveforms[static_cast<uint32_t>(c)].samples;
    for (uint32_t i = 0; i < points; ++i) s->AddXY(e.sampleTimes[i], samples[i]);
  }
  chart->Repaint();

  const double fNom = view.MeasurementConfig().FNom;
  int start = 0, end = count - 1;
  // Starts on the middle fifth of the record: 3750 samples give indexes 1500 to 2250. Both stay
  // below count, so they can index the sample times. At 400 Hz the whole record is shown and the
  // bar's range is zeroed, as there is nothing to scroll.
  if (fNom != 400) {
    start = 2 * (count / 5);
    end = 3 * (count / 5);
    bar.position = start;  // the thumb stands where the drawn window starts
  } else {
    bar.pageSize = bar.position = bar.minimum = bar.maximum = 0;
  }
  bottom.SetMinMax(e.sampleTimes[static_cast<uint32_t>(start)], e.sampleTimes[static_cast<uint32_t>(end)]);
  // The gridlines at the round step nearest to the record's (23 ms at 50 Hz
  // would label 023, 046, 069 ms).
  int ms = 0;
  if (WaveEventIncrementMs(fNom, n, ms)) bottom.DesiredIncrement = RoundStepNear(ms) * kMsDay;

  chart->Title.Text.clear();
  chart->Title.Font.Size = 7;
  chart->RightAxis().Automatic = true;
  chart->Title.Text = host.detailText + Tx(Label::CadenaWaveEventNum) + number + " --- " +
                      TimeWithMilliseconds(e.timeStamp) + Tx(Label::CadenaMsec);
  // The phase the event happened on (its word's bits 6-7; a word of 0 names none).
  if (e.eventWord != 0)
    chart->Title.Text += " --- " + PhaseAxisName(view.MeasurementConfig(), static_cast<int>((e.eventWord >> 6) & 3u));

  if (host.updateEventButtons) host.updateEventButtons();
  AutoScaleAxes(host.panelView, chart, kPageWaveEvent, 0);
  ShowLegendOfTraces(*chart, host.legendMenu);
}

// The frame is set up before the record is looked up, so without a record the chart keeps its
// frame with an empty title and this function adds no lines. The lines are added before the axes
// are scaled.
void FillRmsEventChart(FillerView& view, const EventPageHost& host, TChart* chart, int channel, bool firstShown) {
  if (!chart) return;
  SetUpProfileFrame(host, *chart, firstShown);
  chart->BottomAxis().DateTimeFormat = "hh:mm:ss";
  chart->Title.Text.clear();
  chart->Title.Font.Size = 7;
  const EventoVessor* found = CurrentEventRecord(view, host);
  if (!found) return;
  const EventoVessor& e = *found;

  chart->Title.Text = Tx(Label::CadenaRMSEventNum) + std::to_string(e.eventNumber + 1) + Tx(Label::CadenaOf) +
                      std::to_string(host.eventList.size()) + "     " + TimeWithMilliseconds(e.timeStamp) +
                      Tx(Label::CadenaMsec);
  // A current is named as a current ("B (A)"), not by its phase voltage.
  chart->LeftAxis().Title.Caption = channel < 4 ? AxisTitle(PhaseAxisName(view.MeasurementConfig(), channel), "V")
                                                : AxisTitle(CurrentAxisName(view.MeasurementConfig(), channel), "A");

  // A half cycle's values lie in the order minimum, maximum, average.
  struct Line {
    bool active;
    Statistic statistic;
    Label title;
    // Points to the member to plot, so one loop serves all three statistics.
    float CycData::*value;
  };
  const Line lines[] = {
      {host.rmsEvent.max, Statistic::Max, Label::CadenaMax, &CycData::value2},
      {host.rmsEvent.avg, Statistic::Avg, Label::CadenaAvg, &CycData::value3},
      {host.rmsEvent.min, Statistic::Min, Label::CadenaMin, &CycData::value1},
  };
  // Also guards the channel index in the loop below: a channel outside 0 to 7 gets no points.
  const uint32_t halves = channel >= 0 && channel < 8 ? HalfCycleCount(e) : 0;
  // The channel's phase colour, its statistics told apart by line.
  const TColor colour = PhaseColour(PhaseOfChannel(channel));
  for (const Line& l : lines) {
    TFastLineSeries* s = AddLine(*chart, Tx(l.title), colour, true);
    s->Pen.Style = StatisticPen(l.statistic);
    // All three lines are added and filled whatever the switches say; a switch sets only whether
    // its line is active.
    s->Active = l.active;
    s->XDateTime = true;
    for (uint32_t h = 0; h < halves; ++h)
      s->AddXY(e.halfCycleTimes[h], static_cast<double>(e.halfCycles[h].channels[channel].*l.value));
  }
  // An event of a few seconds or less: clock seconds alone would label every
  // tick alike, so its labels carry the milliseconds.
  if (halves > 0 && e.halfCycleTimes[halves - 1] - e.halfCycleTimes[0] < kMillisecondLabelSpan)
    chart->BottomAxis().DateTimeFormat = "hh:mm:ss zzz";

  if (host.updateEventButtons) host.updateEventButtons();
  SelectEventNumber(host, host.currentEvent);
  AutoScaleAxes(host.panelView, chart, kPageRMSEvent, channel);
  ActivateCursorTool(host, *chart);
}

}  // namespace ks::charts
