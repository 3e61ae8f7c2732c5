// The dispatch table of the trend decoding: one row per parameter id or id
// range, as data.
#include <array>

#include "app/download/parameter_captions.h"
#include "app/download/trend_decoder.h"
#include "app/model/record_kinds.h"

namespace ks::download {

namespace {

using R = TrendRule;
using F = TrendFiller;
using C = FillChannel;
using K = TrendCtor;

constexpr TrendDispatch Row(int32_t id, uint8_t cls, R rule, F filler, K ctor = K::DeviceTopology,
                            C channel = C::Block) {
  return {id, id, cls, cls, rule, filler, channel, ctor, -1, 0, 0, false};
}
constexpr TrendDispatch Grouped(int32_t id, uint8_t cls, int group, int32_t voltageId, int32_t currentId) {
  const bool current = id != voltageId;
  return {
      id,    id,        cls,       cls,    R::R2, current ? F::Current : F::Channel, C::Block, K::DeviceTopologyParts,
      group, voltageId, currentId, current};
}
constexpr TrendDispatch Harmonic(int32_t first, uint8_t cls, int group, F filler) {
  return {first, first + 50, cls, cls,  R::R2, filler, C::Block, filler == F::Spectrum ? K::Default : K::DeviceTopology,
          group, 0,          0,   false};
}

const TrendDispatch kRows[] = {
    {1, 1, code::RMSVoltPhN, code::RMSVoltPhPh, R::R0, F::Channel, C::Block, K::DeviceTopology, -1, 0, 0, false},
    {105, 105, code::RMSVoltPhPh, code::RMSVoltPhN, R::R0, F::Channel, C::Block, K::DeviceTopology, -1, 0, 0, false},
    Grouped(2, code::MedidaPeak, kGroupPeak, 2, 7),
    Grouped(7, code::MedidaPeak, kGroupPeak, 2, 7),
    Grouped(3, code::MedidaCrestFactor, kGroupCrestFactor, 3, 8),
    Grouped(8, code::MedidaCrestFactor, kGroupCrestFactor, 3, 8),
    Grouped(54, code::MedidaHalfCycle, kGroupHalfCycle, 54, 55),
    Grouped(55, code::MedidaHalfCycle, kGroupHalfCycle, 54, 55),
    Grouped(11, code::MedidaFund, kGroupFundamental, 11, 12),
    Grouped(12, code::MedidaFund, kGroupFundamental, 11, 12),
    Grouped(13, code::MedidaPhi, kGroupPhaseAngle, 13, 14),
    Grouped(14, code::MedidaPhi, kGroupPhaseAngle, 13, 14),
    Grouped(18, code::MedidaPhi, kGroupPhaseAngle, 13, 14),
    Grouped(62, code::THD_GF, kGroupThd1, 62, 66),
    Grouped(66, code::THD_GF, kGroupThd1, 62, 66),
    Grouped(63, code::THD_GR, kGroupThd2, 63, 67),
    Grouped(67, code::THD_GR, kGroupThd2, 63, 67),
    Grouped(64, code::THD_SF, kGroupThd3, 64, 68),
    Grouped(68, code::THD_SF, kGroupThd3, 64, 68),
    Grouped(65, code::THD_SR, kGroupThd4, 65, 69),
    Grouped(69, code::THD_SR, kGroupThd4, 65, 69),
    Row(6, code::RMSCurrent, R::R0, F::Current),
    Row(4, code::Frecuencia, R::R0, F::Scaled, K::Default),
    Row(171, code::Frecuencia, R::R0, F::Scaled, K::Default),
    Row(5, code::Frecuencia10s, R::R0, F::Scaled, K::Default),
    Row(9, code::UnbalanceVn, R::Unbalance, F::Single, K::Default),
    Row(85, code::UnbalanceVn, R::Unbalance, F::Single, K::Default),
    Row(197, code::UnbalanceVz, R::UnbalanceVz, F::Scaled, K::Default),
    Row(34, code::Pst1min, R::R0, F::Flicker, K::Topology),
    Row(35, code::Pst, R::R0, F::Flicker, K::Topology),
    Row(36, code::Plt, R::R0, F::Flicker, K::Topology),
    Row(56, code::PInst, R::R0, F::Flicker, K::Topology),
    Row(198, code::Pst, R::R0, F::Flicker, K::Topology),
    Row(19, code::PActiva, R::R3, F::Channel),
    Row(20, code::PAparente, R::R3, F::Channel),
    Row(25, code::FactorPotencia, R::R3, F::Channel),
    Row(26, code::WFundClassic, R::R3, F::Channel),
    Row(28, code::VARFund, R::R3, F::Channel),
    Row(32, code::DFactorPotencia, R::R3, F::Channel),
    Row(108, code::VAFundClassic, R::R3, F::Channel),
    Row(109, code::DPF_Classic, R::R3, F::Channel),
    Row(110, code::VAPos, R::R3, F::Channel),
    Row(111, code::WFund, R::R3, F::Channel),
    Row(112, code::PReactiva, R::R3, F::Channel),
    Row(187, code::WFundIEEE, R::R3, F::Channel),
    Row(189, code::VAFundIEEE, R::R3, F::Channel),
    Row(190, code::VARFundIEEE, R::R3, F::Channel),
    Row(192, code::DPF_IEEE, R::R3, F::Channel),
    Row(194, code::HarmDist_IEEE, R::R3, F::Channel),
    Row(113, code::PF_Pos, R::R3x, F::Channel),
    Row(114, code::HarmDistortion, R::R3x, F::Channel),
    Row(33, code::CosenoPhi, R::R3, F::Channel),
    Row(159, code::CosPhi_Classic, R::R3, F::Channel),
    Row(193, code::CosPhi_IEEE, R::R3, F::Channel),
    Row(22, code::EActiva, R::R4, F::Energy),
    Row(23, code::EAparente, R::R4, F::Energy),
    Row(31, code::EReactiva, R::R4, F::Energy),
    Row(57, code::EForward, R::R4, F::Channel),
    Row(58, code::EReverse, R::R4, F::Channel),
    Row(106, code::VAFullClassic, R::R4, F::Channel),
    Row(107, code::PF_Classic, R::R4, F::Channel),
    Row(188, code::VAFullIEEE, R::R4, F::Channel),
    Row(191, code::PF_IEEE, R::R4, F::Channel),
    Row(117, code::EfficiencyFactor, R::R5Total, F::Channel),
    Row(147, code::HarmPollution, R::R5Total, F::Channel),
    Row(196, code::EffFactor_IEEE, R::R5, F::Channel),
    Row(178, code::EfficiencyFactor, R::R1, F::Channel, K::Inverter),
    Row(70, code::THDW_GF, R::R0, F::Channel),
    Row(71, code::THDW_GR, R::R0, F::Channel),
    Row(89, code::KFactorW, R::R0, F::Channel),
    Row(87, code::KFactorA, R::R0, F::Current),
    Row(88, code::KFactorA, R::R0, F::Current),
    Row(90, code::Mains1, R::R0, F::Channel, K::Topology),
    Row(91, code::Mains2, R::R0, F::Channel, K::Topology),
    Row(92, code::Mains1V3s, R::R0, F::Channel, K::Topology),
    Row(93, code::Mains2V3s, R::R0, F::Channel, K::Topology),
    Row(157, code::Underdeviation, R::R0, F::Channel),
    Row(158, code::Overdeviation, R::R0, F::Channel),
    Row(219, code::VoltsDC, R::R0, F::Channel),
    Row(220, code::AmpsDC, R::R0, F::Channel),
    Row(212, code::NemaHVF, R::R0, F::Channel, K::Default),
    Row(179, code::VoltTol, R::R0, F::Channel),
    Row(181, code::VoltMod, R::R0, F::Channel),
    Row(183, code::FrecTol, R::R0, F::Single, K::Default),
    Row(184, code::FrecTolPerc, R::R0, F::Single, K::Default),
    Row(185, code::FrecMod, R::R0, F::Single, K::Default),
    Row(186, code::FrecModPerc, R::R0, F::Single, K::Default),
    Row(180, code::VoltImbal, R::R6, F::Single, K::Default),
    Row(182, code::AmpImbal, R::R6, F::Single, K::Default),
    Row(172, code::Vin, R::R1, F::Channel, K::DeviceTopology, C::Zero),
    Row(173, code::Ain, R::R1, F::Current, K::DeviceTopology, C::Zero),
    Row(175, code::Vout, R::R0, F::Channel, K::Default),
    Row(176, code::Aout, R::R0, F::Channel, K::Default),
    Row(174, code::Win, R::R7, F::Channel),
    Row(177, code::Wout, R::R7, F::Channel),
    Row(116, code::UnbalancePower, R::R1, F::Single, K::Default, C::Three),
    Row(195, code::UnbPower_IEEE, R::R1, F::Single, K::Default, C::Three),
    {123, 123, code::LossActive, code::LossLoadActive, R::R1, F::Channel, C::Three, K::DeviceTopology, -1, 0, 0, false},
    {124, 124, code::LossReactive, code::LossLoadReactive, R::R1, F::Channel, C::Three, K::DeviceTopology, -1, 0, 0,
     false},
    {125, 125, code::LossUnbalance, code::LossLoadUnbalance, R::R1, F::Channel, C::Three, K::DeviceTopology, -1, 0, 0,
     false},
    {126, 126, code::LossHarmonic, code::LossLoadHarmonic, R::R1, F::Channel, C::Three, K::DeviceTopology, -1, 0, 0,
     false},
    {127, 127, code::LossNeutral, code::LossLoadNeutral, R::R1, F::Channel, C::Three, K::DeviceTopology, -1, 0, 0,
     false},
    {128, 128, code::LossTotal, code::LossLoadTotal, R::R1, F::Channel, C::Three, K::DeviceTopology, -1, 0, 0, false},
    Row(206, code::LossTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(203, code::LossSourceUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(204, code::LossSourceHarmonic, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(205, code::LossSourceTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(129, code::EnergyLossActive, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(130, code::EnergyLossReactive, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(131, code::EnergyLossUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(132, code::EnergyLossHarmonic, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(133, code::EnergyLossNeutral, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(134, code::EnergyLossWhTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(135, code::CurrencyCostActive, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(136, code::CurrencyCostReactive, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(137, code::CurrencyCostUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(138, code::CurrencyCostHarmonic, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(139, code::CurrencyCostNeutral, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(140, code::CurrencyCostTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(141, code::ActualCostActive, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(142, code::ActualCostReactive, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(143, code::ActualCostUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(144, code::ActualCostHarmonic, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(145, code::ActualCostNeutral, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(146, code::ActualCostTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(148, code::ActLoadUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(149, code::ReactLoadUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(150, code::TotalLoadUnbalance, R::R1, F::Channel, K::DeviceTopology, C::BlockPlusThree),
    Row(151, code::ActLoadUnbalancePhase, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(152, code::ReactLoadUnbalancePhase, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(153, code::TotalLoadUnbalancePhase, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(160, code::CapacLoadUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(161, code::InducLoadUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(162, code::CapacLoadUnbalancePhase, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(163, code::InducLoadUnbalancePhase, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(164, code::EnergyLossLoadEffective, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(165, code::EnergyLossLoadReactive, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(166, code::EnergyLossLoadUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(167, code::EnergyLossLoadDistortion, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(168, code::EnergyLossLoadNeutral, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(169, code::EnergyLossLoadTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(199, code::EnergyLossSourceUnbalance, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(200, code::EnergyLossSourceDistortion, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(201, code::EnergyLossSourceTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(202, code::EnergyLossTotal, R::R1, F::Channel, K::DeviceTopology, C::Three),
    Row(99, code::SequenceVzero, R::R1, F::Scaled, K::Default),
    Row(100, code::SequenceVpos, R::R1, F::Scaled, K::Default),
    Row(101, code::SequenceVneg, R::R1, F::Scaled, K::Default),
    Row(102, code::SequenceAzero, R::R1, F::Scaled, K::Default),
    Row(103, code::SequenceApos, R::R1, F::Scaled, K::Default),
    Row(104, code::SequenceAneg, R::R1, F::Scaled, K::Default),
    Row(207, code::MotorPowerW, R::R1, F::Scaled, K::Default),
    Row(208, code::MotorTorqueNM, R::R1, F::Scaled, K::Default),
    Row(209, code::MotorSpeed, R::R1, F::Scaled, K::Default),
    Row(210, code::MotorEfficiency, R::R1, F::Scaled, K::Default),
    Row(211, code::NemaLVU, R::R1, F::Scaled, K::Default),
    Row(213, code::NemaUDF, R::R1, F::Scaled, K::Default),
    Row(214, code::NemaHDF, R::R1, F::Scaled, K::Default),
    Row(215, code::NemaTDF, R::R1, F::Scaled, K::Default),
    Row(216, code::MotorRelDerated, R::R1, F::Scaled, K::Default),
    Row(217, code::MotorPowerHP, R::R1, F::Scaled, K::Default),
    Row(218, code::MotorTorqueLBFT, R::R1, F::Scaled, K::Default),
    Harmonic(300, code::VHarm, kGroupHarmonicFirst + 0, F::Harmonic),
    Harmonic(351, code::AHarm, kGroupHarmonicFirst + 1, F::Harmonic),
    Harmonic(402, code::WHarm, kGroupHarmonicFirst + 2, F::Harmonic),
    Harmonic(453, code::VHarm, kGroupHarmonicFirst + 3, F::Harmonic),
    Harmonic(504, code::AHarm, kGroupHarmonicFirst + 4, F::Harmonic),
    Harmonic(555, code::WHarm, kGroupHarmonicFirst + 5, F::Harmonic),
    Harmonic(606, code::EspectroF, kGroupHarmonicFirst + 6, F::Spectrum),
    Harmonic(657, code::EspectroF, kGroupHarmonicFirst + 7, F::Spectrum),
    Harmonic(708, code::EspectroFW, kGroupHarmonicFirst + 8, F::Spectrum),
    Harmonic(759, code::InterVHarm, kGroupHarmonicFirst + 9, F::Harmonic),
    Harmonic(810, code::InterAHarm, kGroupHarmonicFirst + 10, F::Harmonic),
    Harmonic(861, code::InterWHarm, kGroupHarmonicFirst + 11, F::Harmonic),
};

constexpr int32_t kLastId = 911;

const std::array<const TrendDispatch*, kLastId + 1>& Index() {
  static const auto index = [] {
    std::array<const TrendDispatch*, kLastId + 1> a{};
    for (const TrendDispatch& r : kRows)
      for (int32_t id = r.firstId; id <= r.lastId; ++id) a[static_cast<size_t>(id)] = &r;
    return a;
  }();
  return index;
}

}  // namespace

const TrendDispatch* TrendDispatchOf(int32_t parameterId) {
  if (parameterId < 0 || parameterId > kLastId) return nullptr;
  return Index()[static_cast<size_t>(parameterId)];
}

uint8_t TrendClassOf(const TrendDispatch& row, int32_t parameterId, bool delta, int32_t firmwareNumber) {
  if (parameterId == 1 || parameterId == 105) return delta ? row.altTypeCode : row.typeCode;
  if (parameterId >= 123 && parameterId <= 128)
    return firmwareNumber >= kLossCaptionFirmware ? row.altTypeCode : row.typeCode;
  return row.typeCode;
}

}  // namespace ks::download
