#include "app/export/param_list.h"

#include <cstdlib>

#include "app/charts/kit/label_format.h"
#include "app/model/record_kinds.h"

namespace ks::exporting {

namespace {

using P = Param;

// The power-method families: the first kind counts when pm is neither 1 nor
// 2, the second when pm is 1 or the wiring is topology 3, the third when pm is 2.
bool Family(const ListContext& c, uint8_t unified, uint8_t classic, uint8_t ieee) {
  const RecordCounts& n = c.counts;
  if (c.pm != 1 && c.pm != 2 && n.Has(unified)) return true;
  if ((c.pm == 1 || c.topol == 3) && n.Has(classic)) return true;
  return c.pm == 2 && n.Has(ieee);
}

}  // namespace

bool HoldsEventRecords(const ListContext& c) {
  if (c.hasProfiles || c.waveformCount > 0) return true;
  for (int k = 0; k <= kLastTypeCode; ++k)
    if (KindOf(k).exportSelect == ExportSelect::Event && c.counts.Has(static_cast<uint8_t>(k))) return true;
  return false;
}

bool HoldsParameterRecords(const ListContext& c) {
  for (int k = 0; k <= kLastTypeCode; ++k)
    if (KindOf(k).exportSelect == ExportSelect::Parameter && c.counts.Has(static_cast<uint8_t>(k))) return true;
  return false;
}

std::vector<ListItem> BuildParameterList(const ListContext& c, const texts::TranslatedTextTable& table) {
  std::vector<ListItem> items;
  const RecordCounts& n = c.counts;
  const bool plain = !c.waveformMode;
  auto add = [&](bool condition, Param p) {
    if (condition) items.push_back({p, ParamCaption(p, table)});
  };
  auto addIf = [&](bool condition, Param p) { add(plain && condition, p); };
  namespace k = code;

  addIf(n.HasVoltage(k::Medida), P::Voltage);
  addIf(n.Has(k::RMSVoltPhPh), P::VoltagePhPh);
  addIf(n.Has(k::RMSVoltPhN), P::VoltagePhN);
  addIf(n.HasVoltage(k::MedidaHalfCycle), P::HalfCycleV);
  addIf(n.HasVoltage(k::MedidaPeak), P::PeakV);
  addIf(n.HasVoltage(k::MedidaDC), P::DCV);
  addIf(n.HasVoltage(k::MedidaFund), P::FundamentalV);
  addIf(n.HasVoltage(k::MedidaCrestFactor), P::CrestFactorV);
  addIf(n.HasVoltage(k::MedidaPhi), P::VoltagePhi);
  addIf(n.Has(k::Overdeviation), P::Overdeviation);
  addIf(n.Has(k::Underdeviation), P::Underdeviation);
  addIf(n.Has(k::RMSCurrent), P::Current);
  addIf(n.HasCurrent(k::MedidaHalfCycle), P::HalfCycleA);
  addIf(n.HasCurrent(k::MedidaPeak), P::PeakA);
  addIf(n.HasCurrent(k::MedidaDC), P::DCA);
  addIf(n.HasCurrent(k::MedidaFund), P::FundamentalA);
  addIf(n.HasCurrent(k::MedidaCrestFactor), P::CrestFactorA);
  addIf(n.HasCurrent(k::MedidaPhi), P::CurrentPhi);
  addIf(n.Has(k::Frecuencia), P::Frequency);
  addIf(n.Has(k::Frecuencia10s), P::Frequency10s);
  addIf(n.Has(k::UnbalanceVn), P::UnbalVn);
  addIf(n.Has(k::UnbalanceVz), P::UnbalVz);
  addIf(n.Has(k::UnbalanceAn), P::UnbalAn);
  addIf(n.Has(k::UnbalanceAz), P::UnbalAz);
  addIf(n.Has(k::SequenceVpos), P::UnbalVpos);
  addIf(n.Has(k::SequenceVneg), P::UnbalVneg);
  addIf(n.Has(k::SequenceVzero), P::UnbalVzero);
  addIf(n.Has(k::SequenceApos), P::UnbalApos);
  addIf(n.Has(k::SequenceAneg), P::UnbalAneg);
  addIf(n.Has(k::SequenceAzero), P::UnbalAzero);
  addIf(n.Has(k::PActiva), P::ActPower);
  addIf(Family(c, k::WFund, k::WFundClassic, k::WFundIEEE), P::WFund);
  addIf(Family(c, k::PReactiva, k::VARFund, k::VARFundIEEE), P::ReactPower);
  addIf(Family(c, k::PAparente, k::VAFullClassic, k::VAFullIEEE), P::AppPower);
  addIf(Family(c, k::VAPos, k::VAFundClassic, k::VAFundIEEE), P::VAFund);
  addIf(Family(c, k::FactorPotencia, k::PF_Classic, k::PF_IEEE), P::PF);
  addIf(n.Has(k::PF_Pos), P::PFPos);
  addIf(Family(c, k::DFactorPotencia, k::DPF_Classic, k::DPF_IEEE), P::DPF);
  addIf(Family(c, k::CosenoPhi, k::DPF_Classic, k::CosPhi_IEEE) ||
            Family(c, k::CosenoPhi, k::CosPhi_Classic, k::CosPhi_IEEE),
        P::CosPhi);
  addIf(n.Has(k::DPotencia), P::DistPower);
  addIf(n.Has(k::HarmPollution), P::HarmPollution);
  addIf(n.Has(k::UnbalancePower) || n.Has(k::UnbPower_IEEE), P::UnbalPower);
  addIf(n.Has(k::EfficiencyFactor) || n.Has(k::EffFactor_IEEE), P::EffFactor);
  addIf(n.Has(k::HarmDistortion) || n.Has(k::HarmDist_IEEE), P::HarmDistortion);
  addIf(n.Has(k::ActLoadUnbalance), P::ActLoadUnbal);
  addIf(n.Has(k::ActLoadUnbalancePhase), P::ActLoadUnbalAngle);
  addIf(n.Has(k::ReactLoadUnbalance), P::ReactLoadUnbal);
  addIf(n.Has(k::ReactLoadUnbalancePhase), P::ReactLoadUnbalAngle);
  addIf(n.Has(k::InducLoadUnbalance), P::IndLoadUnbal);
  addIf(n.Has(k::InducLoadUnbalancePhase), P::IndLoadUnbalAngle);
  addIf(n.Has(k::CapacLoadUnbalance), P::CapLoadUnbal);
  addIf(n.Has(k::CapacLoadUnbalancePhase), P::CapLoadUnbalAngle);
  addIf(n.Has(k::TotalLoadUnbalance), P::TotLoadUnbal);
  addIf(n.Has(k::TotalLoadUnbalancePhase), P::TotLoadUnbalAngle);
  addIf(n.Has(k::EActiva), P::ActEnergy);
  addIf(n.Has(k::EReactiva), P::ReactEnergy);
  addIf(n.Has(k::EAparente), P::AppEnergy);
  addIf(n.Has(k::EForward), P::WhForward);
  addIf(n.Has(k::EReverse), P::WhReverse);
  addIf(n.Has(k::LossActive), P::LossAct);
  addIf(n.Has(k::LossReactive), P::LossReact);
  addIf(n.Has(k::LossUnbalance), P::LossUnbal);
  addIf(n.Has(k::LossHarmonic), P::LossHarm);
  addIf(n.Has(k::LossNeutral), P::LossNeutral);
  for (int i = 0; i < 9; ++i) addIf(n.Has(static_cast<uint8_t>(k::LossLoadActive + i)), PowerLossParam(i));
  addIf(n.Has(k::LossTotal), P::LossTotal);
  addIf(n.Has(k::ActualCostActive), P::ActualCostAct);
  addIf(n.Has(k::ActualCostReactive), P::ActualCostReact);
  addIf(n.Has(k::ActualCostUnbalance), P::ActualCostUnbal);
  addIf(n.Has(k::ActualCostHarmonic), P::ActualCostHarm);
  addIf(n.Has(k::ActualCostNeutral), P::ActualCostNeutral);
  addIf(n.Has(k::ActualCostTotal), P::ActualCostTotal);
  for (int i = 0; i < 10; ++i) addIf(n.Has(static_cast<uint8_t>(k::EnergyLossLoadEffective + i)), EnergyLossParam(i));
  addIf(n.Has(k::EnergyLossActive), P::EnergyLossAct);
  addIf(n.Has(k::EnergyLossReactive), P::EnergyLossReact);
  addIf(n.Has(k::EnergyLossUnbalance), P::EnergyLossUnbal);
  addIf(n.Has(k::EnergyLossHarmonic), P::EnergyLossHarm);
  addIf(n.Has(k::EnergyLossNeutral), P::EnergyLossNeutral);
  addIf(n.Has(k::EnergyLossWhTotal), P::EnergyLossTotal);
  addIf(n.Has(k::CurrencyCostActive), P::CurrencyActCost);
  addIf(n.Has(k::CurrencyCostReactive), P::CurrencyReactCost);
  addIf(n.Has(k::CurrencyCostUnbalance), P::CurrencyUnbalCost);
  addIf(n.Has(k::CurrencyCostHarmonic), P::CurrencyHarmCost);
  addIf(n.Has(k::CurrencyCostNeutral), P::CurrencyNeutralCost);
  addIf(n.Has(k::CurrencyCostTotal), P::CurrencyTotalCost);
  // "THD V" and "THD A" are the THD records' own; each variant the pages
  // show beside them ("V THDGF", ...) is a parameter of its own.
  constexpr uint8_t kThdVariants[4] = {k::THD_GF, k::THD_GR, k::THD_SF, k::THD_SR};
  constexpr Param kVoltageThd[4] = {P::VThdGF, P::VThdGR, P::VThdSF, P::VThdSR};
  constexpr Param kCurrentThd[4] = {P::AThdGF, P::AThdGR, P::AThdSF, P::AThdSR};
  addIf(n.HasVoltage(k::THD), P::THDV);
  for (int i = 0; i < 4; ++i) addIf(n.HasVoltage(kThdVariants[i]), kVoltageThd[i]);
  addIf(n.Has(k::VHarm), P::VoltsHarmVessor);
  addIf(n.Has(k::VHarm), P::VoltsHarmPhaseAngle);
  add(n.Has(k::InterVHarm), P::VoltsInterharm);
  addIf(n.HasCurrent(k::THD), P::THDA);
  for (int i = 0; i < 4; ++i) addIf(n.HasCurrent(kThdVariants[i]), kCurrentThd[i]);
  addIf(n.Has(k::TDD) && charts::LoadCurrentEntered(c.loadCurrentText), P::TDD);
  addIf(n.Has(k::KFactorA), P::KFactorA);
  const bool angles = c.tipo == '5' || c.tipo == '4';
  addIf(n.Has(k::AHarm), P::AmpsHarmVessor);
  addIf(n.Has(k::AHarm) && angles, P::AmpsHarmPhaseAngle);
  add(n.Has(k::InterAHarm), P::AmpsInterharm);
  addIf(n.Has(k::THDW) || n.Has(k::THDW_GF) || n.Has(k::THDW_GR), P::THDW);
  addIf(n.Has(k::KFactorW), P::KFactorW);
  addIf(n.Has(k::WHarm), P::PowerHarmVessor);
  addIf(n.Has(k::WHarm) && angles, P::PowerHarmPhaseAngle);
  addIf(n.Has(k::Pst), P::Pst);
  addIf(n.Has(k::Plt), P::Plt);
  addIf(n.Has(k::Pst1min), P::Pst1min);
  addIf(n.Has(k::PInst), P::PInst);
  addIf(n.Has(k::DVV), P::DVV);
  addIf(n.Has(k::Mains1V3s), P::Mains1V3s);
  addIf(n.Has(k::Mains2V3s), P::Mains2V3s);
  addIf(n.Has(k::Mains1), P::Mains1);
  addIf(n.Has(k::Mains2), P::Mains2);
  addIf(n.Has(k::VoltTol), P::VoltTol);
  addIf(n.Has(k::VoltImbal), P::VoltImbal);
  addIf(n.Has(k::VoltMod), P::VoltMod);
  addIf(n.Has(k::AmpImbal), P::AmpImbal);
  addIf(n.Has(k::FrecTol), P::HzTol);
  addIf(n.Has(k::FrecTolPerc), P::HzTolPerc);
  addIf(n.Has(k::FrecMod), P::HzMod);
  addIf(n.Has(k::FrecModPerc), P::HzModPerc);
  addIf(n.Has(k::Vin), P::Vin);
  addIf(n.Has(k::Vout), P::Vout);
  addIf(n.Has(k::Ain), P::Ain);
  addIf(n.Has(k::Aout), P::Aout);
  addIf(n.Has(k::Win), P::Win);
  addIf(n.Has(k::Wout), P::Wout);
  addIf(n.Has(k::VoltsDC), P::Vdc);
  addIf(n.Has(k::AmpsDC), P::Adc);
  addIf(n.Has(k::MotorPowerW), P::MotorPowerW);
  addIf(n.Has(k::MotorTorqueNM), P::MotorTorqueNM);
  addIf(n.Has(k::MotorSpeed), P::MotorSpeed);
  addIf(n.Has(k::MotorEfficiency), P::MotorEfficiency);
  addIf(n.Has(k::MotorPowerHP), P::MotorPowerHP);
  addIf(n.Has(k::MotorTorqueLBFT), P::MotorTorqueLBFT);
  addIf(n.Has(k::NemaLVU), P::NemaLVU);
  addIf(n.Has(k::NemaHVF), P::NemaHVF);
  addIf(n.Has(k::NemaUDF), P::NemaUDF);
  addIf(n.Has(k::NemaHDF), P::NemaHDF);
  addIf(n.Has(k::NemaTDF), P::NemaTDF);
  return items;
}

Selection SelectionOf(const std::vector<ListItem>& items, bool listEnabled) {
  Selection s;
  if (!listEnabled) return s;
  for (const ListItem& item : items)
    if (item.ticked && item.enabled) s.Set(item.param);
  return s;
}

}  // namespace ks::exporting
