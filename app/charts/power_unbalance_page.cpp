/*
 * Fills one channel's chart of load unbalance and tells beforehand whether there is anything to
 * draw. FillPowerUnbalanceCharts walks the table of kinds in two passes, amplitudes then angles,
 * and sends the cached records of each ticked kind to AddMedidaSeriesInWindow as three stair
 * series. Units and axis use follow from the kinds met on the way. The order matters: traces
 * first, then the phase 0 marks, then scaling, with the interruptions last.
 */
#include "app/charts/power_unbalance_page.h"

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"

namespace ks::charts {
namespace {

// The ten kinds in the order of the automatic selection; amplitudes and
// angles alternate.
struct UnbalanceKind {
  const char* box;
  uint8_t code;
  CountRow count;
  bool angle;
  const char* unit;
};
// The first row with records is the one ticked when no box is, so moving a row changes the default
// picture. The angle flag picks the pass, the axis and whether the unit takes a prefix.
constexpr UnbalanceKind kKinds[] = {
    {"CheckActUnb", code::ActLoadUnbalance, CountActLoadUnbalance, false, "W"},
    {"CheckActUnbAngle", code::ActLoadUnbalancePhase, CountActLoadUnbalancePhase, true, "\u00B0"},
    {"CheckReactUnb", code::ReactLoadUnbalance, CountReactLoadUnbalance, false, "var"},
    {"CheckReactUnbAngle", code::ReactLoadUnbalancePhase, CountReactLoadUnbalancePhase, true, "\u00B0"},
    {"CheckIndUnb", code::InducLoadUnbalance, CountInducLoadUnbalance, false, "var"},
    {"CheckIndUnbAngle", code::InducLoadUnbalancePhase, CountInducLoadUnbalancePhase, true, "\u00B0"},
    {"CheckCapUnb", code::CapacLoadUnbalance, CountCapacLoadUnbalance, false, "var"},
    {"CheckCapUnbAngle", code::CapacLoadUnbalancePhase, CountCapacLoadUnbalancePhase, true, "\u00B0"},
    {"CheckTotalUnb", code::TotalLoadUnbalance, CountTotalLoadUnbalance, false, "VA"},
    {"CheckTotalUnbAngle", code::TotalLoadUnbalancePhase, CountTotalLoadUnbalancePhase, true, "\u00B0"},
};

// Every kind is drawn in the active-power colours.
constexpr const char* kColourNames[3] = {"ColorPActiva0", "ColorPActiva1", "ColorPActiva2"};

void Colours(const GraficosPanel* panel, TColor (&out)[3]) {
  // The main window's colours win; without a main window the panel's own three are used, and
  // without a panel black.
  PanelMainWindow* main = CurrentPanelMainWindow();
  for (int i = 0; i < 3; ++i) out[i] = main ? main->TraceColor(kColourNames[i]) : (panel ? panel->colours[i] : clBlack);
}

}  // namespace

bool PowerUnbalanceDrawable(const FillerView& view) {
  const RecordCountTable& counts = view.Counters();
  // Tick and records must belong to the same kind: a ticked box without records plus records under
  // an unticked box do not make a drawable page.
  for (const UnbalanceKind& k : kKinds)
    if (view.PageBoxChecked(k.box) && counts.Present(k.count)) return true;
  return false;
}

void FillPowerUnbalanceCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                              double end, bool showLegend) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return;
  GraficosPanel* panel = view.PanelOfPage(kPagePowerUnbalance);
  const Configuration& config = view.MeasurementConfig();
  const RecordCountTable& counts = view.Counters();

  // 1.-2. Automatic plot area; one box ticked when none is.
  chart->CustomChartRect = false;
  bool any = false;
  for (const UnbalanceKind& k : kKinds) any = any || view.PageBoxChecked(k.box);
  // The counters decide here, not the window from start to end. If no kind has records, nothing is
  // ticked and the chart stays without traces.
  if (!any)
    for (const UnbalanceKind& k : kKinds)
      if (counts.Present(k.count)) {
        TickQuietly(view, host, k.box, true);
        break;
      }

  // 3.-5. Chart set-up.
  chart->FreeAllSeries();
  SetUpFillerLegend(*chart, showLegend, host.legendMenuChecked);
  // These two must follow SetUpFillerLegend, which sets 2 and -1 in the same fields.
  chart->Legend.TopPos = 10;
  chart->Legend.VertSpacing = 0;
  for (TChartAxis* axis : {&chart->LeftAxis(), &chart->RightAxis()}) {
    axis->Visible = true;
    axis->Grid.Visible = true;
    axis->Automatic = false;
    axis->Title.Caption = " ";
    axis->Labels = true;
    axis->LabelStyle = talValue;
  }
  TChartAxis& left = chart->LeftAxis();
  TChartAxis& right = chart->RightAxis();

  // 6. Titles.
  const std::string base = PhaseTitle(config, channel, DeltaRule::Wide, true);
  std::vector<std::string> leftUnits, rightUnits;

  const ExponentRow exps = PanelExponents(panel, 0);
  int exponents[8];
  for (size_t i = 0; i < 8; ++i) exponents[i] = exps[i];
  TColor colours[3];
  Colours(panel, colours);
  CacheManager* cache = view.CurrentCache();

  // 7.-8. Amplitudes, then angles.
  bool amplitudes = false, angles = false;
  int drawn = 0;  // quantities
  for (bool angle : {false, true}) {
    for (const UnbalanceKind& k : kKinds) {
      if (k.angle != angle || !view.PageBoxChecked(k.box)) continue;
      (angle ? angles : amplitudes) = true;
      // The flag is set before this test, so a ticked kind without records still keeps its axis
      // labelled and its scale item enabled, but adds no unit to the title.
      if (!counts.Present(k.count)) continue;
      // The selected records go straight from the cache into the series:
      // their scaled values are what window copies would hold.
      if (cache && AddMedidaSeriesInWindow(host.series, *chart, colours, cache->MedidaOf(k.code), k.code, channel,
                                           exponents, start, end, angle ? aRightAxis : aLeftAxis,
                                           host.panelView ? host.panelView->ControlCaption(k.box) : std::string(k.box)))
        ++drawn;
      (angle ? rightUnits : leftUnits)
          .push_back(angle ? std::string(k.unit) : PrefixedUnit(exps[static_cast<size_t>(channel)], k.unit));
    }
  }
  left.Title.Caption = AxisTitle(base, leftUnits);
  right.Title.Caption = AxisTitle(base, rightUnits);
  // Each kind is drawn in the one colour triple: told apart and named.
  ShowOverlaidQuantities(*chart, drawn);
  // Taken before the marks are added: series from this index on are marks, and
  // LeaveMarksOutOfLegend hides just those from the legend.
  const int traces = chart->SeriesCount();

  // 9.-11. Marks of phase 0, time axis, scaling.
  ExponentRow phase0{};
  phase0.fill(exps[0]);
  AddPhaseZeroDipSwellMarks(view, host, *chart, phase0);
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPagePowerUnbalance, channel);

  // 12. Interruptions after the scaling.
  int mode = -1;
  // With one axis in use the other loses its caption and labels: angles alone give mode 1 and a
  // blank left axis. With nothing ticked the mode stays -1.
  if (amplitudes && angles) {
    mode = 0;
  } else if (angles) {
    mode = 1;
    left.Title.Caption = " ";
    left.Labels = false;
  } else if (amplitudes) {
    mode = 2;
    right.Title.Caption = " ";
    right.Labels = false;
  }
  AddChannelInterruptionMarks(view, host, *chart, channel, mode);
  LeaveMarksOutOfLegend(*chart, traces);

  // 13. The vertical-scale items.
  if (host.enableMenuItem) {
    host.enableMenuItem("PopupLeftVertScale", amplitudes);
    host.enableMenuItem("PopupRightVertScale", angles);
  }
}

}  // namespace ks::charts
