// The 126 classes of the Medida family below Medida itself. They share its
// layout and differ in their type code, the channel rule of their constructor
// and their unit texts. No virtual functions: a getter a class does not define
// is its nearest base class's.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/layout_check.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"

namespace ks {

// A (type, topology) constructor that runs the parent's and stamps the code.
#define KS_TP_CTOR(Name, ParentT) \
  Name(char deviceType, int32_t topology) : ParentT(deviceType, topology) { type = kTypeCode; }

// The four-argument constructor of the Medida rule.
#define KS_TPVC_CTOR(Name, ParentT)                                              \
  Name(char deviceType, int32_t topology, bool hasVoltage, bool hasCurrent)      \
      : ParentT(deviceType, topology, hasVoltage, hasCurrent) {                  \
    type = kTypeCode;                                                            \
  }

#define KS_UNIT(text) \
  std::string GetUnit() const { return NarrowText(text); }
#define KS_CHANNEL_UNIT(text)                                                         \
  std::string GetUnitForChannel(int channel, char deviceType) const {                 \
    return AppendStatusFlags(NarrowText(text), StatusOfChannel(channel), deviceType); \
  }

// A leaf of the (type, topology) kind that only stamps its code.
#define KS_TP_LEAF(Name, ParentT, Code, ...) \
  class Name : public ParentT {              \
    KS_RECORD_HEAD(Name, ParentT, Code)      \
    KS_TP_CTOR(Name, ParentT)                \
    __VA_ARGS__                              \
  };

// A leaf of the four-argument kind.
#define KS_TPVC_LEAF(Name, ParentT, Code, ...) \
  class Name : public ParentT {                \
    KS_RECORD_HEAD(Name, ParentT, Code)        \
    KS_TPVC_CTOR(Name, ParentT)                \
    __VA_ARGS__                                \
  };

// ---- four-argument classes: the full Medida rule -------------------------
KS_TPVC_LEAF(MedidaHalfCycle, Medida, 71)
KS_TPVC_LEAF(MedidaPeak, Medida, 81)
KS_TPVC_LEAF(MedidaDC, Medida, 109)
KS_TPVC_LEAF(MedidaFund, Medida, 100)
KS_TPVC_LEAF(MedidaCrestFactor, Medida, 74)
KS_TPVC_LEAF(Waveform, Medida, 55)
KS_TPVC_LEAF(MedidaPhi, Medida, 3)

class THD : public Medida {
  KS_RECORD_HEAD(THD, Medida, 72)
  THD() { type = kTypeCode; }
  KS_TPVC_CTOR(THD, Medida)
  KS_UNIT("%")
  KS_CHANNEL_UNIT("%")
};

// ---- voltage ---------------------------------------------------------------
class RMSVoltPhN : public Medida {
  KS_RECORD_HEAD(RMSVoltPhN, Medida, 0)
  RMSVoltPhN() { type = kTypeCode; }
  // Mask 0, reserved flag 0; type '5' and 0..9: the phase-to-neutral rule.
  RMSVoltPhN(char deviceType, int32_t topology);
  KS_CHANNEL_UNIT("V")
};

class RMSVoltPhPh : public RMSVoltPhN {
  KS_RECORD_HEAD(RMSVoltPhPh, RMSVoltPhN, 1)
  // Mask 0 again; type '5' and 0..9: the phase-to-phase rule (topology 2: none).
  RMSVoltPhPh(char deviceType, int32_t topology);
};

class Overdeviation : public RMSVoltPhN {
  KS_RECORD_HEAD(Overdeviation, RMSVoltPhN, 4)
  // Type '5' and 0..9: the three-value rule.
  Overdeviation(char deviceType, int32_t topology);
  KS_UNIT(" %")
  KS_CHANNEL_UNIT(" %")
};
KS_TP_LEAF(Underdeviation, Overdeviation, 5)
KS_TP_LEAF(VoltsDC, RMSVoltPhN, 183)

class THD_GF : public RMSVoltPhN {
  KS_RECORD_HEAD(THD_GF, RMSVoltPhN, 113)
  // RMSVoltPhN (type, topology), then for type '5' and 0..9 the Medida mask.
  THD_GF(char deviceType, int32_t topology, bool hasVoltage, bool hasCurrent);
  KS_CHANNEL_UNIT(" %")
};
KS_TPVC_LEAF(THD_GR, THD_GF, 114)
KS_TPVC_LEAF(THD_SF, THD_GF, 115)
KS_TPVC_LEAF(THD_SR, THD_GF, 123)
KS_TPVC_LEAF(TDD, THD_GF, 150)

class THDW_GF : public THD_GF {
  KS_RECORD_HEAD(THDW_GF, THD_GF, 124)
  // THD_GF (type, topology, true, true), then type '5' and 0..9: three-value rule.
  THDW_GF(char deviceType, int32_t topology);
};
KS_TP_LEAF(THDW_GR, THDW_GF, 125)

// The input and output voltages and currents of the inverter-efficiency mode:
// the (type, topology) constructors ignore both and do what the default does.
#define KS_INOUT_LEAF(Name, ParentT, Code, Mask)                             \
  class Name : public ParentT {                                              \
    KS_RECORD_HEAD(Name, ParentT, Code)                                      \
    Name() {                                                                 \
      type = kTypeCode;                                                      \
      mask = Mask;                                                           \
    }                                                                        \
    Name(char /*deviceType*/, int32_t /*topology*/) : Name() {}              \
  };
KS_INOUT_LEAF(Vin, RMSVoltPhN, 144, 0x00)
KS_INOUT_LEAF(Vout, RMSVoltPhN, 145, 0x07)

class DVV : public RMSVoltPhN {
  KS_RECORD_HEAD(DVV, RMSVoltPhN, 151)
  DVV() {
    type = kTypeCode;
    channelCount = 4;
    mask = 0x01;
  }
  KS_UNIT("%")
};

class VoltTol : public Medida {
  KS_RECORD_HEAD(VoltTol, Medida, 127)
  // Mask 0, reserved flag 0; type '5' and 0..9: mask 0x0F, count 4.
  VoltTol(char deviceType, int32_t topology);
};
KS_TP_LEAF(VoltMod, VoltTol, 129)

// ---- current ---------------------------------------------------------------
class RMSCurrent : public Medida {
  KS_RECORD_HEAD(RMSCurrent, Medida, 2)
  RMSCurrent() { type = kTypeCode; }
  // Mask 0, reserved flag 0; type '5' and 0..9: the current set.
  RMSCurrent(char deviceType, int32_t topology);
  KS_UNIT("A")
  KS_CHANNEL_UNIT("A")
};
KS_INOUT_LEAF(Ain, RMSCurrent, 146, 0x00)
KS_INOUT_LEAF(Aout, RMSCurrent, 147, 0x70)

// DC current: current channel k (4..7) is kept under mask bit k - 4.
class AmpsDC : public RMSCurrent {
  KS_RECORD_HEAD(AmpsDC, RMSCurrent, 184)
  // RMSCurrent (type, topology); for 0..9 whatever the type the mask becomes
  // the voltage set of the topology, the count kept.
  AmpsDC(char deviceType, int32_t topology);
  // The mask bit under which a current channel (4..7) is kept.
  static constexpr int BitOfCurrentChannel(int channel) { return channel - 4; }
};

class KFactorA : public Medida {
  KS_RECORD_HEAD(KFactorA, Medida, 52)
  // Type '5' and 0..9: the current, K factor rule.
  KFactorA(char deviceType, int32_t topology);
  KS_CHANNEL_UNIT("")
};

class KFactorW : public Medida {
  KS_RECORD_HEAD(KFactorW, Medida, 54)
  // Type '5' and 0..9: the three-value rule.
  KFactorW(char deviceType, int32_t topology);
  KS_CHANNEL_UNIT("")
};

// ---- mains signalling ------------------------------------------------------
class Mains1V3s : public Medida {
  KS_RECORD_HEAD(Mains1V3s, Medida, 79)
  // 0..9: the voltage set, the used values zeroed.
  explicit Mains1V3s(int32_t topology);
  KS_UNIT(" V")
  KS_CHANNEL_UNIT(" V")
};

#define KS_TOPOLOGY_LEAF(Name, ParentT, Code, ...)                          \
  class Name : public ParentT {                                             \
    KS_RECORD_HEAD(Name, ParentT, Code)                                     \
    explicit Name(int32_t topology) : ParentT(topology) { type = kTypeCode; } \
    __VA_ARGS__                                                             \
  };
KS_TOPOLOGY_LEAF(Mains1, Mains1V3s, 78, KS_UNIT("%") KS_CHANNEL_UNIT("%"))
KS_TOPOLOGY_LEAF(Mains2, Mains1, 110)
KS_TOPOLOGY_LEAF(Mains2V3s, Mains1V3s, 111)

// ---- power -----------------------------------------------------------------
class PActiva : public Medida {
  KS_RECORD_HEAD(PActiva, Medida, 87)
  PActiva() { type = kTypeCode; }
  // The entry of parameter id 19 when it lists two channels or more, else for
  // 0..9 the power rule.
  PActiva(char deviceType, int32_t topology);
  KS_UNIT("W")
  KS_CHANNEL_UNIT("W")
};

KS_TP_LEAF(PAparente, PActiva, 67, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(FactorPotencia, PActiva, 49)
KS_TP_LEAF(EActiva, PActiva, 119, KS_UNIT("Wh") KS_CHANNEL_UNIT("Wh"))
KS_TP_LEAF(EReactiva, PActiva, 118, KS_UNIT("VARh") KS_CHANNEL_UNIT("VARh"))
KS_TP_LEAF(EAparente, PActiva, 56, KS_UNIT("VAh") KS_CHANNEL_UNIT("VAh"))
KS_TP_LEAF(DPotencia, PActiva, 101, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(VAFullClassic, PActiva, 96, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(VAFullIEEE, PActiva, 135, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(PF_Classic, PActiva, 15)
KS_TP_LEAF(PF_IEEE, PActiva, 138)
KS_TP_LEAF(EForward, PActiva, 30, KS_CHANNEL_UNIT(" Wh"))
KS_TP_LEAF(EReverse, PActiva, 31, KS_CHANNEL_UNIT(" Wh"))
KS_TP_LEAF(THDW, PActiva, 104, KS_UNIT("%") KS_CHANNEL_UNIT("%"))
KS_INOUT_LEAF(Win, PActiva, 148, 0x08)
KS_INOUT_LEAF(Wout, PActiva, 149, 0x08)

// PActiva's result, replaced by the entry of the class's own parameter id when
// that entry lists two channels or more.
#define KS_POWER_ENTRY_LEAF(Name, Code, Parameter, ...)                          \
  class Name : public PActiva {                                                  \
    KS_RECORD_HEAD(Name, PActiva, Code)                                          \
    static constexpr uint32_t kParameterId = Parameter;                          \
    Name(char deviceType, int32_t topology) : PActiva(deviceType, topology) {    \
      type = kTypeCode;                                                          \
      TakeChannelInfo(deviceType, topology, kParameterId, 2);                    \
    }                                                                            \
    __VA_ARGS__                                                                  \
  };
KS_POWER_ENTRY_LEAF(PReactiva, 86, 112, KS_UNIT("var") KS_CHANNEL_UNIT("var"))
KS_POWER_ENTRY_LEAF(DFactorPotencia, 50, 32)
KS_POWER_ENTRY_LEAF(PF_Pos, 126, 113)
KS_POWER_ENTRY_LEAF(WFund, 7, 111)
KS_POWER_ENTRY_LEAF(WFundClassic, 8, 26)
KS_POWER_ENTRY_LEAF(WFundIEEE, 9, 187)
KS_POWER_ENTRY_LEAF(VAPos, 10, 110, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_POWER_ENTRY_LEAF(VAFundClassic, 11, 108, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_POWER_ENTRY_LEAF(VAFundIEEE, 136, 189, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_POWER_ENTRY_LEAF(VARFund, 14, 28, KS_UNIT("var") KS_CHANNEL_UNIT("var"))
KS_POWER_ENTRY_LEAF(VARFundIEEE, 137, 190, KS_UNIT("var") KS_CHANNEL_UNIT("var"))
KS_POWER_ENTRY_LEAF(DPF_Classic, 16, 109)
KS_POWER_ENTRY_LEAF(DPF_IEEE, 139, 192)
KS_POWER_ENTRY_LEAF(CosPhi_Classic, 17, 159)
KS_POWER_ENTRY_LEAF(CosPhi_IEEE, 140, 193)

class HarmDistortion : public PActiva {
  KS_RECORD_HEAD(HarmDistortion, PActiva, 12)
  static constexpr uint32_t kParameterId = 114;
  // PActiva's result, replaced by the entry of id 114 when it lists one channel or more.
  HarmDistortion(char deviceType, int32_t topology);
  KS_UNIT("VA")
  KS_CHANNEL_UNIT("VA")
};

class HarmDist_IEEE : public HarmDistortion {
  KS_RECORD_HEAD(HarmDist_IEEE, HarmDistortion, 141)
  static constexpr uint32_t kParameterId = 194;
  HarmDist_IEEE(char deviceType, int32_t topology);
};

class CosenoPhi : public Medida {
  KS_RECORD_HEAD(CosenoPhi, Medida, 51)
  static constexpr uint32_t kParameterId = 33;
  // For 0..9 the power-factor rule; the entry of id 33 when it lists two
  // channels or more.
  CosenoPhi(char deviceType, int32_t topology);
};

class EfficiencyFactor : public Medida {
  KS_RECORD_HEAD(EfficiencyFactor, Medida, 18)
  static constexpr uint32_t kParameterId = 117;
  // Type '5' and -1..9: the efficiency rule; the entry of id 117 when it lists
  // one channel or more.
  EfficiencyFactor(char deviceType, int32_t topology);
  std::string GetUnit() const { return ""; }
  // No status marks for this class.
  std::string GetUnitForChannel(int /*channel*/, char /*deviceType*/) const { return ""; }
};

class EffFactor_IEEE : public EfficiencyFactor {
  KS_RECORD_HEAD(EffFactor_IEEE, EfficiencyFactor, 143)
  static constexpr uint32_t kParameterId = 196;
  EffFactor_IEEE(char deviceType, int32_t topology);
};

class HarmPollution : public EfficiencyFactor {
  KS_RECORD_HEAD(HarmPollution, EfficiencyFactor, 19)
  static constexpr uint32_t kParameterId = 147;
  // The entry of id 147; at topology 0 a missing one counts as {1, 0x08}.
  HarmPollution(char deviceType, int32_t topology);
};

// ---- load unbalance, losses and costs: always the total alone --------------
class ActLoadUnbalance : public RMSVoltPhN {
  KS_RECORD_HEAD(ActLoadUnbalance, RMSVoltPhN, 20)
  // Whatever the type and topology: mask 0x08, count 1.
  ActLoadUnbalance(char deviceType, int32_t topology);
  KS_UNIT(" W")
  KS_CHANNEL_UNIT(" W")
};

KS_TP_LEAF(ActLoadUnbalancePhase, ActLoadUnbalance, 21, KS_UNIT(" \xBA") KS_CHANNEL_UNIT(" \xBA"))
KS_TP_LEAF(ReactLoadUnbalance, ActLoadUnbalance, 22, KS_UNIT(" var") KS_CHANNEL_UNIT(" var"))
KS_TP_LEAF(ReactLoadUnbalancePhase, ActLoadUnbalance, 23, KS_UNIT(" \xBA") KS_CHANNEL_UNIT(" \xBA"))
KS_TP_LEAF(InducLoadUnbalance, ReactLoadUnbalance, 24)
KS_TP_LEAF(InducLoadUnbalancePhase, ReactLoadUnbalancePhase, 25)
KS_TP_LEAF(CapacLoadUnbalance, ReactLoadUnbalance, 26)
KS_TP_LEAF(CapacLoadUnbalancePhase, ReactLoadUnbalancePhase, 27)
KS_TP_LEAF(TotalLoadUnbalance, ActLoadUnbalance, 28, KS_UNIT(" VA") KS_CHANNEL_UNIT(" VA"))
KS_TP_LEAF(TotalLoadUnbalancePhase, ReactLoadUnbalancePhase, 29)

KS_TP_LEAF(LossActive, ActLoadUnbalance, 32)
KS_TP_LEAF(LossReactive, ActLoadUnbalance, 33)
KS_TP_LEAF(LossUnbalance, ActLoadUnbalance, 34)
KS_TP_LEAF(LossHarmonic, ActLoadUnbalance, 35)
KS_TP_LEAF(LossNeutral, ActLoadUnbalance, 36)
KS_TP_LEAF(LossTotal, ActLoadUnbalance, 37)
KS_TP_LEAF(ActualCostActive, ActLoadUnbalance, 38)
KS_TP_LEAF(ActualCostReactive, ActLoadUnbalance, 39)
KS_TP_LEAF(ActualCostUnbalance, ActLoadUnbalance, 40)
KS_TP_LEAF(ActualCostHarmonic, ActLoadUnbalance, 41)
KS_TP_LEAF(ActualCostNeutral, ActLoadUnbalance, 42)
KS_TP_LEAF(ActualCostTotal, ActLoadUnbalance, 43)
KS_TP_LEAF(CurrencyCostActive, ActLoadUnbalance, 60)
KS_TP_LEAF(CurrencyCostReactive, ActLoadUnbalance, 61)
KS_TP_LEAF(CurrencyCostUnbalance, ActLoadUnbalance, 62)
KS_TP_LEAF(CurrencyCostHarmonic, ActLoadUnbalance, 63)
KS_TP_LEAF(CurrencyCostNeutral, ActLoadUnbalance, 64)
KS_TP_LEAF(CurrencyCostTotal, ActLoadUnbalance, 91)
KS_TP_LEAF(LossLoadActive, ActLoadUnbalance, 152)
KS_TP_LEAF(LossLoadReactive, ActLoadUnbalance, 153)
KS_TP_LEAF(LossLoadUnbalance, ActLoadUnbalance, 154)
KS_TP_LEAF(LossLoadHarmonic, ActLoadUnbalance, 155)
KS_TP_LEAF(LossLoadNeutral, ActLoadUnbalance, 156)
KS_TP_LEAF(LossLoadTotal, ActLoadUnbalance, 157)
KS_TP_LEAF(LossSourceUnbalance, ActLoadUnbalance, 158)
KS_TP_LEAF(LossSourceHarmonic, ActLoadUnbalance, 159)
KS_TP_LEAF(LossSourceTotal, ActLoadUnbalance, 160)

// Energy losses: the unit of a channel is " Wh" (GetUnit stays " W").
#define KS_ENERGY_LOSS_LEAF(Name, Code) KS_TP_LEAF(Name, ActLoadUnbalance, Code, KS_CHANNEL_UNIT(" Wh"))
KS_ENERGY_LOSS_LEAF(EnergyLossActive, 44)
KS_ENERGY_LOSS_LEAF(EnergyLossReactive, 45)
KS_ENERGY_LOSS_LEAF(EnergyLossUnbalance, 46)
KS_ENERGY_LOSS_LEAF(EnergyLossHarmonic, 47)
KS_ENERGY_LOSS_LEAF(EnergyLossNeutral, 58)
KS_ENERGY_LOSS_LEAF(EnergyLossWhTotal, 59)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadEffective, 161)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadReactive, 162)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadUnbalance, 163)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadDistortion, 164)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadNeutral, 165)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadTotal, 166)
KS_ENERGY_LOSS_LEAF(EnergyLossSourceUnbalance, 167)
KS_ENERGY_LOSS_LEAF(EnergyLossSourceDistortion, 168)
KS_ENERGY_LOSS_LEAF(EnergyLossSourceTotal, 169)
KS_ENERGY_LOSS_LEAF(EnergyLossTotal, 170)

// ---- motor analyser ----------------------------------------------------------
class NemaHVF : public Medida {
  KS_RECORD_HEAD(NemaHVF, Medida, 176)
  // Mask 7, count 3, reserved flag 0, array counts 3.
  NemaHVF();
  KS_CHANNEL_UNIT("")
};

#undef KS_ENERGY_LOSS_LEAF
#undef KS_POWER_ENTRY_LEAF
#undef KS_TOPOLOGY_LEAF
#undef KS_INOUT_LEAF
#undef KS_TPVC_LEAF
#undef KS_TP_LEAF
#undef KS_CHANNEL_UNIT
#undef KS_UNIT
#undef KS_TPVC_CTOR
#undef KS_TP_CTOR

}  // namespace ks
