// Every record class of the data model, and the one switch from a type code to
// its class.
#pragma once

#include <type_traits>

#include "app/model/base.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/medida_classes.h"
#include "app/model/trend_records.h"
#include "app/model/type_codes.h"

namespace ks {

// Calls f(std::type_identity<C>{}) with the class C of a type code and returns
// its result; calls f(std::type_identity<void>{}) for codes 185..255. Code that
// behaves by record kind (delete, copy, read, write) switches here once.
template <typename F>
decltype(auto) VisitRecordClass(uint8_t code, F&& f) {
  switch (code) {
    case 0: return f(std::type_identity<RMSVoltPhN>{});
    case 1: return f(std::type_identity<RMSVoltPhPh>{});
    case 2: return f(std::type_identity<RMSCurrent>{});
    case 3: return f(std::type_identity<MedidaPhi>{});
    case 4: return f(std::type_identity<Overdeviation>{});
    case 5: return f(std::type_identity<Underdeviation>{});
    case 6: return f(std::type_identity<Frecuencia10s>{});
    case 7: return f(std::type_identity<WFund>{});
    case 8: return f(std::type_identity<WFundClassic>{});
    case 9: return f(std::type_identity<WFundIEEE>{});
    case 10: return f(std::type_identity<VAPos>{});
    case 11: return f(std::type_identity<VAFundClassic>{});
    case 12: return f(std::type_identity<HarmDistortion>{});
    case 13: return f(std::type_identity<UnbalancePower>{});
    case 14: return f(std::type_identity<VARFund>{});
    case 15: return f(std::type_identity<PF_Classic>{});
    case 16: return f(std::type_identity<DPF_Classic>{});
    case 17: return f(std::type_identity<CosPhi_Classic>{});
    case 18: return f(std::type_identity<EfficiencyFactor>{});
    case 19: return f(std::type_identity<HarmPollution>{});
    case 20: return f(std::type_identity<ActLoadUnbalance>{});
    case 21: return f(std::type_identity<ActLoadUnbalancePhase>{});
    case 22: return f(std::type_identity<ReactLoadUnbalance>{});
    case 23: return f(std::type_identity<ReactLoadUnbalancePhase>{});
    case 24: return f(std::type_identity<InducLoadUnbalance>{});
    case 25: return f(std::type_identity<InducLoadUnbalancePhase>{});
    case 26: return f(std::type_identity<CapacLoadUnbalance>{});
    case 27: return f(std::type_identity<CapacLoadUnbalancePhase>{});
    case 28: return f(std::type_identity<TotalLoadUnbalance>{});
    case 29: return f(std::type_identity<TotalLoadUnbalancePhase>{});
    case 30: return f(std::type_identity<EForward>{});
    case 31: return f(std::type_identity<EReverse>{});
    case 32: return f(std::type_identity<LossActive>{});
    case 33: return f(std::type_identity<LossReactive>{});
    case 34: return f(std::type_identity<LossUnbalance>{});
    case 35: return f(std::type_identity<LossHarmonic>{});
    case 36: return f(std::type_identity<LossNeutral>{});
    case 37: return f(std::type_identity<LossTotal>{});
    case 38: return f(std::type_identity<ActualCostActive>{});
    case 39: return f(std::type_identity<ActualCostReactive>{});
    case 40: return f(std::type_identity<ActualCostUnbalance>{});
    case 41: return f(std::type_identity<ActualCostHarmonic>{});
    case 42: return f(std::type_identity<ActualCostNeutral>{});
    case 43: return f(std::type_identity<ActualCostTotal>{});
    case 44: return f(std::type_identity<EnergyLossActive>{});
    case 45: return f(std::type_identity<EnergyLossReactive>{});
    case 46: return f(std::type_identity<EnergyLossUnbalance>{});
    case 47: return f(std::type_identity<EnergyLossHarmonic>{});
    case 48: return f(std::type_identity<InrushCurrent>{});
    case 49: return f(std::type_identity<FactorPotencia>{});
    case 50: return f(std::type_identity<DFactorPotencia>{});
    case 51: return f(std::type_identity<CosenoPhi>{});
    case 52: return f(std::type_identity<KFactorA>{});
    case 53: return f(std::type_identity<PInst>{});
    case 54: return f(std::type_identity<KFactorW>{});
    case 55: return f(std::type_identity<Waveform>{});
    case 56: return f(std::type_identity<EAparente>{});
    case 57: return f(std::type_identity<SequenceAzero>{});
    case 58: return f(std::type_identity<EnergyLossNeutral>{});
    case 59: return f(std::type_identity<EnergyLossWhTotal>{});
    case 60: return f(std::type_identity<CurrencyCostActive>{});
    case 61: return f(std::type_identity<CurrencyCostReactive>{});
    case 62: return f(std::type_identity<CurrencyCostUnbalance>{});
    case 63: return f(std::type_identity<CurrencyCostHarmonic>{});
    case 64: return f(std::type_identity<CurrencyCostNeutral>{});
    case 65: return f(std::type_identity<Espectro>{});
    case 66: return f(std::type_identity<MapaDeBits>{});
    case 67: return f(std::type_identity<PAparente>{});
    case 68: return f(std::type_identity<Dip>{});
    case 69: return f(std::type_identity<Base>{});
    case 70: return f(std::type_identity<Frecuencia>{});
    case 71: return f(std::type_identity<MedidaHalfCycle>{});
    case 72: return f(std::type_identity<THD>{});
    case 73: return f(std::type_identity<Interrupcion>{});
    case 74: return f(std::type_identity<MedidaCrestFactor>{});
    case 75: return f(std::type_identity<Pst>{});
    case 76: return f(std::type_identity<Plt>{});
    case 77: return f(std::type_identity<Medida>{});
    case 78: return f(std::type_identity<Mains1>{});
    case 79: return f(std::type_identity<Mains1V3s>{});
    case 80: return f(std::type_identity<Swell>{});
    case 81: return f(std::type_identity<MedidaPeak>{});
    case 82: return f(std::type_identity<PerfilRMS>{});
    case 83: return f(std::type_identity<VRT>{});
    case 84: return f(std::type_identity<Transitorio>{});
    case 85: return f(std::type_identity<UnbalanceVn>{});
    case 86: return f(std::type_identity<PReactiva>{});
    case 87: return f(std::type_identity<PActiva>{});
    case 88: return f(std::type_identity<SequenceVzero>{});
    case 89: return f(std::type_identity<SequenceVpos>{});
    case 90: return f(std::type_identity<SequenceVneg>{});
    case 91: return f(std::type_identity<CurrencyCostTotal>{});
    case 92: return f(std::type_identity<VHarm>{});
    case 93: return f(std::type_identity<AHarm>{});
    case 94: return f(std::type_identity<WHarm>{});
    case 95: return f(std::type_identity<EventoVessor>{});
    case 96: return f(std::type_identity<VAFullClassic>{});
    case 97: return f(std::type_identity<EspectroW>{});
    case 98: return f(std::type_identity<EspectroF>{});
    case 99: return f(std::type_identity<EspectroFW>{});
    case 100: return f(std::type_identity<MedidaFund>{});
    case 101: return f(std::type_identity<DPotencia>{});
    case 102: return f(std::type_identity<InterVHarm>{});
    case 103: return f(std::type_identity<InterAHarm>{});
    case 104: return f(std::type_identity<THDW>{});
    case 105: return f(std::type_identity<InterEspectro>{});
    case 106: return f(std::type_identity<SinMedidas>{});
    case 107: return f(std::type_identity<Pst1min>{});
    case 108: return f(std::type_identity<Info>{});
    case 109: return f(std::type_identity<MedidaDC>{});
    case 110: return f(std::type_identity<Mains2>{});
    case 111: return f(std::type_identity<Mains2V3s>{});
    case 112: return f(std::type_identity<InterWHarm>{});
    case 113: return f(std::type_identity<THD_GF>{});
    case 114: return f(std::type_identity<THD_GR>{});
    case 115: return f(std::type_identity<THD_SF>{});
    case 116: return f(std::type_identity<UnbalanceAz>{});
    case 117: return f(std::type_identity<UnbalanceVz>{});
    case 118: return f(std::type_identity<EReactiva>{});
    case 119: return f(std::type_identity<EActiva>{});
    case 120: return f(std::type_identity<UnbalanceAn>{});
    case 121: return f(std::type_identity<SequenceApos>{});
    case 122: return f(std::type_identity<SequenceAneg>{});
    case 123: return f(std::type_identity<THD_SR>{});
    case 124: return f(std::type_identity<THDW_GF>{});
    case 125: return f(std::type_identity<THDW_GR>{});
    case 126: return f(std::type_identity<PF_Pos>{});
    case 127: return f(std::type_identity<VoltTol>{});
    case 128: return f(std::type_identity<VoltImbal>{});
    case 129: return f(std::type_identity<VoltMod>{});
    case 130: return f(std::type_identity<AmpImbal>{});
    case 131: return f(std::type_identity<FrecTol>{});
    case 132: return f(std::type_identity<FrecTolPerc>{});
    case 133: return f(std::type_identity<FrecMod>{});
    case 134: return f(std::type_identity<FrecModPerc>{});
    case 135: return f(std::type_identity<VAFullIEEE>{});
    case 136: return f(std::type_identity<VAFundIEEE>{});
    case 137: return f(std::type_identity<VARFundIEEE>{});
    case 138: return f(std::type_identity<PF_IEEE>{});
    case 139: return f(std::type_identity<DPF_IEEE>{});
    case 140: return f(std::type_identity<CosPhi_IEEE>{});
    case 141: return f(std::type_identity<HarmDist_IEEE>{});
    case 142: return f(std::type_identity<UnbPower_IEEE>{});
    case 143: return f(std::type_identity<EffFactor_IEEE>{});
    case 144: return f(std::type_identity<Vin>{});
    case 145: return f(std::type_identity<Vout>{});
    case 146: return f(std::type_identity<Ain>{});
    case 147: return f(std::type_identity<Aout>{});
    case 148: return f(std::type_identity<Win>{});
    case 149: return f(std::type_identity<Wout>{});
    case 150: return f(std::type_identity<TDD>{});
    case 151: return f(std::type_identity<DVV>{});
    case 152: return f(std::type_identity<LossLoadActive>{});
    case 153: return f(std::type_identity<LossLoadReactive>{});
    case 154: return f(std::type_identity<LossLoadUnbalance>{});
    case 155: return f(std::type_identity<LossLoadHarmonic>{});
    case 156: return f(std::type_identity<LossLoadNeutral>{});
    case 157: return f(std::type_identity<LossLoadTotal>{});
    case 158: return f(std::type_identity<LossSourceUnbalance>{});
    case 159: return f(std::type_identity<LossSourceHarmonic>{});
    case 160: return f(std::type_identity<LossSourceTotal>{});
    case 161: return f(std::type_identity<EnergyLossLoadEffective>{});
    case 162: return f(std::type_identity<EnergyLossLoadReactive>{});
    case 163: return f(std::type_identity<EnergyLossLoadUnbalance>{});
    case 164: return f(std::type_identity<EnergyLossLoadDistortion>{});
    case 165: return f(std::type_identity<EnergyLossLoadNeutral>{});
    case 166: return f(std::type_identity<EnergyLossLoadTotal>{});
    case 167: return f(std::type_identity<EnergyLossSourceUnbalance>{});
    case 168: return f(std::type_identity<EnergyLossSourceDistortion>{});
    case 169: return f(std::type_identity<EnergyLossSourceTotal>{});
    case 170: return f(std::type_identity<EnergyLossTotal>{});
    case 171: return f(std::type_identity<MotorPowerW>{});
    case 172: return f(std::type_identity<MotorTorqueNM>{});
    case 173: return f(std::type_identity<MotorSpeed>{});
    case 174: return f(std::type_identity<MotorEfficiency>{});
    case 175: return f(std::type_identity<NemaLVU>{});
    case 176: return f(std::type_identity<NemaHVF>{});
    case 177: return f(std::type_identity<NemaUDF>{});
    case 178: return f(std::type_identity<NemaHDF>{});
    case 179: return f(std::type_identity<NemaTDF>{});
    case 180: return f(std::type_identity<MotorRelDerated>{});
    case 181: return f(std::type_identity<MotorPowerHP>{});
    case 182: return f(std::type_identity<MotorTorqueLBFT>{});
    case 183: return f(std::type_identity<VoltsDC>{});
    case 184: return f(std::type_identity<AmpsDC>{});
    default: return f(std::type_identity<void>{});
  }
}

}  // namespace ks
