#include "app/pages/stat_page/stat_lists.h"

#include <array>
#include <initializer_list>

#include "app/charts/panel_tables.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::statpage {

using texts::Label;

namespace {

// Series list items.
constexpr int kSeriesPrompt = 0;
constexpr int kSeriesAverage = 2;
constexpr int kSeriesMaximum = 3;

enum class Build : uint8_t {
  Keep,            // the phase list stays as it is
  VoltsAmps,       // voltage, line-to-line or current items by the caption
  PhasesAndTotal,  // voltage items 0..2, then "Total"
  CurrentOfKFactor,
  Voltages,  // voltage items 0..3
  Thd,
  VoltageHarmonics,
  CurrentHarmonics
};

struct GroupRow {
  StatGroup group;
  int page;
  Build build;
  bool testMask;     // the first record's mask bit too
  int phaseIndex;    // -1 unchanged
  int phaseEnabled;  // -1 unchanged, 0 off, 1 on
  bool phaseShown;
  int seriesIndex;    // -1 unchanged
  int seriesEnabled;  // -1 unchanged
  bool order;
};

// clang-format off
constexpr std::array<GroupRow, 13> kGroups{{
    {StatGroup::None, -1, Build::Keep, false, -1, -1, false, -1, -1, false},
    {StatGroup::VoltsAmps, charts::kPageVoltsAmps, Build::VoltsAmps, false, 1, 1, false, kSeriesAverage, 1, false},
    {StatGroup::Power, charts::kPagePower, Build::PhasesAndTotal, true, 1, 1, false, kSeriesAverage, 1, false},
    {StatGroup::KFactor, charts::kPageHarmonics, Build::CurrentOfKFactor, false, 1, 1, false, kSeriesAverage, 1, false},
    {StatGroup::Flicker, charts::kPageFlicker, Build::Voltages, false, 1, 1, false, kSeriesAverage, 1, false},
    {StatGroup::Energy, charts::kPageEnergy, Build::PhasesAndTotal, false, 1, 1, false, kSeriesMaximum, 0, false},
    {StatGroup::Mains, charts::kPageMainsSignaling, Build::Voltages, false, 1, 1, false, kSeriesAverage, 1, false},
    {StatGroup::Thd, charts::kPageHarmonics, Build::Thd, false, 1, 1, false, kSeriesAverage, 1, false},
    {StatGroup::VoltageHarmonics, charts::kPageHarmonics, Build::VoltageHarmonics, true, 1, 1, false, kSeriesAverage, 0, true},
    {StatGroup::CurrentHarmonics, charts::kPageHarmonics, Build::CurrentHarmonics, true, 1, 1, false, kSeriesAverage, 0, true},
    {StatGroup::PowerHarmonics, -1, Build::Keep, false, 1, -1, true, kSeriesAverage, 0, true},
    {StatGroup::Counter, -1, Build::Keep, false, 1, 1, false, kSeriesMaximum, 0, false},
    {StatGroup::NoPhase, -1, Build::Keep, false, 0, 0, false, kSeriesAverage, 1, false},
}};
// clang-format on

const GroupRow& RowOf(StatGroup group) {
  for (const GroupRow& r : kGroups)
    if (r.group == group) return r;
  return kGroups[0];
}

bool IsOneOf(const std::string& text, std::initializer_list<Label> labels) {
  for (Label l : labels)
    if (text == texts::Tx(l)) return true;
  return false;
}

enum class CaptionKind { Other, Voltage, LineToLine, Current };

CaptionKind KindOfCaption(const std::string& parameter, const std::string& normalPeriod) {
  if (parameter == normalPeriod + " " + texts::Tx(Label::CadenaVoltage) ||
      IsOneOf(parameter, {Label::CadenaHalfCycleVoltage, Label::CadenaPeakVoltage, Label::CadenaDCVoltage,
                          Label::CadenaFundVoltage, Label::CadenaCrestFactorVoltage, Label::CadenaVrmsPhN,
                          Label::CadenaVoltagePhi, Label::CadenaOverdeviation, Label::CadenaUnderdeviation,
                          Label::CadenaVTol, Label::CadenaVMod, Label::CadenaVDC}))
    return CaptionKind::Voltage;
  if (IsOneOf(parameter, {Label::CadenaVrmsPhPh, Label::CadenaVOut, Label::CadenaNemaHVF}))
    return CaptionKind::LineToLine;
  if (parameter == normalPeriod + " " + texts::Tx(Label::CadenaCurrent) ||
      IsOneOf(parameter, {Label::CadenaHalfCycleCurrent, Label::CadenaPeakCurrent, Label::CadenaDCCurrent,
                          Label::CadenaFundCurrent, Label::CadenaCrestFactorCurrent, Label::CadenaARms,
                          Label::CadenaCurrentPhi, Label::CadenaAOut, Label::CadenaADC}))
    return CaptionKind::Current;
  return CaptionKind::Other;
}

std::vector<std::string> PhaseItems(const GroupRow& row, const ParamChoice& c) {
  std::vector<std::string> items;
  if (!c.mask || !c.exists) return items;  // no first record: no phase
  const uint8_t mask = *c.mask;
  auto offered = [&](size_t k) { return c.exists[k] && (!row.testMask || (mask & (1u << k))); };
  auto add = [&](size_t k, const std::string& caption, const char* marker) {
    if (!offered(k)) return;
    if (auto item = PhaseItem(caption, marker)) items.push_back(*item);
  };
  switch (row.build) {
    case Build::Keep: break;
    case Build::VoltsAmps:
      switch (KindOfCaption(c.parameter, c.normalPeriod)) {
        case CaptionKind::Voltage: {
          const bool withFourth = !IsOneOf(c.parameter, {Label::CadenaOverdeviation, Label::CadenaUnderdeviation});
          for (size_t k = 0; k < (withFourth ? 4u : 3u); ++k) add(k, c.captions.channel[k], "(V)");
          break;
        }
        case CaptionKind::LineToLine:
          for (size_t k = 0; k < 3; ++k) add(k, c.captions.lineToLine[k], "(V)");
          break;
        case CaptionKind::Current: {
          const bool withNeutral = c.parameter != texts::Tx(Label::CadenaAOut);
          for (size_t k = 4; k < (withNeutral ? 8u : 7u); ++k) add(k, c.captions.channel[k], "(A)");
          break;
        }
        case CaptionKind::Other: break;
      }
      break;
    case Build::PhasesAndTotal:
      for (size_t k = 0; k < 3; ++k) add(k, c.captions.channel[k], "(V)");
      if (offered(3)) items.push_back(texts::Tx(Label::CadenaTotal));
      break;
    case Build::CurrentOfKFactor:
      if (IsOneOf(c.parameter, {Label::CadenaKFactorA, Label::CadenaTDD}))
        for (size_t k = 4; k < 8; ++k) add(k, c.captions.channel[k], "(A)");
      break;
    case Build::Voltages:
      for (size_t k = 0; k < 4; ++k) add(k, c.captions.channel[k], "(V)");
      break;
    case Build::Thd: items = ThdPhaseItems(c.captions, c.topology, c.exists); break;
    case Build::VoltageHarmonics: items = VoltageHarmonicPhaseItems(c.captions, c.lineToLine, c.exists, mask); break;
    case Build::CurrentHarmonics: items = CurrentHarmonicPhaseItems(c.captions, c.exists, mask); break;
  }
  return items;
}

}  // namespace

int PageOfGroup(StatGroup group) { return RowOf(group).page; }

ListPlan PlanForParameter(const ParamChoice& c) {
  const GroupRow& row = RowOf(KindOf(c.code).statGroup);
  ListPlan plan;
  if (row.build != Build::Keep) {
    std::vector<std::string> items{texts::Tx(Label::CadenaSelectPhase)};
    for (std::string& item : PhaseItems(row, c)) items.push_back(std::move(item));
    plan.phaseItems = std::move(items);
  }
  if (row.phaseIndex >= 0) {
    plan.phaseIndex = row.phaseIndex;
    // Item 1 of a list of the prompt alone is not there.
    if (plan.phaseItems && row.phaseIndex >= static_cast<int>(plan.phaseItems->size())) plan.phaseIndex = 0;
  }
  if (row.phaseEnabled >= 0) plan.phaseEnabled = row.phaseEnabled == 1;
  plan.phaseShown = row.phaseShown;
  if (row.seriesIndex >= 0) plan.seriesIndex = row.seriesIndex;
  if (row.seriesEnabled >= 0) plan.seriesEnabled = row.seriesEnabled == 1;
  if (row.group == StatGroup::VoltsAmps && IsOneOf(c.parameter, {Label::CadenaVOut, Label::CadenaAOut}))
    plan.seriesEnabled = false;
  if (row.order) plan.orderItems = statistics::HarmonicOrderItems(c.appMode);
  return plan;
}

SeriesPlan PlanForPhase(uint8_t code) {
  switch (KindOf(code).statPhaseSeries) {
    case StatPhaseSeries::None: return {};
    case StatPhaseSeries::Prompt: return {kSeriesPrompt, false};
    case StatPhaseSeries::Average: return {kSeriesAverage, false};
    case StatPhaseSeries::Maximum: return {kSeriesMaximum, false};
  }
  return {};
}

}  // namespace ks::statpage
