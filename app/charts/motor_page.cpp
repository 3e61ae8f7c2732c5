#include "app/charts/motor_page.h"

#include <initializer_list>

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/charts/window_copies.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Memo;

// How a row's unit text is made.
enum class Unit : uint8_t { Power, Torque, Speed, Efficiency, Dash };

struct Row {
  const char* control;
  const char* caption;  // design-time caption of the control
  std::initializer_list<uint8_t> codes;
  VerticalAxisChoice axis;
  uint8_t colours;
  Unit unit;
  // Exponent cell of each class (the unit text of the power and torque rows
  // take the cell of the class the unit selects).
  std::initializer_list<std::pair<int, int>> cells;
  bool perChannel;  // the HVF: Medida records of charts 0-2, cell column + channel
};

const Row kRows[] = {
    {"RB_Power",
     "Mechanical Power",
     {code::MotorPowerW, code::MotorPowerHP},
     aLeftAxis,
     0,
     Unit::Power,
     {{16, 0}, {16, 5}},
     false},
    {"RB_Torque",
     "Torque",
     {code::MotorTorqueNM, code::MotorTorqueLBFT},
     aLeftAxis,
     3,
     Unit::Torque,
     {{16, 1}, {16, 6}},
     false},
    {"RB_Speed", "Speed", {code::MotorSpeed}, aLeftAxis, 6, Unit::Speed, {{16, 2}}, false},
    {"RB_Efficiency", "Efficiency", {code::MotorEfficiency}, aLeftAxis, 15, Unit::Efficiency, {{16, 3}}, false},
    {"CHB_NemaLVU", "Unbalance NEMA", {code::NemaLVU}, aRightAxis, 12, Unit::Dash, {{17, 0}}, false},
    {"CHB_NemaHVF", "HVF NEMA", {code::NemaHVF}, aRightAxis, 18, Unit::Dash, {{17, 1}}, true},
    {"CHB_NemaUDF", "Unbalance Derating", {code::NemaUDF}, aRightAxis, 24, Unit::Dash, {{17, 5}}, false},
    {"CHB_NemaHDF", "Harmonics Derating", {code::NemaHDF}, aRightAxis, 21, Unit::Dash, {{17, 6}}, false},
    {"CHB_NemaTDF", "Total Derating", {code::NemaTDF}, aRightAxis, 27, Unit::Dash, {{17, 7}}, false},
};

bool HasRecords(const FillerView& view, uint8_t code) {
  const CodeCounters& c = CountersOfCode(code);
  return c.own >= 0 && view.Counters().value[static_cast<size_t>(c.own)] > 0;
}

// Index in the row's list of the first class the view holds; -1 for none.
int FirstPresent(const FillerView& view, std::initializer_list<uint8_t> codes) {
  int i = 0;
  for (uint8_t c : codes) {
    if (HasRecords(view, c)) return i;
    ++i;
  }
  return -1;
}

uint8_t CodeAt(std::initializer_list<uint8_t> codes, int i) { return *(codes.begin() + i); }
std::pair<int, int> CellAt(std::initializer_list<std::pair<int, int>> cells, int i) {
  return *(cells.begin() + std::min<int>(i, static_cast<int>(cells.size()) - 1));
}

std::string Caption(const ChartPageHost& host, const char* control, const char* fallback) {
  std::string c = host.panelView ? host.panelView->ControlCaption(control) : std::string();
  return c.empty() ? std::string(fallback) : c;
}

int Exponent(const GraficosPanel* panel, std::pair<int, int> cell) {
  return panel ? panel->unitExponent[cell.first][cell.second] : 0;
}

// The exponent cell of the mechanical power: W or hp as the unit selects.
std::pair<int, int> MotorPowerCell(const Configuration& config) {
  return config.motorRatings.mechanicalPowerUnit == 0.0f ? std::pair{16, 0} : std::pair{16, 5};
}

std::string UnitText(const Row& r, const Configuration& config, const GraficosPanel* panel, int channel) {
  const MotorRatings& m = config.motorRatings;
  switch (r.unit) {
    case Unit::Power:
      return m.mechanicalPowerUnit == 0.0f
                 ? PrefixedUnit(Exponent(panel, MotorPowerCell(config)), "W")
                 : PrefixedUnit(Exponent(panel, MotorPowerCell(config)), texts::Tx(Label::CadenaMotorHp));
    case Unit::Torque:
      return m.torqueUnit == 0.0f ? PrefixedUnit(Exponent(panel, {16, 1}), "Nm")
                                  : PrefixedUnit(Exponent(panel, {16, 6}), "lb.ft");
    case Unit::Speed: return PrefixedUnit(Exponent(panel, {16, 2}), texts::Tx(Label::CadenaMotorRpm));
    case Unit::Efficiency: return PrefixedUnit(Exponent(panel, {16, 3}), "%");
    case Unit::Dash: {
      std::pair<int, int> cell = CellAt(r.cells, 0);
      if (r.perChannel) cell.second += channel;
      return PrefixedUnit(Exponent(panel, cell), "-");
    }
  }
  return {};
}

// Charts 0-2 are those of the line-to-line voltages: named by their line
// whatever boxes the main window shows (a printed chart is drawn from any
// page, and went unnamed, " (-)").
std::string ChannelName(char nomFa, int channel) {
  if (channel == 3) return texts::TxLine(Memo::FasesEU_Delta, 4);
  return texts::TxLine(nomFa == 'E' ? Memo::FasesEU_Delta : Memo::FasesUS_Delta, static_cast<size_t>(channel % 4));
}

void DefaultSelection(FillerView& view, const ChartPageHost& host) {
  for (const Row& r : kRows)
    if (view.PageBoxChecked(r.control)) return;
  if (host.setRedrawAllowed) host.setRedrawAllowed(false);
  for (const Row& r : kRows)
    if (FirstPresent(view, r.codes) >= 0) {
      view.SetPageBoxChecked(r.control, true);
      break;
    }
  if (host.setRedrawAllowed) host.setRedrawAllowed(true);
}

std::vector<UnbalanceVn*> Released(std::vector<Owned<UnbalanceVn>> owned) {
  std::vector<UnbalanceVn*> out;
  out.reserve(owned.size());
  for (Owned<UnbalanceVn>& o : owned) out.push_back(o.release());
  return out;
}

}  // namespace

float MotorOverloadFactor(const Configuration& config) {
  const MotorRatings& m = config.motorRatings;
  const float rated = m.mechanicalPowerUnit == 0.0f ? m.ratedPowerKW : m.ratedPowerHP;
  return rated * kDeratedServiceFactor;
}

std::string MaxDeratedPowerTitle() { return texts::Translate("Max Derated Power (service factor 1.0)"); }

void FillMotorAnalyzerCharts(FillerView& view, const PowerHost& host, TChart* chart, int channel, double start,
                             double end, bool showLegend) {
  if (!chart || !host.page || channel < 0 || channel > 3) return;
  const ChartPageHost& page = *host.page;
  chart->CustomChartRect = false;
  // 1. Default selection.
  DefaultSelection(view, page);

  // 2. Chart set-up.
  ClearTwoAxisChart(*chart, showLegend, page.legendMenuChecked);
  TChartAxis& left = chart->LeftAxis();
  TChartAxis& right = chart->RightAxis();

  // 3. Titles.
  const Configuration& config = view.MeasurementConfig();
  const std::string channelName = ChannelName(config.NomFa, channel);
  std::vector<std::string> leftUnits, rightUnits;
  bool leftUsed = false, rightUsed = false;
  CacheManager* cache = view.CurrentCache();
  GraficosPanel* panel = view.PanelOfPage(kPageMotorAnalyzer);

  int drawnQuantities = 0;
  auto addTitle = [&](VerticalAxisChoice axis, const std::string& unit) {
    (axis == aLeftAxis ? leftUnits : rightUnits).push_back(unit);
    (axis == aLeftAxis ? leftUsed : rightUsed) = true;
    ++drawnQuantities;
  };

  // 4. Rows 1 to 9.
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const Row& r = kRows[i];
    if (!view.PageBoxChecked(r.control)) continue;
    const int which = FirstPresent(view, r.codes);
    if (which < 0) continue;
    const uint8_t code = CodeAt(r.codes, which);
    if (MaskBit(channel, view.ChannelMaskOfType(code)) && cache && panel) {
      const TColor* colours = &panel->colours[r.colours];
      const std::string name = Caption(page, r.control, r.caption);
      bool drawn = false;
      if (r.perChannel) {
        int exponents[8] = {};
        for (int c = 0; c < 3; ++c) exponents[c] = panel->unitExponent[17][1 + c];
        WindowCopies copies =
            CopyMedidaInWindow(cache->MedidaOf(code), code, channel, exponents, config.Topol, config.Tipo, start, end);
        if (!copies.empty()) {
          AddMedidaSeries(page.series, *chart, colours, copies.records, channel, r.axis, name);
          drawn = true;
        }
      } else {
        std::vector<UnbalanceVn*> copies = Released(ScaleMotorValuesWindow(
            cache->GetUnbalanceVn(code), channel, Exponent(panel, CellAt(r.cells, which)), 1.0, start, end));
        if (!copies.empty()) {
          AddUnbalanceVnSeries(page.series, *chart, colours, copies, r.axis, name);
          drawn = true;
        }
        FreeUnbalanceVnCopies(std::move(copies));
      }
      if (drawn) addTitle(r.axis, UnitText(r, config, panel, channel));
    }
  }

  // 5. The maximum derated power: a power (the rating in W or hp, as the
  // power records, times the total derating factor, at the service factor
  // of a derated motor), drawn by the mechanical power on the left axis in
  // its unit and prefix.
  const bool overload =
      view.PageBoxChecked("RB_Power") && view.PageBoxChecked("CHB_Overload") && view.PageBoxEnabled("CHB_Overload") &&
      FirstPresent(view, {code::MotorPowerW, code::MotorPowerHP}) >= 0 && HasRecords(view, code::NemaTDF);
  if (overload && MaskBit(channel, view.ChannelMaskOfType(code::NemaTDF)) && cache && panel) {
    std::vector<UnbalanceVn*> copies = Released(
        ScaleMotorValuesWindow(cache->GetUnbalanceVn(code::NemaTDF), channel, Exponent(panel, MotorPowerCell(config)),
                               static_cast<double>(MotorOverloadFactor(config)), start, end));
    if (!copies.empty()) {
      AddUnbalanceVnMinLine(page.series, *chart, &panel->colours[33], copies, aLeftAxis, MaxDeratedPowerTitle());
      addTitle(aLeftAxis, UnitText(kRows[0], config, panel, channel));
    }
    FreeUnbalanceVnCopies(std::move(copies));
  }

  // The mechanical power beside its derated maximum, the factors beside
  // each other: told apart and named.
  ShowOverlaidQuantities(*chart, drawnQuantities);
  const int traces = chart->SeriesCount();

  // 6. Time axis and scaling.
  SetTimeAxisWindow(page.series, *chart, start, end);
  AutoScaleAxes(page.panelView, chart, kPageMotorAnalyzer, channel);

  // 7. The channel's interruptions by the axes in use.
  if (cache && (leftUsed || rightUsed)) {
    std::vector<Interrupcion*> interruptions = cache->GetInterrupcion(code::Interrupcion);
    for (Interrupcion* r : cache->GetInterrupcion(code::SinMedidas)) interruptions.push_back(r);
    interruptions = SelectInterrupcionByPhase(std::move(interruptions), static_cast<uint8_t>(channel));
    AddInterruptionMarks(page.series, *chart, interruptions, leftUsed && rightUsed ? 0 : leftUsed ? 2 : 1);
    LeaveMarksOutOfLegend(*chart, traces);
    if (!rightUsed) right.LabelStyle = talNone;
    if (!leftUsed) left.LabelStyle = talNone;
  }

  // 8. Titles and axes.
  if (leftUsed) left.Title.Caption = AxisTitle(channelName, leftUnits);
  if (rightUsed) right.Title.Caption = AxisTitle(channelName, rightUnits);
  left.Visible = left.Grid.Visible = leftUsed;
  right.Visible = right.Grid.Visible = rightUsed;
  if (host.setMainItemEnabled) {
    host.setMainItemEnabled("PopupLeftVertScale", leftUsed);
    host.setMainItemEnabled("PopupRightVertScale", rightUsed);
  }
}

}  // namespace ks::charts
