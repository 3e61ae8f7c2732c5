#include "app/pages/stat_page/stat_params.h"

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/view_state.h"

namespace ks::statpage {

using texts::Label;
using texts::Memo;

namespace {

enum class Caption : uint8_t { Normal, Fixed, MemoPowerLoss, MemoEnergyLoss };

struct Entry {
  Caption caption;
  Label label;
  int line;
  charts::CountRow count;
  charts::CountRow otherCount;  // offered when either counter is not zero
};

// clang-format off
const Entry kEntries[] = {
    {Caption::Normal, Label::CadenaVoltage, 0, charts::CountMedidaV, charts::CountMedidaV},
    {Caption::Normal, Label::CadenaCurrent, 0, charts::CountMedidaA, charts::CountMedidaA},
    {Caption::Fixed, Label::CadenaVrmsPhN, 0, charts::CountRMSVoltPhN, charts::CountRMSVoltPhN},
    {Caption::Fixed, Label::CadenaVrmsPhPh, 0, charts::CountRMSVoltPhPh, charts::CountRMSVoltPhPh},
    {Caption::Fixed, Label::CadenaARms, 0, charts::CountRMSCurrent, charts::CountRMSCurrent},
    {Caption::Fixed, Label::CadenaHalfCycleVoltage, 0, charts::CountMedidaHalfCycleV, charts::CountMedidaHalfCycleV},
    {Caption::Fixed, Label::CadenaHalfCycleCurrent, 0, charts::CountMedidaHalfCycleA, charts::CountMedidaHalfCycleA},
    {Caption::Fixed, Label::CadenaPeakVoltage, 0, charts::CountMedidaPeakV, charts::CountMedidaPeakV},
    {Caption::Fixed, Label::CadenaPeakCurrent, 0, charts::CountMedidaPeakA, charts::CountMedidaPeakA},
    {Caption::Fixed, Label::CadenaFundVoltage, 0, charts::CountMedidaFundV, charts::CountMedidaFundV},
    {Caption::Fixed, Label::CadenaFundCurrent, 0, charts::CountMedidaFundA, charts::CountMedidaFundA},
    {Caption::Fixed, Label::CadenaDCVoltage, 0, charts::CountMedidaDCV, charts::CountMedidaDCV},
    {Caption::Fixed, Label::CadenaDCCurrent, 0, charts::CountMedidaDCA, charts::CountMedidaDCA},
    {Caption::Fixed, Label::CadenaVoltagePhi, 0, charts::CountMedidaPhiV, charts::CountMedidaPhiV},
    {Caption::Fixed, Label::CadenaCurrentPhi, 0, charts::CountMedidaPhiA, charts::CountMedidaPhiA},
    {Caption::Fixed, Label::CadenaOverdeviation, 0, charts::CountOverdeviation, charts::CountOverdeviation},
    {Caption::Fixed, Label::CadenaUnderdeviation, 0, charts::CountUnderdeviation, charts::CountUnderdeviation},
    {Caption::Fixed, Label::CadenaCrestFactorVoltage, 0, charts::CountMedidaCrestFactorV, charts::CountMedidaCrestFactorV},
    {Caption::Fixed, Label::CadenaCrestFactorCurrent, 0, charts::CountMedidaCrestFactorA, charts::CountMedidaCrestFactorA},
    {Caption::Fixed, Label::CadenaVTol, 0, charts::CountVoltTol, charts::CountVoltTol},
    {Caption::Fixed, Label::CadenaVImb, 0, charts::CountVoltImbal, charts::CountVoltImbal},
    {Caption::Fixed, Label::CadenaVMod, 0, charts::CountVoltMod, charts::CountVoltMod},
    {Caption::Fixed, Label::CadenaAImb, 0, charts::CountAmpImbal, charts::CountAmpImbal},
    {Caption::Fixed, Label::CadenaVIn, 0, charts::CountVin, charts::CountVin},
    {Caption::Fixed, Label::CadenaAIn, 0, charts::CountAin, charts::CountAin},
    {Caption::Fixed, Label::CadenaVOut, 0, charts::CountVout, charts::CountVout},
    {Caption::Fixed, Label::CadenaAOut, 0, charts::CountAout, charts::CountAout},
    {Caption::Fixed, Label::CadenaVDC, 0, charts::CountVoltsDC, charts::CountVoltsDC},
    {Caption::Fixed, Label::CadenaADC, 0, charts::CountAmpsDC, charts::CountAmpsDC},
    {Caption::Fixed, Label::CadenaFrequency, 0, charts::CountFrecuencia, charts::CountFrecuencia},
    {Caption::Fixed, Label::CadenaFrequency10s, 0, charts::CountFrecuencia10s, charts::CountFrecuencia10s},
    {Caption::Fixed, Label::CadenaUnbalanceVn, 0, charts::CountUnbalanceVn, charts::CountUnbalanceVn},
    {Caption::Fixed, Label::CadenaUnbalanceVz, 0, charts::CountUnbalanceVz, charts::CountUnbalanceVz},
    {Caption::Fixed, Label::CadenaUnbalanceAn, 0, charts::CountUnbalanceAn, charts::CountUnbalanceAn},
    {Caption::Fixed, Label::CadenaUnbalanceAz, 0, charts::CountUnbalanceAz, charts::CountUnbalanceAz},
    {Caption::Fixed, Label::CadenaUnbalanceVpos, 0, charts::CountSequenceVpos, charts::CountSequenceVpos},
    {Caption::Fixed, Label::CadenaUnbalanceVneg, 0, charts::CountSequenceVneg, charts::CountSequenceVneg},
    {Caption::Fixed, Label::CadenaUnbalanceVzero, 0, charts::CountSequenceVzero, charts::CountSequenceVzero},
    {Caption::Fixed, Label::CadenaUnbalanceApos, 0, charts::CountSequenceApos, charts::CountSequenceApos},
    {Caption::Fixed, Label::CadenaUnbalanceAneg, 0, charts::CountSequenceAneg, charts::CountSequenceAneg},
    {Caption::Fixed, Label::CadenaUnbalanceAzero, 0, charts::CountSequenceAzero, charts::CountSequenceAzero},
    {Caption::Fixed, Label::CadenaHzTol, 0, charts::CountFrecTol, charts::CountFrecTol},
    {Caption::Fixed, Label::CadenaHzTolPerc, 0, charts::CountFrecTolPerc, charts::CountFrecTolPerc},
    {Caption::Fixed, Label::CadenaHzMod, 0, charts::CountFrecMod, charts::CountFrecMod},
    {Caption::Fixed, Label::CadenaHzModPerc, 0, charts::CountFrecModPerc, charts::CountFrecModPerc},
    {Caption::Fixed, Label::CadenaActivePower, 0, charts::CountPActiva, charts::CountPActiva},
    {Caption::Fixed, Label::CadenaReactivePower, 0, charts::CountPReactiva, charts::CountPReactiva},
    {Caption::Fixed, Label::CadenaApparentPower, 0, charts::CountPAparente, charts::CountPAparente},
    {Caption::Fixed, Label::CadenaDistortionPower, 0, charts::CountDPotencia, charts::CountDPotencia},
    {Caption::Fixed, Label::CadenaPowerFactor, 0, charts::CountFactorPotencia, charts::CountFactorPotencia},
    {Caption::Fixed, Label::CadenaDPF, 0, charts::CountDFactorPotencia, charts::CountDFactorPotencia},
    {Caption::Fixed, Label::CadenaCosPhi, 0, charts::CountCosenoPhi, charts::CountCosenoPhi},
    {Caption::Fixed, Label::CadenaPFClassic, 0, charts::CountPF_Classic, charts::CountPF_Classic},
    {Caption::Fixed, Label::CadenaPF_Pos, 0, charts::CountPF_Pos, charts::CountPF_Pos},
    {Caption::Fixed, Label::CadenaDPFClassic, 0, charts::CountDPF_Classic, charts::CountDPF_Classic},
    {Caption::Fixed, Label::CadenaCosPhiClassic, 0, charts::CountCosPhi_Classic, charts::CountCosPhi_Classic},
    {Caption::Fixed, Label::CadenaWFund, 0, charts::CountWFund, charts::CountWFund},
    {Caption::Fixed, Label::CadenaWFundClassic, 0, charts::CountWFundClassic, charts::CountWFundClassic},
    {Caption::Fixed, Label::CadenaVAFund, 0, charts::CountVAPos, charts::CountVAPos},
    {Caption::Fixed, Label::CadenaVAFundClassic, 0, charts::CountVAFundClassic, charts::CountVAFundClassic},
    {Caption::Fixed, Label::CadenaVAFullClassic, 0, charts::CountVAFullClassic, charts::CountVAFullClassic},
    {Caption::Fixed, Label::CadenaEfficiencyFactor, 0, charts::CountEfficiencyFactor, charts::CountEfficiencyFactor},
    {Caption::Fixed, Label::CadenaHarmonicPollution, 0, charts::CountHarmPollution, charts::CountHarmPollution},
    {Caption::Fixed, Label::CadenaVARClassic, 0, charts::CountVARFund, charts::CountVARFund},
    {Caption::Fixed, Label::CadenaWIn, 0, charts::CountWin, charts::CountWin},
    {Caption::Fixed, Label::CadenaWOut, 0, charts::CountWout, charts::CountWout},
    {Caption::Fixed, Label::CadenaVAFullIEEE, 0, charts::CountVAFullIEEE, charts::CountVAFullIEEE},
    {Caption::Fixed, Label::CadenaVARIEEE, 0, charts::CountVARFundIEEE, charts::CountVARFundIEEE},
    {Caption::Fixed, Label::CadenaPF_IEEE, 0, charts::CountPF_IEEE, charts::CountPF_IEEE},
    {Caption::Fixed, Label::CadenaHarmDistIEEE, 0, charts::CountHarmDist_IEEE, charts::CountHarmDist_IEEE},
    {Caption::Fixed, Label::CadenaWFundIEEE, 0, charts::CountWFundIEEE, charts::CountWFundIEEE},
    {Caption::Fixed, Label::CadenaVAFundIEEE, 0, charts::CountVAFundIEEE, charts::CountVAFundIEEE},
    {Caption::Fixed, Label::CadenaCosPhiIEEE, 0, charts::CountCosPhi_IEEE, charts::CountCosPhi_IEEE},
    {Caption::Fixed, Label::CadenaUnbPowerIEEE, 0, charts::CountUnbPower_IEEE, charts::CountUnbPower_IEEE},
    {Caption::Fixed, Label::CadenaDPF_IEEE, 0, charts::CountDPF_IEEE, charts::CountDPF_IEEE},
    {Caption::Fixed, Label::CadenaEffFactorIEEE, 0, charts::CountEffFactor_IEEE, charts::CountEffFactor_IEEE},
    {Caption::Fixed, Label::CadenaHarmonicPower, 0, charts::CountHarmDistortion, charts::CountHarmDistortion},
    {Caption::Fixed, Label::CadenaUnbalancePower, 0, charts::CountUnbalancePower, charts::CountUnbalancePower},
    {Caption::Fixed, Label::CadenaActLoadUnbal, 0, charts::CountActLoadUnbalance, charts::CountActLoadUnbalance},
    {Caption::Fixed, Label::CadenaReactLoadUnbal, 0, charts::CountReactLoadUnbalance, charts::CountReactLoadUnbalance},
    {Caption::Fixed, Label::CadenaIndLoadUnbal, 0, charts::CountInducLoadUnbalance, charts::CountInducLoadUnbalance},
    {Caption::Fixed, Label::CadenaCapLoadUnbal, 0, charts::CountCapacLoadUnbalance, charts::CountCapacLoadUnbalance},
    {Caption::Fixed, Label::CadenaTotLoadUnbal, 0, charts::CountTotalLoadUnbalance, charts::CountTotalLoadUnbalance},
    {Caption::Fixed, Label::CadenaActLoadUnbalAngle, 0, charts::CountActLoadUnbalancePhase, charts::CountActLoadUnbalancePhase},
    {Caption::Fixed, Label::CadenaReactLoadUnbalAngle, 0, charts::CountReactLoadUnbalancePhase, charts::CountReactLoadUnbalancePhase},
    {Caption::Fixed, Label::CadenaIndLoadUnbalAngle, 0, charts::CountInducLoadUnbalancePhase, charts::CountInducLoadUnbalancePhase},
    {Caption::Fixed, Label::CadenaCapLoadUnbalAngle, 0, charts::CountCapacLoadUnbalancePhase, charts::CountCapacLoadUnbalancePhase},
    {Caption::Fixed, Label::CadenaTotLoadUnbalAngle, 0, charts::CountTotalLoadUnbalancePhase, charts::CountTotalLoadUnbalancePhase},
    {Caption::Fixed, Label::CadenaActiveEnergy, 0, charts::CountEActiva, charts::CountEActiva},
    {Caption::Fixed, Label::CadenaReactiveEnergy, 0, charts::CountEReactiva, charts::CountEReactiva},
    {Caption::Fixed, Label::CadenaApparentEnergy, 0, charts::CountEAparente, charts::CountEAparente},
    {Caption::Fixed, Label::CadenaWhForward, 0, charts::CountEForward, charts::CountEForward},
    {Caption::Fixed, Label::CadenaWhReverse, 0, charts::CountEReverse, charts::CountEReverse},
    {Caption::Fixed, Label::CadenaLossAct, 0, charts::CountLossActive, charts::CountLossActive},
    {Caption::Fixed, Label::CadenaLossReact, 0, charts::CountLossReactive, charts::CountLossReactive},
    {Caption::Fixed, Label::CadenaLossUnbal, 0, charts::CountLossUnbalance, charts::CountLossUnbalance},
    {Caption::Fixed, Label::CadenaLossHarm, 0, charts::CountLossHarmonic, charts::CountLossHarmonic},
    {Caption::Fixed, Label::CadenaLossNeutral, 0, charts::CountLossNeutral, charts::CountLossNeutral},
    {Caption::Fixed, Label::CadenaLossTotal, 0, charts::CountLossTotal, charts::CountLossTotal},
    {Caption::Fixed, Label::CadenaActualCostAct, 0, charts::CountActualCostActive, charts::CountActualCostActive},
    {Caption::Fixed, Label::CadenaActualCostReact, 0, charts::CountActualCostReactive, charts::CountActualCostReactive},
    {Caption::Fixed, Label::CadenaActualCostUnb, 0, charts::CountActualCostUnbalance, charts::CountActualCostUnbalance},
    {Caption::Fixed, Label::CadenaActualCostHarm, 0, charts::CountActualCostHarmonic, charts::CountActualCostHarmonic},
    {Caption::Fixed, Label::CadenaActualCostNeutral, 0, charts::CountActualCostNeutral, charts::CountActualCostNeutral},
    {Caption::Fixed, Label::CadenaActualCostTot, 0, charts::CountActualCostTotal, charts::CountActualCostTotal},
    {Caption::Fixed, Label::CadenaEnergyLossAct, 0, charts::CountEnergyLossActive, charts::CountEnergyLossActive},
    {Caption::Fixed, Label::CadenaEnergyLossReact, 0, charts::CountEnergyLossReactive, charts::CountEnergyLossReactive},
    {Caption::Fixed, Label::CadenaEnergyLossUnb, 0, charts::CountEnergyLossUnbalance, charts::CountEnergyLossUnbalance},
    {Caption::Fixed, Label::CadenaEnergyLossHarm, 0, charts::CountEnergyLossHarmonic, charts::CountEnergyLossHarmonic},
    {Caption::Fixed, Label::CadenaEnergyLossNeut, 0, charts::CountEnergyLossNeutral, charts::CountEnergyLossNeutral},
    {Caption::Fixed, Label::CadenaEnergyLossTot, 0, charts::CountEnergyLossWhTotal, charts::CountEnergyLossWhTotal},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 0, charts::CountLossLoadActive, charts::CountLossLoadActive},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 1, charts::CountLossLoadReactive, charts::CountLossLoadReactive},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 2, charts::CountLossLoadUnbalance, charts::CountLossLoadUnbalance},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 3, charts::CountLossLoadHarmonic, charts::CountLossLoadHarmonic},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 4, charts::CountLossLoadNeutral, charts::CountLossLoadNeutral},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 5, charts::CountLossLoadTotal, charts::CountLossLoadTotal},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 6, charts::CountLossSourceUnbalance, charts::CountLossSourceUnbalance},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 7, charts::CountLossSourceHarmonic, charts::CountLossSourceHarmonic},
    {Caption::MemoPowerLoss, Label::CadenaSelectParameter, 8, charts::CountLossSourceTotal, charts::CountLossSourceTotal},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 0, charts::CountEnergyLossLoadEffective, charts::CountEnergyLossLoadEffective},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 1, charts::CountEnergyLossLoadReactive, charts::CountEnergyLossLoadReactive},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 2, charts::CountEnergyLossLoadUnbalance, charts::CountEnergyLossLoadUnbalance},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 3, charts::CountEnergyLossLoadDistortion, charts::CountEnergyLossLoadDistortion},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 4, charts::CountEnergyLossLoadNeutral, charts::CountEnergyLossLoadNeutral},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 5, charts::CountEnergyLossLoadTotal, charts::CountEnergyLossLoadTotal},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 6, charts::CountEnergyLossSourceUnbalance, charts::CountEnergyLossSourceUnbalance},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 7, charts::CountEnergyLossSourceDistortion, charts::CountEnergyLossSourceDistortion},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 8, charts::CountEnergyLossSourceTotal, charts::CountEnergyLossSourceTotal},
    {Caption::MemoEnergyLoss, Label::CadenaSelectParameter, 9, charts::CountEnergyLossTotal, charts::CountEnergyLossTotal},
    {Caption::Fixed, Label::CadenaCurrCostAct, 0, charts::CountCurrencyCostActive, charts::CountCurrencyCostActive},
    {Caption::Fixed, Label::CadenaCurrCostReact, 0, charts::CountCurrencyCostReactive, charts::CountCurrencyCostReactive},
    {Caption::Fixed, Label::CadenaCurrCostUnb, 0, charts::CountCurrencyCostUnbalance, charts::CountCurrencyCostUnbalance},
    {Caption::Fixed, Label::CadenaCurrCostHarm, 0, charts::CountCurrencyCostHarmonic, charts::CountCurrencyCostHarmonic},
    {Caption::Fixed, Label::CadenaCurrCostNeut, 0, charts::CountCurrencyCostNeutral, charts::CountCurrencyCostNeutral},
    {Caption::Fixed, Label::CadenaCurrCostTot, 0, charts::CountCurrencyCostTotal, charts::CountCurrencyCostTotal},
    {Caption::Fixed, Label::CadenaPst, 0, charts::CountPst, charts::CountPst},
    {Caption::Fixed, Label::CadenaPlt, 0, charts::CountPlt, charts::CountPlt},
    {Caption::Fixed, Label::CadenaPst1min, 0, charts::CountPst1min, charts::CountPst1min},
    {Caption::Fixed, Label::CadenaPInst, 0, charts::CountPInst, charts::CountPInst},
    {Caption::Fixed, Label::CadenaDVV, 0, charts::CountDVV, charts::CountDVV},
    {Caption::Fixed, Label::CadenaMains1V3s, 0, charts::CountMains1V3s, charts::CountMains1V3s},
    {Caption::Fixed, Label::CadenaMains2V3s, 0, charts::CountMains2V3s, charts::CountMains2V3s},
    {Caption::Fixed, Label::CadenaMains1, 0, charts::CountMains1, charts::CountMains1},
    {Caption::Fixed, Label::CadenaMains2, 0, charts::CountMains2, charts::CountMains2},
    {Caption::Fixed, Label::CadenaKFactorA, 0, charts::CountKFactorA, charts::CountKFactorA},
    {Caption::Fixed, Label::CadenaTHD, 0, charts::CountTHDV, charts::CountTHDA},
    {Caption::Fixed, Label::CadenaTHD, 0, charts::CountTHD_GFAll, charts::CountTHD_GFAll},
    {Caption::Fixed, Label::CadenaTHD, 0, charts::CountTHD_GRAll, charts::CountTHD_GRAll},
    {Caption::Fixed, Label::CadenaTHD, 0, charts::CountTHD_SFAll, charts::CountTHD_SFAll},
    {Caption::Fixed, Label::CadenaTHD, 0, charts::CountTHD_SRAll, charts::CountTHD_SRAll},
    {Caption::Fixed, Label::CadenaTDD, 0, charts::CountTDD, charts::CountTDD},
    {Caption::Fixed, Label::CadenaVoltsHarmonics, 0, charts::CountVHarm, charts::CountVHarm},
    {Caption::Fixed, Label::CadenaAmpsHarmonics, 0, charts::CountAHarm, charts::CountAHarm},
    {Caption::Fixed, Label::CadenaTHDW, 0, charts::CountTHDW, charts::CountTHDW},
    {Caption::Fixed, Label::CadenaTHDW, 0, charts::CountTHDW_GF, charts::CountTHDW_GF},
    {Caption::Fixed, Label::CadenaTHDW, 0, charts::CountTHDW_GR, charts::CountTHDW_GR},
    {Caption::Fixed, Label::CadenaKFactorW, 0, charts::CountKFactorW, charts::CountKFactorW},
    {Caption::Fixed, Label::CadenaPowerHarmonics, 0, charts::CountWHarm, charts::CountWHarm},
    {Caption::Fixed, Label::CadenaMotorPowerW, 0, charts::CountMotorPowerW, charts::CountMotorPowerW},
    {Caption::Fixed, Label::CadenaMotorTorqueNM, 0, charts::CountMotorTorqueNM, charts::CountMotorTorqueNM},
    {Caption::Fixed, Label::CadenaMotorSpeed, 0, charts::CountMotorSpeed, charts::CountMotorSpeed},
    {Caption::Fixed, Label::CadenaMotorEfficiency, 0, charts::CountMotorEfficiency, charts::CountMotorEfficiency},
    {Caption::Fixed, Label::CadenaNemaLVU, 0, charts::CountNemaLVU, charts::CountNemaLVU},
    {Caption::Fixed, Label::CadenaNemaHVF, 0, charts::CountNemaHVF, charts::CountNemaHVF},
    {Caption::Fixed, Label::CadenaNemaUDF, 0, charts::CountNemaUDF, charts::CountNemaUDF},
    {Caption::Fixed, Label::CadenaNemaHDF, 0, charts::CountNemaHDF, charts::CountNemaHDF},
    {Caption::Fixed, Label::CadenaNemaTDF, 0, charts::CountNemaTDF, charts::CountNemaTDF},
    {Caption::Fixed, Label::CadenaMotorPowerHP, 0, charts::CountMotorPowerHP, charts::CountMotorPowerHP},
    {Caption::Fixed, Label::CadenaMotorTorqueLBFT, 0, charts::CountMotorTorqueLBFT, charts::CountMotorTorqueLBFT},
};
// clang-format on

std::string CaptionOf(const Entry& e, const std::string& normalPeriod) {
  switch (e.caption) {
    case Caption::Normal: return normalPeriod + " " + texts::Tx(e.label);
    case Caption::Fixed: return texts::Tx(e.label);
    case Caption::MemoPowerLoss: return texts::TxLine(Memo::MemoPowerLoss, static_cast<size_t>(e.line));
    case Caption::MemoEnergyLoss: return texts::TxLine(Memo::MemoEnergyLoss, static_cast<size_t>(e.line));
  }
  return {};
}

}  // namespace

int ParameterEntryCount() { return static_cast<int>(std::size(kEntries)); }

std::vector<ParameterItem> OfferedParameters(const charts::RecordCountTable& counts, const std::string& normalPeriod,
                                             const std::string& loadCurrent) {
  std::vector<ParameterItem> items;
  for (const Entry& e : kEntries) {
    if (!counts.Present(e.count) && !counts.Present(e.otherCount)) continue;
    if (e.label == Label::CadenaTDD && !charts::LoadCurrentEntered(loadCurrent)) continue;
    items.push_back({CaptionOf(e, normalPeriod), charts::kCountRowTable[e.count].code});
  }
  return items;
}

}  // namespace ks::statpage
