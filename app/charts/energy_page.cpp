/*
 * Draws one channel's energy chart from the cached records. The kind boxes are first brought in
 * line with the record counts, then the chart is emptied and its axes set up. Each ticked kind
 * then passes through the same loop: its cached records become derived records, these become a
 * series, and its unit joins the left-axis title. Marks, time window and scaling follow once the
 * series exist.
 */
#include "app/charts/energy_page.h"

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"

namespace ks::charts {

// The order matters twice: it is the drawing order, and the first kind with records becomes the
// default tick. Each colour index starts a triple, hence the steps of three.
const EnergyKind kEnergyKindTable[5] = {
    {"CheckActEnergy", "Active Energy", code::EActiva, CountEActiva, 0, "Wh", false},
    {"CheckReactEnergy", "Reactive Energy", code::EReactiva, CountEReactiva, 3, "varh", true},
    {"CheckAppEnergy", "Apparent Energy", code::EAparente, CountEAparente, 6, "VAh", true},
    {"CheckWhForward", "Wh Forward", code::EForward, CountEForward, 9, "Wh", true},
    {"CheckWhReverse", "Wh Reverse", code::EReverse, CountEReverse, 12, "Wh", true},
};

void NormaliseEnergyBoxes(FillerView& view, const TrendPageHost& host) {
  const RecordCountTable& counts = view.Counters();
  bool any = false;
  for (const EnergyKind& k : kEnergyKindTable) {
    // Unticking comes before the box is read into `any`, so a ticked kind without records does not
    // count. If only such a box was ticked, `any` stays false and the second loop picks a
    // replacement.
    if (!counts.Present(k.count) && view.PageBoxChecked(k.box)) TickQuietly(view, host, k.box, false);
    any = any || view.PageBoxChecked(k.box);
  }
  if (any) return;
  for (const EnergyKind& k : kEnergyKindTable)
    if (counts.Present(k.count)) {
      TickQuietly(view, host, k.box, true);
      return;
    }
}

void FillEnergyCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start, double end,
                      bool showLegend) {
  // The channel bound also keeps the exponent lookup below in range, and a rejected call leaves
  // boxes and chart untouched.
  if (!chart || channel < 0 || channel > 3) return;
  GraficosPanel* panel = view.PanelOfPage(kPageEnergy);
  const Configuration& config = view.MeasurementConfig();

  // 1.-2. The boxes are brought in line before the chart is emptied; their
  // ticks run no refill, so the chart is filled once.
  NormaliseEnergyBoxes(view, host);
  chart->FreeAllSeries();

  // 3.-5. Legend, axes, phase part of the title.
  SetUpFillerLegend(*chart, showLegend, host.legendMenuChecked);
  chart->Legend.TopPos = 10;
  chart->Legend.VertSpacing = 0;
  TChartAxis& left = chart->LeftAxis();
  left.Visible = true;
  left.Automatic = false;
  left.Labels = true;
  left.LabelStyle = talValue;
  TChartAxis& right = chart->RightAxis();
  right.Visible = true;
  right.Title.Caption = " ";
  right.Labels = false;
  const std::string phase = PhaseTitle(config, channel, DeltaRule::Wide, true);
  std::vector<std::string> units;

  // 6. The ticked kinds.
  const ExponentRow exps = PanelExponents(panel, 0);
  const int exponent = exps[static_cast<size_t>(channel)];
  const bool averages = config.Tipo == '4' || config.Tipo == 'F';
  CacheManager* cache = view.CurrentCache();
  // Ticked, the points are summed over host.energyInterval; otherwise they follow the
  // configuration's recording interval.
  const bool aggregate = view.PageBoxChecked("CheckAggregate");
  for (size_t i = 0; i < std::size(kEnergyKindTable); ++i) {
    const EnergyKind& k = kEnergyKindTable[i];
    if (!view.PageBoxChecked(k.box)) continue;
    // Without a cache the list is empty, but the kind still goes through the loop and adds its
    // unit to the title.
    std::vector<Medida*> cached = cache ? cache->GetMedida(k.code) : std::vector<Medida*>();
    std::vector<Owned<PActiva>> derived =
        aggregate ? EnergyPerInterval(cached, start, end, k.code, channel, host.energyInterval, exps, config.Tipo,
                                      config.Topol)
                  : ReaggregatePower(cached, start, end, k.code, channel, config.recordingInterval, exps, config.Tipo,
                                     config.Topol);
    std::string name = host.panelView ? host.panelView->ControlCaption(k.box) : std::string();
    if (name.empty()) name = k.caption;
    const TColor* colours = panel ? &panel->colours[k.colours] : nullptr;
    TColor fallback[3] = {clBlack, clBlack, clBlack};
    if (!colours) colours = fallback;
    // These pointers refer to records owned by `derived`, which must therefore live until the
    // series call of this pass is done.
    const std::vector<Medida*> records = MedidaPointers(derived);
    // With `Tipo` '4' or 'F', four kinds take the average path; active energy has the flag off and
    // keeps the maximum path for every `Tipo`.
    if (k.averageForInstrument && averages)
      AddEnergyAvgSeries(host.series, *chart, colours, records, channel, aLeftAxis, name);
    else
      AddEnergyMaxSeries(host.series, *chart, colours, records, channel, aLeftAxis, name);
    units.push_back(PrefixedUnit(exponent, k.unit));
  }
  // Set after the loop because the title needs the units of all ticked kinds.
  left.Title.Caption = AxisTitle(phase, units);

  // 7. Dips and swells of phase 0 on every chart.
  AddPhaseZeroDipSwellMarks(view, host, *chart, exps);

  // 8. Popup items.
  if (host.enableMenuItem) {
    host.enableMenuItem("PopupLeftVertScale",
                        view.PageBoxChecked("CheckActEnergy") || view.PageBoxChecked("CheckReactEnergy"));
    host.enableMenuItem("PopupRightVertScale", false);
  }

  // 9.-12. Time axis, scaling, then the interruptions in mode 2.
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPageEnergy, channel);
  AddChannelInterruptionMarks(view, host, *chart, channel, 2);
}

}  // namespace ks::charts
