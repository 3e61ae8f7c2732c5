/*
 * Checks that the item is a transient, then rebuilds the chart from its record: axes, legend,
 * title, one line for each channel that is both recorded and switched on, and last the scaling and
 * the host's controls. Unsuitable input returns before the chart is touched, so the previous
 * picture stays.
 */
#include "app/charts/transients_page.h"

#include <algorithm>

#include "app/charts/auto_scale.h"
#include "app/charts/panel_tables.h"
#include "app/charts/phase_colours.h"
#include "app/model/event_records.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {

using texts::Label;
using texts::Tx;

void FillTransientsPage(FillerView& view, const EventPageHost& host, TChart* chart, int item, int start, int end,
                        int rate, bool firstShown) {
  if (!chart || item < 0 || item >= view.Store().ItemCount()) return;
  const Base* base = view.Store().ItemAt(item);
  if (!base || base->type != code::Transitorio) return;
  const auto& r = *static_cast<const Transitorio*>(base);

  chart->FreeAllSeries();
  TChartAxis& right = chart->RightAxis();
  right.Maximum = 500;
  right.Minimum = -500;
  right.Title.Caption = Tx(Label::CadenaAmps);
  TChartAxis& left = chart->LeftAxis();
  left.Visible = true;
  left.Grid.Visible = true;
  left.Automatic = false;
  left.Title.Caption = Tx(Label::CadenaVolts);
  left.LabelStyle = talValue;
  TChartAxis& bottom = chart->BottomAxis();
  bottom.GridCentered = false;
  bottom.DesiredIncrement = 1;
  bottom.Automatic = true;
  bottom.Title.Caption = Tx(Label::CadenaMsec);

  SetUpFillerLegend(*chart, firstShown, host.legendMenu);
  chart->Legend.LegendStyle = lsSeries;

  chart->Title.Text = Tx(Label::CadenaTransientNum) + std::to_string(r.number) + Tx(Label::CadenaOf) +
                      std::to_string(host.transientCount) + "     " + TimeWithMilliseconds(r.timeStamp) +
                      Tx(Label::CadenaMsec);
  chart->Title.Font.Size = 8;

  // Each channel stops at the smaller of the end and its own sample count; an
  // end of 0 is each channel's own count (taking the first channel's count for
  // all would read a shorter channel past its samples). Sample 0 at the
  // earliest.
  const ChannelLabels& labels = TraceChannelLabels(view.MeasurementConfig().NomFa);
  // Milliseconds between samples. A rate not above 0 gives a step of 0 instead of a division by
  // zero, and the samples then all lie at x = 0.
  const long double step = rate > 0 ? 1000.0L / rate : 0.0L;
  const int first = std::max(start, 0);
  for (int c = 0; c < 8; ++c) {
    if (!MaskBit(c, r.mask) || !host.transientChannels[static_cast<size_t>(c)]) continue;
    const bounded_array<float, 1280>& samples = r.samples[c];
    const int count = static_cast<int>(std::min<uint32_t>(samples.size(), 1280));
    // With 400 samples, an end of 500 gives 400. A start at or past last leaves the series without
    // points, though it still stands in the legend.
    const int last = end == 0 ? count : std::min(end, count);
    auto* s = chart->AddNew<TFastLineSeries>();
    s->SeriesColor = PhaseColour(PhaseOfChannel(c));
    s->ShowInLegend = true;
    s->Title = labels[static_cast<size_t>(c)];
    if (c >= 4) {
      s->VertAxis = aRightAxis;
      s->Pen.Width = 2;
    }
    // x counts from sample 0, not from first: at 10000 samples per second, a start of 100 begins
    // at 10 ms.
    for (int i = first; i < last; ++i)
      s->AddXY(static_cast<double>(step * i), static_cast<double>(samples[static_cast<uint32_t>(i)] * kTransientScale));
  }

  chart->Repaint();
  // Called once the series hold their points: the left axis was taken off automatic scaling above,
  // and the right one has only its preset -500 to 500.
  AutoScaleAxes(host.panelView, chart, kPageTransients, 0);
  // The number less one is passed on, so transient 3 selects with 2.
  SelectEventNumber(host, r.number - 1);
  if (host.updateEventButtons) host.updateEventButtons();
  ActivateCursorTool(host, *chart);
}

}  // namespace ks::charts
