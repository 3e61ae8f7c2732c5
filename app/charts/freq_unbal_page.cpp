#include "app/charts/freq_unbal_page.h"

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::charts {
namespace {

using texts::Label;

// What a row writes into its axis title.
enum class Title : uint8_t {
  SetFrequency,
  AppendHz,
  SetUnbalancePercent,
  SetLabel,
  AppendLabel,
  SetComponentsV,
  SetLabelV,
  SetComponentsA,
  SetLabelA
};
// The axis groups, for the interruption marks.
enum Group : uint8_t { kChart0Left, kChart0Right, kChart1Right, kChart1Left };

struct Row {
  const char* box;
  uint8_t code;
  int chart;
  VerticalAxisChoice axis;
  uint8_t colours;  // first entry of the triple in the panel's colours
  // The series name: the label, with " (%)" after it for a percentage.
  Label label;
  bool percent;
  Title title;
  Group group;
};

// The unbalance percentages are named by their table labels ("Unbalance Vn"),
// which the catalogue translates; the symmetrical components by their own
// names ("Vpos"): they are voltages and currents, not unbalances.
const Row kRows[] = {
    {"CheckFrequency", code::Frecuencia, 0, aLeftAxis, 0, Label::CadenaFrequency, false, Title::SetFrequency,
     kChart0Left},
    {"CheckFrequency10s", code::Frecuencia10s, 0, aLeftAxis, 3, Label::CadenaFrequency10s, false, Title::AppendHz,
     kChart0Left},
    {"CBHzTol", code::FrecTol, 0, aLeftAxis, 45, Label::CadenaHzTol, false, Title::AppendHz, kChart0Left},
    {"CBHzMod", code::FrecMod, 0, aLeftAxis, 51, Label::CadenaHzMod, false, Title::AppendHz, kChart0Left},
    {"CheckUnbalVn", code::UnbalanceVn, 0, aRightAxis, 6, Label::CadenaUnbalanceVn, true, Title::SetUnbalancePercent,
     kChart0Right},
    {"CheckUnbalVz", code::UnbalanceVz, 0, aRightAxis, 9, Label::CadenaUnbalanceVz, true, Title::SetUnbalancePercent,
     kChart0Right},
    {"CheckUnbalAn", code::UnbalanceAn, 0, aRightAxis, 12, Label::CadenaUnbalanceAn, true, Title::SetUnbalancePercent,
     kChart0Right},
    {"CheckUnbalAz", code::UnbalanceAz, 0, aRightAxis, 15, Label::CadenaUnbalanceAz, true, Title::SetUnbalancePercent,
     kChart0Right},
    {"CBHzTolPerc", code::FrecTolPerc, 0, aRightAxis, 48, Label::CadenaHzTolPerc, false, Title::SetLabel, kChart0Right},
    {"CBHzModPerc", code::FrecModPerc, 0, aRightAxis, 54, Label::CadenaHzModPerc, false, Title::AppendLabel,
     kChart0Right},
    {"CheckSequenceVpos", code::SequenceVpos, 1, aRightAxis, 18, Label::CadenaVpos, false, Title::SetComponentsV,
     kChart1Right},
    {"CheckSequenceVneg", code::SequenceVneg, 1, aRightAxis, 21, Label::CadenaVneg, false, Title::SetComponentsV,
     kChart1Right},
    {"CheckSequenceVzero", code::SequenceVzero, 1, aRightAxis, 24, Label::CadenaVzero, false, Title::SetComponentsV,
     kChart1Right},
    {"CBVImbal", code::VoltImbal, 1, aRightAxis, 39, Label::CadenaVImb, false, Title::SetLabelV, kChart1Right},
    {"CheckSequenceApos", code::SequenceApos, 1, aLeftAxis, 27, Label::CadenaApos, false, Title::SetComponentsA,
     kChart1Left},
    {"CheckSequenceAneg", code::SequenceAneg, 1, aLeftAxis, 30, Label::CadenaAneg, false, Title::SetComponentsA,
     kChart1Left},
    {"CheckSequenceAzero", code::SequenceAzero, 1, aLeftAxis, 33, Label::CadenaAzero, false, Title::SetComponentsA,
     kChart1Left},
    {"CBAImbal", code::AmpImbal, 1, aLeftAxis, 42, Label::CadenaAImb, false, Title::SetLabelA, kChart1Left},
};

// The boxes unticked when their class has no record, and those the default
// selection ticks.
constexpr const char* kRetired[] = {"CheckUnbalVn", "CheckSequenceVpos", "CheckSequenceApos"};
constexpr const char* kDefaults[] = {"CheckFrequency", "CheckUnbalVn", "CheckSequenceVpos", "CheckSequenceApos"};

const Row& RowOf(const char* box) {
  for (const Row& r : kRows)
    if (std::string_view(r.box) == box) return r;
  return kRows[0];
}

bool HasRecords(const FillerView& view, uint8_t code) {
  const CodeCounters& c = CountersOfCode(code);
  return c.own >= 0 && view.Counters().value[static_cast<size_t>(c.own)] > 0;
}

// What an axis title names: its quantities and their units, written by the
// axis-title rule ("Frequency, Frequency 10s (Hz)").
struct TitleWords {
  std::vector<std::string> names, units;
  void Set(const std::string& name, const char* unit) {
    names = {name};
    units.clear();
    if (*unit) units.push_back(unit);
  }
  void Append(const std::string& name, const char* unit) {
    names.push_back(name);
    if (*unit) units.push_back(unit);
  }
  std::string Title() const {
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return names.empty() ? std::string(" ") : AxisTitle(joined, units);
  }
};

void ApplyTitle(const Row& r, TitleWords& title) {
  switch (r.title) {
    case Title::SetFrequency: title.Set(texts::Tx(Label::CadenaFrequency), "Hz"); break;
    case Title::AppendHz: title.Append(texts::Tx(r.label), "Hz"); break;
    case Title::SetUnbalancePercent: title.Set(texts::Tx(Label::CadenaUnbalance), "%"); break;
    case Title::SetLabel: title.Set(texts::Tx(r.label), ""); break;
    case Title::AppendLabel: title.Append(texts::Tx(r.label), ""); break;
    case Title::SetComponentsV: title.Set(texts::Translate("Symmetrical components"), "V"); break;
    case Title::SetLabelV: title.Set(texts::Tx(r.label), "V"); break;
    case Title::SetComponentsA: title.Set(texts::Translate("Symmetrical components"), "A"); break;
    case Title::SetLabelA: title.Set(texts::Tx(r.label), "A"); break;
  }
}

std::string SeriesName(const Row& r) { return texts::Tx(r.label) + (r.percent ? " (%)" : ""); }

bool GroupTicked(const FillerView& view, Group g) {
  for (const Row& r : kRows)
    if (r.group == g && view.PageBoxChecked(r.box)) return true;
  return false;
}

// The cached records the view's window holds: the cache may hold a wider
// stretch than a report interval inside it.
std::vector<UnbalanceVn*> InWindow(std::vector<UnbalanceVn*> records, double start, double end) {
  std::erase_if(records,
                [start, end](const UnbalanceVn* r) { return !(start <= r->timeStamp && r->timeStamp <= end); });
  return records;
}

}  // namespace

void FillFreqUnbalCharts(FillerView& view, const ChartPageHost& host, TChart* chart, int index, double start,
                         double end) {
  if (!chart) return;
  // 1. Preparation.
  chart->FreeAllSeries();
  for (const char* box : kRetired)
    if (!HasRecords(view, RowOf(box).code)) view.SetPageBoxChecked(box, false);
  bool any = false;
  for (const Row& r : kRows) any = any || view.PageBoxChecked(r.box);
  if (!any)
    for (const char* box : kDefaults)
      if (HasRecords(view, RowOf(box).code)) view.SetPageBoxChecked(box, true);

  // 2. Chart look.
  SetUpFillerLegend(*chart, true, host.legendMenuChecked);
  chart->BottomAxis().LabelStyle = talValue;
  chart->BottomAxis().DateTimeFormat = "dd/mm/yyy hh:nn:ss";
  for (TChartAxis* axis : {&chart->LeftAxis(), &chart->RightAxis()}) {
    axis->Visible = true;
    axis->Grid.Visible = true;
  }

  // 3. The interruptions of phase 0.
  CacheManager* cache = view.CurrentCache();
  std::vector<Interrupcion*> interruptions;
  if (cache) {
    interruptions = cache->GetInterrupcion(code::Interrupcion);
    for (Interrupcion* r : cache->GetInterrupcion(code::SinMedidas)) interruptions.push_back(r);
    interruptions = SelectInterrupcionByPhase(std::move(interruptions), 0);
  }
  if (index != 0 && index != 1) return;

  // 4. Series and titles.
  TChartAxis& left = chart->LeftAxis();
  TChartAxis& right = chart->RightAxis();
  left.Title.Caption = right.Title.Caption = " ";
  left.LabelStyle = right.LabelStyle = talNone;
  GraficosPanel* panel = view.PanelOfPage(kPageFreqUnbal);
  TitleWords leftWords, rightWords;
  int drawn = 0;  // quantities
  for (const Row& r : kRows) {
    if (r.chart != index || !view.PageBoxChecked(r.box) || !HasRecords(view, r.code)) continue;
    if (cache && panel) {
      const std::vector<UnbalanceVn*> records = InWindow(cache->GetUnbalanceVn(r.code), start, end);
      if (!records.empty()) {
        AddUnbalanceVnSeries(host.series, *chart, &panel->colours[r.colours], records, r.axis, SeriesName(r));
        ++drawn;
      }
    }
    ApplyTitle(r, r.axis == aLeftAxis ? leftWords : rightWords);
    (r.axis == aLeftAxis ? left : right).LabelStyle = talValue;
  }
  left.Title.Caption = leftWords.Title();
  right.Title.Caption = rightWords.Title();
  // Quantities on two axes, the components of the currents and voltages in
  // the same colours: told apart and named.
  ShowOverlaidQuantities(*chart, drawn);
  const int traces = chart->SeriesCount();

  // 5. Time axis and scaling.
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPageFreqUnbal, index);

  // 6. Interruption marks by the ticked boxes of the chart's axis groups.
  const bool first = GroupTicked(view, index == 0 ? kChart0Left : kChart1Right);
  const bool second = GroupTicked(view, index == 0 ? kChart0Right : kChart1Left);
  int mode = -1;
  if (index == 0)
    mode = first && second ? 0 : first ? 2 : second ? 1 : -1;
  else
    mode = first && second ? 0 : first ? 1 : 2;
  if (mode >= 0) AddInterruptionMarks(host.series, *chart, interruptions, mode);
  LeaveMarksOutOfLegend(*chart, traces);
}

}  // namespace ks::charts
