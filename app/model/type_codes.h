// The type codes of the record classes: every code 0..184 names exactly one
// class. Behaviour by record kind is a switch on the code; this table gives the
// class name, its base class, its family (the direct subclass of Base whose
// layout it shares) and the size of its record image.
//
// Shared with the database library, which keeps one typed vector per family.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ks {

// The fourteen families (direct subclasses of Base), and Base itself.
enum class Family : uint8_t {
  Base,
  Medida,
  UnbalanceVn,
  Pst,
  Espectro,
  VHarm,
  Dip,
  Interrupcion,
  VRT,
  Transitorio,
  PerfilRMS,
  MapaDeBits,
  InrushCurrent,
  EventoVessor,
  Info,
  None,  // not a type code (185..255)
};

inline constexpr int kTypeCodeCount = 185;
inline constexpr uint8_t kLastTypeCode = 184;

// Bytes of the record image of each family. PerfilRMS and MapaDeBits own heap
// data and never leave the program's memory: their figures are the sizes of the
// 32-bit lineage's images (kept for size estimates), not their sizeof here.
constexpr uint32_t FamilySize(Family f) {
  switch (f) {
    case Family::Base: return 16;
    case Family::Medida: return 184;
    case Family::UnbalanceVn: return 32;
    case Family::Pst: return 104;
    case Family::Espectro: return 1712;
    case Family::VHarm: return 4976;
    case Family::Dip: return 48;
    case Family::Interrupcion: return 32;
    case Family::VRT: return 32;
    case Family::Transitorio: return 41056;
    case Family::PerfilRMS: return 848;
    case Family::MapaDeBits: return 24;
    case Family::InrushCurrent: return 2024;
    case Family::EventoVessor: return 364928;
    case Family::Info: return 64;
    case Family::None: return 0;
  }
  return 0;
}

constexpr std::string_view FamilyName(Family f) {
  switch (f) {
    case Family::Base: return "Base";
    case Family::Medida: return "Medida";
    case Family::UnbalanceVn: return "UnbalanceVn";
    case Family::Pst: return "Pst";
    case Family::Espectro: return "Espectro";
    case Family::VHarm: return "VHarm";
    case Family::Dip: return "Dip";
    case Family::Interrupcion: return "Interrupcion";
    case Family::VRT: return "VRT";
    case Family::Transitorio: return "Transitorio";
    case Family::PerfilRMS: return "PerfilRMS";
    case Family::MapaDeBits: return "MapaDeBits";
    case Family::InrushCurrent: return "InrushCurrent";
    case Family::EventoVessor: return "EventoVessor";
    case Family::Info: return "Info";
    case Family::None: return "";
  }
  return "";
}

struct TypeCodeInfo {
  uint8_t code;
  std::string_view className;
  std::string_view baseClass;  // empty for Base
  Family family;
};

inline constexpr std::array<TypeCodeInfo, kTypeCodeCount> kTypeCodes{{
    {0, "RMSVoltPhN", "Medida", Family::Medida},
    {1, "RMSVoltPhPh", "RMSVoltPhN", Family::Medida},
    {2, "RMSCurrent", "Medida", Family::Medida},
    {3, "MedidaPhi", "Medida", Family::Medida},
    {4, "Overdeviation", "RMSVoltPhN", Family::Medida},
    {5, "Underdeviation", "Overdeviation", Family::Medida},
    {6, "Frecuencia10s", "FrecTol", Family::UnbalanceVn},
    {7, "WFund", "PActiva", Family::Medida},
    {8, "WFundClassic", "PActiva", Family::Medida},
    {9, "WFundIEEE", "PActiva", Family::Medida},
    {10, "VAPos", "PActiva", Family::Medida},
    {11, "VAFundClassic", "PActiva", Family::Medida},
    {12, "HarmDistortion", "PActiva", Family::Medida},
    {13, "UnbalancePower", "UnbalanceVn", Family::UnbalanceVn},
    {14, "VARFund", "PActiva", Family::Medida},
    {15, "PF_Classic", "PActiva", Family::Medida},
    {16, "DPF_Classic", "PActiva", Family::Medida},
    {17, "CosPhi_Classic", "PActiva", Family::Medida},
    {18, "EfficiencyFactor", "Medida", Family::Medida},
    {19, "HarmPollution", "EfficiencyFactor", Family::Medida},
    {20, "ActLoadUnbalance", "RMSVoltPhN", Family::Medida},
    {21, "ActLoadUnbalancePhase", "ActLoadUnbalance", Family::Medida},
    {22, "ReactLoadUnbalance", "ActLoadUnbalance", Family::Medida},
    {23, "ReactLoadUnbalancePhase", "ActLoadUnbalance", Family::Medida},
    {24, "InducLoadUnbalance", "ReactLoadUnbalance", Family::Medida},
    {25, "InducLoadUnbalancePhase", "ReactLoadUnbalancePhase", Family::Medida},
    {26, "CapacLoadUnbalance", "ReactLoadUnbalance", Family::Medida},
    {27, "CapacLoadUnbalancePhase", "ReactLoadUnbalancePhase", Family::Medida},
    {28, "TotalLoadUnbalance", "ActLoadUnbalance", Family::Medida},
    {29, "TotalLoadUnbalancePhase", "ReactLoadUnbalancePhase", Family::Medida},
    {30, "EForward", "PActiva", Family::Medida},
    {31, "EReverse", "PActiva", Family::Medida},
    {32, "LossActive", "ActLoadUnbalance", Family::Medida},
    {33, "LossReactive", "ActLoadUnbalance", Family::Medida},
    {34, "LossUnbalance", "ActLoadUnbalance", Family::Medida},
    {35, "LossHarmonic", "ActLoadUnbalance", Family::Medida},
    {36, "LossNeutral", "ActLoadUnbalance", Family::Medida},
    {37, "LossTotal", "ActLoadUnbalance", Family::Medida},
    {38, "ActualCostActive", "ActLoadUnbalance", Family::Medida},
    {39, "ActualCostReactive", "ActLoadUnbalance", Family::Medida},
    {40, "ActualCostUnbalance", "ActLoadUnbalance", Family::Medida},
    {41, "ActualCostHarmonic", "ActLoadUnbalance", Family::Medida},
    {42, "ActualCostNeutral", "ActLoadUnbalance", Family::Medida},
    {43, "ActualCostTotal", "ActLoadUnbalance", Family::Medida},
    {44, "EnergyLossActive", "ActLoadUnbalance", Family::Medida},
    {45, "EnergyLossReactive", "ActLoadUnbalance", Family::Medida},
    {46, "EnergyLossUnbalance", "ActLoadUnbalance", Family::Medida},
    {47, "EnergyLossHarmonic", "ActLoadUnbalance", Family::Medida},
    {48, "InrushCurrent", "Base", Family::InrushCurrent},
    {49, "FactorPotencia", "PActiva", Family::Medida},
    {50, "DFactorPotencia", "PActiva", Family::Medida},
    {51, "CosenoPhi", "Medida", Family::Medida},
    {52, "KFactorA", "Medida", Family::Medida},
    {53, "PInst", "Pst", Family::Pst},
    {54, "KFactorW", "Medida", Family::Medida},
    {55, "Waveform", "Medida", Family::Medida},
    {56, "EAparente", "PActiva", Family::Medida},
    {57, "SequenceAzero", "UnbalanceVn", Family::UnbalanceVn},
    {58, "EnergyLossNeutral", "ActLoadUnbalance", Family::Medida},
    {59, "EnergyLossWhTotal", "ActLoadUnbalance", Family::Medida},
    {60, "CurrencyCostActive", "ActLoadUnbalance", Family::Medida},
    {61, "CurrencyCostReactive", "ActLoadUnbalance", Family::Medida},
    {62, "CurrencyCostUnbalance", "ActLoadUnbalance", Family::Medida},
    {63, "CurrencyCostHarmonic", "ActLoadUnbalance", Family::Medida},
    {64, "CurrencyCostNeutral", "ActLoadUnbalance", Family::Medida},
    {65, "Espectro", "Base", Family::Espectro},
    {66, "MapaDeBits", "Base", Family::MapaDeBits},
    {67, "PAparente", "PActiva", Family::Medida},
    {68, "Dip", "Base", Family::Dip},
    {69, "Base", "", Family::Base},
    {70, "Frecuencia", "UnbalanceVn", Family::UnbalanceVn},
    {71, "MedidaHalfCycle", "Medida", Family::Medida},
    {72, "THD", "Medida", Family::Medida},
    {73, "Interrupcion", "Base", Family::Interrupcion},
    {74, "MedidaCrestFactor", "Medida", Family::Medida},
    {75, "Pst", "Base", Family::Pst},
    {76, "Plt", "Pst", Family::Pst},
    {77, "Medida", "Base", Family::Medida},
    {78, "Mains1", "Mains1V3s", Family::Medida},
    {79, "Mains1V3s", "Medida", Family::Medida},
    {80, "Swell", "Dip", Family::Dip},
    {81, "MedidaPeak", "Medida", Family::Medida},
    {82, "PerfilRMS", "Base", Family::PerfilRMS},
    {83, "VRT", "Base", Family::VRT},
    {84, "Transitorio", "Base", Family::Transitorio},
    {85, "UnbalanceVn", "Base", Family::UnbalanceVn},
    {86, "PReactiva", "PActiva", Family::Medida},
    {87, "PActiva", "Medida", Family::Medida},
    {88, "SequenceVzero", "UnbalanceVn", Family::UnbalanceVn},
    {89, "SequenceVpos", "SequenceVzero", Family::UnbalanceVn},
    {90, "SequenceVneg", "SequenceVzero", Family::UnbalanceVn},
    {91, "CurrencyCostTotal", "ActLoadUnbalance", Family::Medida},
    {92, "VHarm", "Base", Family::VHarm},
    {93, "AHarm", "VHarm", Family::VHarm},
    {94, "WHarm", "VHarm", Family::VHarm},
    {95, "EventoVessor", "Base", Family::EventoVessor},
    {96, "VAFullClassic", "PActiva", Family::Medida},
    {97, "EspectroW", "Espectro", Family::Espectro},
    {98, "EspectroF", "Espectro", Family::Espectro},
    {99, "EspectroFW", "Espectro", Family::Espectro},
    {100, "MedidaFund", "Medida", Family::Medida},
    {101, "DPotencia", "PActiva", Family::Medida},
    {102, "InterVHarm", "VHarm", Family::VHarm},
    {103, "InterAHarm", "VHarm", Family::VHarm},
    {104, "THDW", "PActiva", Family::Medida},
    {105, "InterEspectro", "Espectro", Family::Espectro},
    {106, "SinMedidas", "Interrupcion", Family::Interrupcion},
    {107, "Pst1min", "Pst", Family::Pst},
    {108, "Info", "Base", Family::Info},
    {109, "MedidaDC", "Medida", Family::Medida},
    {110, "Mains2", "Mains1", Family::Medida},
    {111, "Mains2V3s", "Mains1V3s", Family::Medida},
    {112, "InterWHarm", "VHarm", Family::VHarm},
    {113, "THD_GF", "RMSVoltPhN", Family::Medida},
    {114, "THD_GR", "THD_GF", Family::Medida},
    {115, "THD_SF", "THD_GF", Family::Medida},
    {116, "UnbalanceAz", "UnbalanceVn", Family::UnbalanceVn},
    {117, "UnbalanceVz", "UnbalanceVn", Family::UnbalanceVn},
    {118, "EReactiva", "PActiva", Family::Medida},
    {119, "EActiva", "PActiva", Family::Medida},
    {120, "UnbalanceAn", "UnbalanceVn", Family::UnbalanceVn},
    {121, "SequenceApos", "SequenceAzero", Family::UnbalanceVn},
    {122, "SequenceAneg", "SequenceAzero", Family::UnbalanceVn},
    {123, "THD_SR", "THD_GF", Family::Medida},
    {124, "THDW_GF", "THD_GF", Family::Medida},
    {125, "THDW_GR", "THDW_GF", Family::Medida},
    {126, "PF_Pos", "PActiva", Family::Medida},
    {127, "VoltTol", "Medida", Family::Medida},
    {128, "VoltImbal", "UnbalanceVn", Family::UnbalanceVn},
    {129, "VoltMod", "VoltTol", Family::Medida},
    {130, "AmpImbal", "UnbalanceVn", Family::UnbalanceVn},
    {131, "FrecTol", "UnbalanceVn", Family::UnbalanceVn},
    {132, "FrecTolPerc", "FrecTol", Family::UnbalanceVn},
    {133, "FrecMod", "FrecTol", Family::UnbalanceVn},
    {134, "FrecModPerc", "FrecTol", Family::UnbalanceVn},
    {135, "VAFullIEEE", "PActiva", Family::Medida},
    {136, "VAFundIEEE", "PActiva", Family::Medida},
    {137, "VARFundIEEE", "PActiva", Family::Medida},
    {138, "PF_IEEE", "PActiva", Family::Medida},
    {139, "DPF_IEEE", "PActiva", Family::Medida},
    {140, "CosPhi_IEEE", "PActiva", Family::Medida},
    {141, "HarmDist_IEEE", "HarmDistortion", Family::Medida},
    {142, "UnbPower_IEEE", "UnbalancePower", Family::UnbalanceVn},
    {143, "EffFactor_IEEE", "EfficiencyFactor", Family::Medida},
    {144, "Vin", "RMSVoltPhN", Family::Medida},
    {145, "Vout", "RMSVoltPhN", Family::Medida},
    {146, "Ain", "RMSCurrent", Family::Medida},
    {147, "Aout", "RMSCurrent", Family::Medida},
    {148, "Win", "PActiva", Family::Medida},
    {149, "Wout", "PActiva", Family::Medida},
    {150, "TDD", "THD_GF", Family::Medida},
    {151, "DVV", "RMSVoltPhN", Family::Medida},
    {152, "LossLoadActive", "ActLoadUnbalance", Family::Medida},
    {153, "LossLoadReactive", "ActLoadUnbalance", Family::Medida},
    {154, "LossLoadUnbalance", "ActLoadUnbalance", Family::Medida},
    {155, "LossLoadHarmonic", "ActLoadUnbalance", Family::Medida},
    {156, "LossLoadNeutral", "ActLoadUnbalance", Family::Medida},
    {157, "LossLoadTotal", "ActLoadUnbalance", Family::Medida},
    {158, "LossSourceUnbalance", "ActLoadUnbalance", Family::Medida},
    {159, "LossSourceHarmonic", "ActLoadUnbalance", Family::Medida},
    {160, "LossSourceTotal", "ActLoadUnbalance", Family::Medida},
    {161, "EnergyLossLoadEffective", "ActLoadUnbalance", Family::Medida},
    {162, "EnergyLossLoadReactive", "ActLoadUnbalance", Family::Medida},
    {163, "EnergyLossLoadUnbalance", "ActLoadUnbalance", Family::Medida},
    {164, "EnergyLossLoadDistortion", "ActLoadUnbalance", Family::Medida},
    {165, "EnergyLossLoadNeutral", "ActLoadUnbalance", Family::Medida},
    {166, "EnergyLossLoadTotal", "ActLoadUnbalance", Family::Medida},
    {167, "EnergyLossSourceUnbalance", "ActLoadUnbalance", Family::Medida},
    {168, "EnergyLossSourceDistortion", "ActLoadUnbalance", Family::Medida},
    {169, "EnergyLossSourceTotal", "ActLoadUnbalance", Family::Medida},
    {170, "EnergyLossTotal", "ActLoadUnbalance", Family::Medida},
    {171, "MotorPowerW", "UnbalanceVn", Family::UnbalanceVn},
    {172, "MotorTorqueNM", "MotorPowerW", Family::UnbalanceVn},
    {173, "MotorSpeed", "MotorPowerW", Family::UnbalanceVn},
    {174, "MotorEfficiency", "MotorPowerW", Family::UnbalanceVn},
    {175, "NemaLVU", "MotorPowerW", Family::UnbalanceVn},
    {176, "NemaHVF", "Medida", Family::Medida},
    {177, "NemaUDF", "NemaLVU", Family::UnbalanceVn},
    {178, "NemaHDF", "NemaLVU", Family::UnbalanceVn},
    {179, "NemaTDF", "NemaLVU", Family::UnbalanceVn},
    {180, "MotorRelDerated", "MotorPowerW", Family::UnbalanceVn},
    {181, "MotorPowerHP", "MotorPowerW", Family::UnbalanceVn},
    {182, "MotorTorqueLBFT", "MotorPowerW", Family::UnbalanceVn},
    {183, "VoltsDC", "RMSVoltPhN", Family::Medida},
    {184, "AmpsDC", "RMSCurrent", Family::Medida},
}};

constexpr bool IsTypeCode(int code) { return code >= 0 && code <= kLastTypeCode; }

// The family of a type code; Family::None for 185..255.
constexpr Family FamilyOf(int code) {
  return IsTypeCode(code) ? kTypeCodes[code].family : Family::None;
}

// Bytes of the record image of a type code (its family's); 0 for 185..255.
constexpr uint32_t RecordSize(int code) { return FamilySize(FamilyOf(code)); }

// The class name of a type code; empty for 185..255.
constexpr std::string_view ClassName(int code) {
  return IsTypeCode(code) ? kTypeCodes[code].className : std::string_view{};
}

namespace detail {
constexpr bool TypeCodeTableInOrder() {
  for (int i = 0; i < kTypeCodeCount; ++i)
    if (kTypeCodes[i].code != i) return false;
  return true;
}
}  // namespace detail
static_assert(detail::TypeCodeTableInOrder(), "row i of the type-code table must hold code i");
static_assert(FamilyOf(77) == Family::Medida && RecordSize(95) == 364928 && RecordSize(185) == 0);

}  // namespace ks
