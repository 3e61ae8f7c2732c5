/*
 * Draws one channel of an RMS event profile as up to three stair lines: maximum, average and
 * minimum. The entry is resolved through the host's profile list to a record in the store, whose
 * mask and flags decide which lines exist. Afterwards the chart is scaled, and the main window's
 * selector and event buttons are brought in line with the profile shown.
 */
#include "app/charts/event_profile_page.h"

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/charts/phase_colours.h"
#include "app/model/event_records.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {

using texts::Label;
using texts::Tx;

void SetUpProfileFrame(const EventPageHost& host, TChart& chart, bool firstShown) {
  chart.FreeAllSeries();
  SetUpFillerLegend(chart, firstShown, host.legendMenu);
  // Makes the legend list the series by title; the automatic style would list the point values
  // when there is only one series.
  chart.Legend.LegendStyle = lsSeries;
  SetUpEventAxes(chart);
  chart.LeftAxis().Title.Caption = " ";
}

void FillEventProfileChart(FillerView& view, const EventPageHost& host, TChart* chart, int channel, int entry,
                           bool firstShown) {
  if (!chart) return;
  SetUpProfileFrame(host, *chart, firstShown);
  TChartAxis& bottom = chart->BottomAxis();
  // The title joins its words as the labels join minutes and seconds ("0:05");
  // a point read as a decimal minute beside them.
  bottom.Title.Caption = Tx(Label::CadenaMinutes) + ":" + Tx(Label::CadenaSeconds);
  bottom.DateTimeFormat = "n:ss";
  chart->Title.Text.clear();
  chart->Title.Font.Size = 8;
  // Leaving here skips scaling, selector and buttons as well, so the main window keeps its current
  // selection.
  if (entry < 0 || static_cast<size_t>(entry) >= host.profileList.size()) return;
  const Base* base = view.Store().ItemAt(host.profileList[static_cast<size_t>(entry)]);
  // The type code must be checked first, since the cast below is unchecked.
  if (!base || base->type != code::PerfilRMS) return;
  const auto& r = *static_cast<const PerfilRMS*>(base);

  // listPosition counts from zero, so position 2 in a list of 7 is shown as number 3 of 7.
  chart->Title.Text = Tx(Label::CadenaEventProfNum) + std::to_string(r.listPosition + 1) + Tx(Label::CadenaOf) +
                      std::to_string(host.profileList.size()) + "     " + TimeWithMilliseconds(r.timeStamp) +
                      Tx(Label::CadenaMsec);
  chart->LeftAxis().Title.Caption = AxisTitle(PhaseAxisName(view.MeasurementConfig(), channel), "V");

  // The range test must come first: it guards both the mask lookup and the use of the channel as
  // an index. A channel absent from the mask gets no lines, yet scaling and selection still run.
  if (channel >= 0 && channel < 8 && MaskBit(channel, r.profileMask)) {
    struct List {
      bool present;
      bool active;
      Statistic statistic;
      Label title;
      const std::vector<float>& values;
    };
    const size_t c = static_cast<size_t>(channel);
    // The channel's phase colour, its statistics told apart by line.
    const TColor colour = PhaseColour(PhaseOfChannel(channel));
    const List lists[] = {
        {r.hasMaxProfile != 0, host.eventProfiles.max, Statistic::Max, Label::CadenaMax, r.maxProfile[c]},
        {r.hasAvgProfile != 0, host.eventProfiles.avg, Statistic::Avg, Label::CadenaAvg, r.avgProfile[c]},
        {r.hasMinProfile != 0, host.eventProfiles.min, Statistic::Min, Label::CadenaMin, r.minProfile[c]},
    };
    for (const List& l : lists) {
      // A statistic the record lacks gets no series at all, while one merely switched off is still
      // filled and only made inactive.
      if (!l.present) continue;
      TFastLineSeries* s = AddLine(*chart, Tx(l.title), colour, true);
      s->Pen.Style = StatisticPen(l.statistic);
      s->Active = l.active;
      s->XDateTime = true;
      // X is the time since the first point, in days, as XDateTime requires. With an interval of
      // one second (1/86400), point 65 is labelled 1:05.
      for (size_t k = 0; k < l.values.size(); ++k)
        s->AddXY(static_cast<double>(k) * r.interval, static_cast<double>(l.values[k]));
    }
  }

  AutoScaleAxes(host.panelView, chart, kPageEventProfiles, channel);
  SelectEventNumber(host, r.listPosition);
  if (host.updateEventButtons) host.updateEventButtons();
  ActivateCursorTool(host, *chart);
}

}  // namespace ks::charts
