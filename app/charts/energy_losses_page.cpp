#include "app/charts/energy_losses_page.h"

#include <algorithm>

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/charts/window_copies.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/platform/cp1252.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Memo;

constexpr int kNone = -1;

enum class Choice : uint8_t { PowerLoss, ActualCost, EnergyLoss, CurrencyCost, None };

// Where a row's series name comes from: the box caption, or a memo line.
enum class NameFrom : uint8_t { Box, PowerLossMemo, EnergyLossMemo, BoxOldMemoNew };

// One row of a choice's table. gate2 is kNone when one kind gates; newCode
// is the kind drawn from the load-and-source firmware on (0: the same).
struct LossRow {
  const char* box;
  int gate1, gate2;
  uint8_t code, newCode;
  NameFrom name;
  uint8_t memoLine;
  int entryShift;  // 0: entry channel, 4: entry channel + 4
  int colours;
  const char* unit;  // nullptr: the measurement's currency
};

// Colour triples of the page's panel.
enum : int { kActive = 0, kReactive = 3, kUnbalance = 6, kHarmonic = 9, kNeutral = 12, kTotal = 15 };

// Every loss is power the line's resistance turns into heat (I²R), whichever
// current or voltage causes it: watts, watt-hours.
constexpr LossRow kPowerLoss[] = {
    {"CheckELActive", CountLossActive, CountLossLoadActive, code::LossActive, code::LossLoadActive,
     NameFrom::BoxOldMemoNew, 0, 0, kActive, "W"},
    {"CheckELReactive", CountLossReactive, CountLossLoadReactive, code::LossReactive, code::LossLoadReactive,
     NameFrom::BoxOldMemoNew, 1, 0, kReactive, "W"},
    {"CheckELUnbalance", CountLossUnbalance, CountLossLoadUnbalance, code::LossUnbalance, code::LossLoadUnbalance,
     NameFrom::BoxOldMemoNew, 2, 0, kUnbalance, "W"},
    {"CheckELHarmonic", CountLossHarmonic, CountLossLoadHarmonic, code::LossHarmonic, code::LossLoadHarmonic,
     NameFrom::BoxOldMemoNew, 3, 0, kHarmonic, "W"},
    {"CheckELNeutral", CountLossNeutral, CountLossLoadNeutral, code::LossNeutral, code::LossLoadNeutral,
     NameFrom::BoxOldMemoNew, 4, 0, kNeutral, "W"},
    {"CheckELLoadTotal", CountLossLoadTotal, kNone, code::LossLoadTotal, 0, NameFrom::PowerLossMemo, 5, 4, kTotal, "W"},
    {"CheckELSourceUnbal", CountLossSourceUnbalance, kNone, code::LossSourceUnbalance, 0, NameFrom::PowerLossMemo, 6, 4,
     kTotal, "W"},
    {"CheckELSourceHarm", CountLossSourceHarmonic, kNone, code::LossSourceHarmonic, 0, NameFrom::PowerLossMemo, 7, 4,
     kTotal, "W"},
    {"CheckELSourceTotal", CountLossSourceTotal, kNone, code::LossSourceTotal, 0, NameFrom::PowerLossMemo, 8, 4, kTotal,
     "W"},
    {"CheckELTotal", CountLossTotal, kNone, code::LossTotal, 0, NameFrom::Box, 0, 4, kTotal, "W"},
};

constexpr LossRow kActualCost[] = {
    {"CheckELActive", CountActualCostActive, kNone, code::ActualCostActive, 0, NameFrom::Box, 0, 0, kActive, "$"},
    {"CheckELReactive", CountActualCostReactive, kNone, code::ActualCostReactive, 0, NameFrom::Box, 0, 0, kReactive,
     "$"},
    {"CheckELUnbalance", CountActualCostUnbalance, kNone, code::ActualCostUnbalance, 0, NameFrom::Box, 0, 0, kUnbalance,
     "$"},
    {"CheckELHarmonic", CountActualCostHarmonic, kNone, code::ActualCostHarmonic, 0, NameFrom::Box, 0, 0, kHarmonic,
     "$"},
    {"CheckELNeutral", CountActualCostNeutral, kNone, code::ActualCostNeutral, 0, NameFrom::Box, 0, 0, kNeutral, "$"},
    {"CheckELTotal", CountActualCostTotal, kNone, code::ActualCostTotal, 0, NameFrom::Box, 0, 4, kTotal, "$"},
};

constexpr LossRow kEnergyLoss[] = {
    {"CheckELActive", CountEnergyLossActive, CountEnergyLossLoadEffective, code::EnergyLossActive, 0, NameFrom::Box, 0,
     0, kActive, "Wh"},
    {"CheckELReactive", CountEnergyLossReactive, CountEnergyLossLoadReactive, code::EnergyLossReactive, 0,
     NameFrom::Box, 0, 0, kReactive, "Wh"},
    {"CheckELUnbalance", CountEnergyLossUnbalance, CountEnergyLossLoadUnbalance, code::EnergyLossUnbalance, 0,
     NameFrom::Box, 0, 0, kUnbalance, "Wh"},
    {"CheckELHarmonic", CountEnergyLossHarmonic, CountEnergyLossLoadDistortion, code::EnergyLossHarmonic, 0,
     NameFrom::Box, 0, 0, kHarmonic, "Wh"},
    {"CheckELNeutral", CountEnergyLossNeutral, CountEnergyLossLoadNeutral, code::EnergyLossNeutral, 0, NameFrom::Box, 0,
     0, kNeutral, "Wh"},
    {"CheckELLoadTotal", CountEnergyLossLoadTotal, kNone, code::EnergyLossLoadTotal, 0, NameFrom::EnergyLossMemo, 5, 0,
     kNeutral, "Wh"},
    {"CheckELSourceUnbal", CountEnergyLossSourceUnbalance, kNone, code::EnergyLossSourceUnbalance, 0,
     NameFrom::EnergyLossMemo, 6, 0, kNeutral, "Wh"},
    {"CheckELSourceHarm", CountEnergyLossSourceDistortion, kNone, code::EnergyLossSourceDistortion, 0,
     NameFrom::EnergyLossMemo, 7, 0, kNeutral, "Wh"},
    {"CheckELSourceTotal", CountEnergyLossSourceTotal, kNone, code::EnergyLossSourceTotal, 0, NameFrom::EnergyLossMemo,
     8, 0, kNeutral, "Wh"},
    {"CheckELTotal", CountEnergyLossWhTotal, CountEnergyLossTotal, code::EnergyLossWhTotal, 0, NameFrom::Box, 0, 4,
     kTotal, "Wh"},
};

constexpr LossRow kCurrencyCost[] = {
    {"CheckELActive", CountCurrencyCostActive, kNone, code::CurrencyCostActive, 0, NameFrom::Box, 0, 0, kActive,
     nullptr},
    {"CheckELReactive", CountCurrencyCostReactive, kNone, code::CurrencyCostReactive, 0, NameFrom::Box, 0, 0, kReactive,
     nullptr},
    {"CheckELUnbalance", CountCurrencyCostUnbalance, kNone, code::CurrencyCostUnbalance, 0, NameFrom::Box, 0, 0,
     kUnbalance, nullptr},
    {"CheckELHarmonic", CountCurrencyCostHarmonic, kNone, code::CurrencyCostHarmonic, 0, NameFrom::Box, 0, 0, kHarmonic,
     nullptr},
    {"CheckELNeutral", CountCurrencyCostNeutral, kNone, code::CurrencyCostNeutral, 0, NameFrom::Box, 0, 0, kNeutral,
     nullptr},
    {"CheckELTotal", CountCurrencyCostTotal, kNone, code::CurrencyCostTotal, 0, NameFrom::Box, 0, 4, kTotal, nullptr},
};

struct ChoiceTable {
  const LossRow* rows;
  size_t count;
  int exponentRow;
};
ChoiceTable TableOf(Choice c) {
  switch (c) {
    case Choice::PowerLoss: return {kPowerLoss, std::size(kPowerLoss), 11};
    case Choice::ActualCost: return {kActualCost, std::size(kActualCost), 12};
    case Choice::EnergyLoss: return {kEnergyLoss, std::size(kEnergyLoss), 14};
    case Choice::CurrencyCost: return {kCurrencyCost, std::size(kCurrencyCost), 13};
    case Choice::None: break;
  }
  return {nullptr, 0, 0};
}

constexpr const char* kAllBoxes[] = {
    "CheckELActive",    "CheckELReactive",    "CheckELUnbalance",  "CheckELHarmonic",    "CheckELNeutral",
    "CheckELLoadTotal", "CheckELSourceUnbal", "CheckELSourceHarm", "CheckELSourceTotal", "CheckELTotal"};
// The boxes of the older components: they steer the interruption marks and
// the vertical-scale item.
constexpr const char* kClassicBoxes[] = {"CheckELActive",   "CheckELReactive", "CheckELUnbalance",
                                         "CheckELHarmonic", "CheckELNeutral",  "CheckELTotal"};

Choice ChoiceOf(const TrendPageHost& host) {
  const std::string text = host.panelView ? host.panelView->ControlText("CBEnergyLosses") : std::string();
  if (text == texts::Tx(Label::CadenaPowerLoss)) return Choice::PowerLoss;
  if (text == texts::Tx(Label::CadenaActualCost)) return Choice::ActualCost;
  if (text == texts::Tx(Label::CadenaEnergyLoss)) return Choice::EnergyLoss;
  if (text == texts::Tx(Label::CadenaCurrencyCost)) return Choice::CurrencyCost;
  return Choice::None;
}

bool Present(const RecordCountTable& counts, int row) { return row != kNone && counts.Present(CountRow(row)); }
bool Gated(const RecordCountTable& counts, const LossRow& r) {
  return Present(counts, r.gate1) || Present(counts, r.gate2);
}

template <size_t N>
bool AnyChecked(const FillerView& view, const char* const (&boxes)[N]) {
  for (const char* b : boxes)
    if (view.PageBoxChecked(b)) return true;
  return false;
}

bool NewFirmware(const Configuration& config) { return config.firmwareNumber >= kLoadSourceLossFirmware; }

// The larger of `so_far` and a row's exponent cells, entry by entry: the row
// reads its entry channel k from cell k + entryShift of the panel's row.
ExponentRow SharedExponents(ExponentRow so_far, const GraficosPanel* panel, int exponentRow, int entryShift) {
  if (!panel) return so_far;
  for (size_t k = 0; k + static_cast<size_t>(entryShift) < so_far.size(); ++k)
    so_far[k] = std::max(so_far[k], panel->unitExponent[exponentRow][k + static_cast<size_t>(entryShift)]);
  return so_far;
}

}  // namespace

void TickDefaultLossBox(FillerView& view, const TrendPageHost& host) {
  if (AnyChecked(view, kAllBoxes)) return;
  const RecordCountTable& counts = view.Counters();
  const Choice choice = ChoiceOf(host);
  if (host.setClicksEnabled) host.setClicksEnabled(false);
  auto tickFirst = [&](std::initializer_list<std::pair<const char*, CountRow>> rows) {
    for (const auto& [box, row] : rows)
      if (counts.Present(row)) {
        view.SetPageBoxChecked(box, true);
        return;
      }
  };
  if (NewFirmware(view.MeasurementConfig()) && choice == Choice::PowerLoss) {
    const int index = host.lossesTypeIndex;
    if (index != 1)
      tickFirst({{"CheckELActive", CountLossLoadActive},
                 {"CheckELReactive", CountLossLoadReactive},
                 {"CheckELUnbalance", CountLossLoadUnbalance},
                 {"CheckELHarmonic", CountLossLoadHarmonic},
                 {"CheckELNeutral", CountLossLoadNeutral},
                 {"CheckELLoadTotal", CountLossLoadTotal}});
    if (index != 0)
      tickFirst({{"CheckELSourceUnbal", CountLossSourceUnbalance},
                 {"CheckELSourceHarm", CountLossSourceHarmonic},
                 {"CheckELSourceTotal", CountLossSourceTotal}});
    if (index == 2 && counts.Present(CountLossTotal)) view.SetPageBoxChecked("CheckELTotal", true);
  } else if (choice != Choice::None) {
    const ChoiceTable t = TableOf(choice);
    for (size_t i = 0; i < t.count; ++i) {
      const LossRow& r = t.rows[i];
      if (r.entryShift != 0 && std::string_view(r.box) != "CheckELTotal") continue;  // the six classic boxes
      if (r.name == NameFrom::EnergyLossMemo || r.name == NameFrom::PowerLossMemo) continue;
      if (counts.Present(CountRow(r.gate1))) {
        view.SetPageBoxChecked(r.box, true);
        break;
      }
    }
  }
  if (host.setClicksEnabled) host.setClicksEnabled(true);
}

void FillEnergyLossCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                          double end, bool showLegend) {
  if (!chart || channel < 0 || channel > 3) return;
  GraficosPanel* panel = view.PanelOfPage(kPageEnergyLosses);
  const Configuration& config = view.MeasurementConfig();
  const RecordCountTable& counts = view.Counters();

  // 1.-3. Plot area, default box, chart set-up.
  chart->CustomChartRect = false;
  TickDefaultLossBox(view, host);
  chart->FreeAllSeries();
  SetUpFillerLegend(*chart, showLegend, host.legendMenuChecked);
  chart->Legend.TopPos = 10;
  chart->Legend.VertSpacing = 0;
  TChartAxis& left = chart->LeftAxis();
  left.Visible = true;
  left.Grid.Visible = true;
  left.Automatic = false;
  left.Labels = true;
  left.LabelStyle = talValue;
  TChartAxis& right = chart->RightAxis();
  right.Visible = false;

  // 4. Titles.
  const std::string phase = PhaseTitle(config, channel, DeltaRule::Wide, true);
  right.Title.Caption = phase;
  std::vector<std::string> units;

  // 5.-7. The choice's rows.
  const Choice choice = ChoiceOf(host);
  const ChoiceTable table = TableOf(choice);
  const bool newFirmware = NewFirmware(config);
  const bool perInterval = view.PageBoxChecked("CheckAcumLosses");
  CacheManager* cache = view.CurrentCache();
  auto wanted = [&](const LossRow& r) { return view.PageBoxChecked(r.box) && Gated(counts, r); };
  // The rows share the one axis: each is drawn in the largest unit any of
  // them needs, so a total over 1 kW beside parts of some watts is no flat
  // line at zero on the parts' scale.
  ExponentRow exps{};
  for (size_t i = 0; i < table.count; ++i)
    if (wanted(table.rows[i])) exps = SharedExponents(exps, panel, table.exponentRow, table.rows[i].entryShift);
  int exponents[8] = {};
  for (size_t k = 0; k < 8; ++k) exponents[k] = exps[k];
  const int exponent = exps[static_cast<size_t>(channel)];
  if (panel) panel->sharedAxisExponent[channel] = exponent;
  for (size_t i = 0; i < table.count; ++i) {
    const LossRow& r = table.rows[i];
    if (!wanted(r)) continue;
    const bool useNew = r.name == NameFrom::BoxOldMemoNew && newFirmware;
    const uint8_t kind = useNew ? r.newCode : r.code;
    std::string name;
    if (useNew || r.name == NameFrom::PowerLossMemo)
      name = texts::TxLine(Memo::MemoPowerLoss, r.memoLine);
    else if (r.name == NameFrom::EnergyLossMemo)
      name = texts::TxLine(Memo::MemoEnergyLoss, r.memoLine);
    else
      name = host.panelView ? host.panelView->ControlCaption(r.box) : std::string();

    if (cache && panel) {
      if (perInterval) {
        std::vector<Owned<ActLoadUnbalance>> derived = ReaggregateLoadUnbalance(
            cache->GetMedida(kind), start, end, kind, channel, host.lossInterval, exps, config.Topol);
        if (!derived.empty())
          AddEnergyLossSeries(WithoutTrendBreaks(host.series), *chart, &panel->colours[r.colours],
                              MedidaPointers(derived), channel, aLeftAxis, name);
      } else {
        WindowCopies copies =
            CopyMedidaInWindow(cache->MedidaOf(kind), kind, channel, exponents, config.Topol, config.Tipo, start, end);
        if (!copies.empty())
          AddEnergyLossSeries(host.series, *chart, &panel->colours[r.colours], copies.records, channel, aLeftAxis,
                              name);
      }
    }
    units.push_back(PrefixedUnit(exponent, r.unit ? std::string(r.unit) : text::Utf16ToUtf8(config.curr)));
  }
  // The axis names the choice's quantity, of which its rows are the parts: a
  // title of the phase alone, "Total (kW)", read as the name of one of them
  // (the Loss Load Total) over all six.
  const std::string quantity =
      choice == Choice::None || !host.panelView ? std::string() : host.panelView->ControlText("CBEnergyLosses");
  const std::string name = quantity.empty() ? phase : channel == 3 ? quantity : quantity + " " + phase;
  left.Title.Caption = AxisTitle(name, units);
  // The losses share the one axis: each trace keeps a colour of its own and,
  // when there are several, the legend names them.
  const int traces = chart->SeriesCount();
  KeepSeriesColoursApart(*chart);
  int drawn = 0;
  for (int i = 0; i < traces; ++i) drawn += chart->Series(i)->Active && chart->Series(i)->ShowInLegend ? 1 : 0;
  if (drawn > 1) ShowSeriesLegend(*chart);

  // 8.-9. Marks, which the legend does not list.
  AddPhaseZeroDipSwellMarks(view, host, *chart, PanelExponents(panel, 0));
  const bool classic = AnyChecked(view, kClassicBoxes);
  if (classic) AddChannelInterruptionMarks(view, host, *chart, channel, 2);
  for (int i = traces; i < chart->SeriesCount(); ++i) chart->Series(i)->ShowInLegend = false;

  // 10.-12. Time axis, scaling, the vertical-scale item.
  SetTimeAxisWindow(host.series, *chart, start, end);
  AutoScaleAxes(host.panelView, chart, kPageEnergyLosses, channel);
  if (host.enableMenuItem) host.enableMenuItem("PopupLeftVertScale", classic);
}

}  // namespace ks::charts
