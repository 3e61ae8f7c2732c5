#include "app/charts/mains_signaling_page.h"

#include <cmath>

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

struct MainsKind {
  const char* box;
  uint8_t code;
  CountRow count;
  bool percent;  // right axis
  texts::Label name;
  int colours;
};
// Drawing order, also the order of the automatic selection.
constexpr MainsKind kKinds[] = {
    {"CheckMains1V3s", code::Mains1V3s, CountMains1V3s, false, texts::Label::CadenaMains1V3s, 0},
    {"CheckMains2V3s", code::Mains2V3s, CountMains2V3s, false, texts::Label::CadenaMains2V3s, 3},
    {"CheckMains1", code::Mains1, CountMains1, true, texts::Label::CadenaMains1, 6},
    {"CheckMains2", code::Mains2, CountMains2, true, texts::Label::CadenaMains2, 9},
};

std::string VoltUnit(int exponent) { return exponent == 3 || exponent == 6 ? PrefixedUnit(exponent, "V") : "V"; }

}  // namespace

void FillMainsSignalingCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                              double end, bool showLegend, const std::function<void(bool)>& detachBoxHandlers) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return;
  GraficosPanel* panel = view.PanelOfPage(kPageMainsSignaling);
  const Configuration& config = view.MeasurementConfig();
  const RecordCountTable& counts = view.Counters();

  // 1. Automatic selection.
  bool any = false;
  for (const MainsKind& k : kKinds) any = any || view.PageBoxChecked(k.box);
  if (!any)
    for (const MainsKind& k : kKinds)
      if (counts.Present(k.count)) {
        TickQuietly(view, host, k.box, true);
        break;
      }

  // 2.-3. Empty the chart; untick the boxes of kinds without records with
  // their handler detached.
  chart->FreeAllSeries();
  if (detachBoxHandlers) detachBoxHandlers(true);
  for (const MainsKind& k : kKinds)
    if (!counts.Present(k.count) && view.PageBoxChecked(k.box)) view.SetPageBoxChecked(k.box, false);
  if (detachBoxHandlers) detachBoxHandlers(false);

  // 4.-5. Legend (top 2, spacing -1) and axes.
  SetUpFillerLegend(*chart, showLegend, host.legendMenuChecked);
  TChartAxis& left = chart->LeftAxis();
  TChartAxis& right = chart->RightAxis();
  left.Visible = right.Visible = true;
  left.Grid.Visible = right.Grid.Visible = true;
  left.Labels = right.Labels = false;
  left.Title.Caption = " ";

  // 6.-7. Titles, each with its own line-to-line rule.
  const ExponentRow exps = PanelExponents(panel, 0);
  const int exponent = exps[static_cast<size_t>(channel)];
  const bool volts = view.PageBoxChecked("CheckMains1V3s") || view.PageBoxChecked("CheckMains2V3s");
  const bool percent = view.PageBoxChecked("CheckMains1") || view.PageBoxChecked("CheckMains2");
  if (volts) left.Title.Caption = AxisTitle(PhaseTitle(config, channel, DeltaRule::Wide, false), VoltUnit(exponent));
  if (percent) right.Title.Caption = AxisTitle(PhaseTitle(config, channel, DeltaRule::Narrow, false), "%");

  // 8. Lines. The volt levels are divided by 10^exponent so that they agree
  // with the unit of the title and the read-out's prefix.
  CacheManager* cache = view.CurrentCache();
  const double voltDivisor = std::pow(10.0, exponent);
  for (const MainsKind& k : kKinds) {
    if (!view.PageBoxChecked(k.box)) continue;
    if (cache) {
      std::vector<Owned<Mains1V3s>> levels = ReaggregateMainsSignalling(
          cache->GetMedida(k.code), start, end, k.code, channel, config.recordingInterval, exps, config.Topol);
      if (!k.percent && voltDivisor != 1.0)
        for (Owned<Mains1V3s>& r : levels)
          for (bounded_array<float, 8>* values : {&r->maxValues, &r->avgValues, &r->minValues})
            for (uint32_t s = 0; s < values->size(); ++s) (*values)[s] = static_cast<float>((*values)[s] / voltDivisor);
      if (!levels.empty() && panel)
        AddMedidaSeries(WithoutTrendBreaks(host.series), *chart, &panel->colours[k.colours], MedidaPointers(levels),
                        channel, k.percent ? aRightAxis : aLeftAxis, texts::Tx(k.name));
    }
    (k.percent ? right : left).Labels = true;
  }

  // 9.-11. Transients of every channel, time axis, scaling.
  if (cache) {
    std::vector<Transitorio*> transients = cache->GetTransitorio(code::Transitorio);
    if (!transients.empty()) AddTransientMarks(host.series, *chart, transients);
  }
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPageMainsSignaling, channel);

  // 12. Interruptions.
  const int mode = volts && percent ? 0 : percent ? 1 : volts ? 2 : -1;
  AddChannelInterruptionMarks(view, host, *chart, channel, mode);
}

}  // namespace ks::charts
