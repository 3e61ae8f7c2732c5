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
#define KS_TPVC_CTOR(Name, ParentT)                                         \
  Name(char deviceType, int32_t topology, bool hasVoltage, bool hasCurrent) \
      : ParentT(deviceType, topology, hasVoltage, hasCurrent) {             \
    type = kTypeCode;                                                       \
  }

#define KS_UNIT(text) \
  std::string GetUnit() const { return NarrowText(text); }
#define KS_CHANNEL_UNIT(text)                                                         \
  std::string GetUnitForChannel(int channel, char deviceType) const {                 \
    return AppendStatusFlags(NarrowText(text), StatusOfChannel(channel), deviceType); \
  }

// A leaf of the (type, topology) kind that only stamps its code.
#define KS_TP_LEAF(Name, ParentT, ...) \
  class Name : public ParentT {        \
    KS_RECORD_HEAD(Name, ParentT)      \
    KS_TP_CTOR(Name, ParentT)          \
    __VA_ARGS__                        \
  };

// A leaf of the four-argument kind.
#define KS_TPVC_LEAF(Name, ParentT, ...) \
  class Name : public ParentT {          \
    KS_RECORD_HEAD(Name, ParentT)        \
    KS_TPVC_CTOR(Name, ParentT)          \
    __VA_ARGS__                          \
  };

// ---- four-argument classes: the full Medida rule -------------------------
KS_TPVC_LEAF(MedidaHalfCycle, Medida)
KS_TPVC_LEAF(MedidaPeak, Medida)
KS_TPVC_LEAF(MedidaDC, Medida)
KS_TPVC_LEAF(MedidaFund, Medida)
KS_TPVC_LEAF(MedidaCrestFactor, Medida)
KS_TPVC_LEAF(Waveform, Medida)
KS_TPVC_LEAF(MedidaPhi, Medida)

class THD : public Medida {
  KS_RECORD_HEAD(THD, Medida)
  THD() { type = kTypeCode; }
  KS_TPVC_CTOR(THD, Medida)
  KS_UNIT("%")
  KS_CHANNEL_UNIT("%")
};

// ---- voltage ---------------------------------------------------------------
class RMSVoltPhN : public Medida {
  KS_RECORD_HEAD(RMSVoltPhN, Medida)
  RMSVoltPhN() { type = kTypeCode; }
  // Mask 0, reserved flag 0; type '5' and 0..9: the phase-to-neutral rule.
  RMSVoltPhN(char deviceType, int32_t topology);
  KS_CHANNEL_UNIT("V")
};

class RMSVoltPhPh : public RMSVoltPhN {
  KS_RECORD_HEAD(RMSVoltPhPh, RMSVoltPhN)
  // Mask 0 again; type '5' and 0..9: the phase-to-phase rule (topology 2: none).
  RMSVoltPhPh(char deviceType, int32_t topology);
};

class Overdeviation : public RMSVoltPhN {
  KS_RECORD_HEAD(Overdeviation, RMSVoltPhN)
  // Type '5' and 0..9: the three-value rule.
  Overdeviation(char deviceType, int32_t topology);
  KS_UNIT(" %")
  KS_CHANNEL_UNIT(" %")
};
KS_TP_LEAF(Underdeviation, Overdeviation)
KS_TP_LEAF(VoltsDC, RMSVoltPhN)

class THD_GF : public RMSVoltPhN {
  KS_RECORD_HEAD(THD_GF, RMSVoltPhN)
  // RMSVoltPhN (type, topology), then for type '5' and 0..9 the Medida mask.
  THD_GF(char deviceType, int32_t topology, bool hasVoltage, bool hasCurrent);
  KS_CHANNEL_UNIT(" %")
};
KS_TPVC_LEAF(THD_GR, THD_GF)
KS_TPVC_LEAF(THD_SF, THD_GF)
KS_TPVC_LEAF(THD_SR, THD_GF)
KS_TPVC_LEAF(TDD, THD_GF)

class THDW_GF : public THD_GF {
  KS_RECORD_HEAD(THDW_GF, THD_GF)
  // THD_GF (type, topology, true, true), then type '5' and 0..9: three-value rule.
  THDW_GF(char deviceType, int32_t topology);
};
KS_TP_LEAF(THDW_GR, THDW_GF)

// The input and output voltages and currents of the inverter-efficiency mode:
// the (type, topology) constructors ignore both and do what the default does.
#define KS_INOUT_LEAF(Name, ParentT, Mask)                      \
  class Name : public ParentT {                                 \
    KS_RECORD_HEAD(Name, ParentT)                               \
    Name() {                                                    \
      type = kTypeCode;                                         \
      mask = Mask;                                              \
    }                                                           \
    Name(char /*deviceType*/, int32_t /*topology*/) : Name() {} \
  };
KS_INOUT_LEAF(Vin, RMSVoltPhN, 0x00)
KS_INOUT_LEAF(Vout, RMSVoltPhN, 0x07)

class DVV : public RMSVoltPhN {
  KS_RECORD_HEAD(DVV, RMSVoltPhN)
  DVV() {
    type = kTypeCode;
    channelCount = 4;
    mask = 0x01;
  }
  KS_UNIT("%")
};

class VoltTol : public Medida {
  KS_RECORD_HEAD(VoltTol, Medida)
  // Mask 0, reserved flag 0; type '5' and 0..9: mask 0x0F, count 4.
  VoltTol(char deviceType, int32_t topology);
};
KS_TP_LEAF(VoltMod, VoltTol)

// ---- current ---------------------------------------------------------------
class RMSCurrent : public Medida {
  KS_RECORD_HEAD(RMSCurrent, Medida)
  RMSCurrent() { type = kTypeCode; }
  // Mask 0, reserved flag 0; type '5' and 0..9: the current set.
  RMSCurrent(char deviceType, int32_t topology);
  KS_UNIT("A")
  KS_CHANNEL_UNIT("A")
};
KS_INOUT_LEAF(Ain, RMSCurrent, 0x00)
KS_INOUT_LEAF(Aout, RMSCurrent, 0x70)

// DC current: current channel k (4..7) is kept under mask bit k - 4.
class AmpsDC : public RMSCurrent {
  KS_RECORD_HEAD(AmpsDC, RMSCurrent)
  // RMSCurrent (type, topology); for 0..9 whatever the type the mask becomes
  // the voltage set of the topology, the count kept.
  AmpsDC(char deviceType, int32_t topology);
  // The mask bit under which a current channel (4..7) is kept.
  static constexpr int BitOfCurrentChannel(int channel) { return channel - 4; }
};

class KFactorA : public Medida {
  KS_RECORD_HEAD(KFactorA, Medida)
  // Type '5' and 0..9: the current, K factor rule.
  KFactorA(char deviceType, int32_t topology);
  KS_CHANNEL_UNIT("")
};

class KFactorW : public Medida {
  KS_RECORD_HEAD(KFactorW, Medida)
  // Type '5' and 0..9: the three-value rule.
  KFactorW(char deviceType, int32_t topology);
  KS_CHANNEL_UNIT("")
};

// ---- mains signalling ------------------------------------------------------
class Mains1V3s : public Medida {
  KS_RECORD_HEAD(Mains1V3s, Medida)
  // 0..9: the voltage set, the used values zeroed.
  explicit Mains1V3s(int32_t topology);
  KS_UNIT(" V")
  KS_CHANNEL_UNIT(" V")
};

#define KS_TOPOLOGY_LEAF(Name, ParentT, ...)                                  \
  class Name : public ParentT {                                               \
    KS_RECORD_HEAD(Name, ParentT)                                             \
    explicit Name(int32_t topology) : ParentT(topology) { type = kTypeCode; } \
    __VA_ARGS__                                                               \
  };
KS_TOPOLOGY_LEAF(Mains1, Mains1V3s, KS_UNIT("%") KS_CHANNEL_UNIT("%"))
KS_TOPOLOGY_LEAF(Mains2, Mains1)
KS_TOPOLOGY_LEAF(Mains2V3s, Mains1V3s)

// ---- power -----------------------------------------------------------------
class PActiva : public Medida {
  KS_RECORD_HEAD(PActiva, Medida)
  PActiva() { type = kTypeCode; }
  // The entry of parameter id 19 when it lists two channels or more, else for
  // 0..9 the power rule.
  PActiva(char deviceType, int32_t topology);
  KS_UNIT("W")
  KS_CHANNEL_UNIT("W")
};

KS_TP_LEAF(PAparente, PActiva, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(FactorPotencia, PActiva)
KS_TP_LEAF(EActiva, PActiva, KS_UNIT("Wh") KS_CHANNEL_UNIT("Wh"))
KS_TP_LEAF(EReactiva, PActiva, KS_UNIT("varh") KS_CHANNEL_UNIT("varh"))
KS_TP_LEAF(EAparente, PActiva, KS_UNIT("VAh") KS_CHANNEL_UNIT("VAh"))
KS_TP_LEAF(DPotencia, PActiva, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(VAFullClassic, PActiva, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(VAFullIEEE, PActiva, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_TP_LEAF(PF_Classic, PActiva)
KS_TP_LEAF(PF_IEEE, PActiva)
KS_TP_LEAF(EForward, PActiva, KS_CHANNEL_UNIT(" Wh"))
KS_TP_LEAF(EReverse, PActiva, KS_CHANNEL_UNIT(" Wh"))
KS_TP_LEAF(THDW, PActiva, KS_UNIT("%") KS_CHANNEL_UNIT("%"))
KS_INOUT_LEAF(Win, PActiva, 0x08)
KS_INOUT_LEAF(Wout, PActiva, 0x08)

// PActiva's result, replaced by the entry of the class's own parameter id when
// that entry lists two channels or more.
#define KS_POWER_ENTRY_LEAF(Name, Parameter, ...)                             \
  class Name : public PActiva {                                               \
    KS_RECORD_HEAD(Name, PActiva)                                             \
    static constexpr uint32_t kParameterId = Parameter;                       \
    Name(char deviceType, int32_t topology) : PActiva(deviceType, topology) { \
      type = kTypeCode;                                                       \
      TakeChannelInfo(deviceType, topology, kParameterId, 2);                 \
    }                                                                         \
    __VA_ARGS__                                                               \
  };
KS_POWER_ENTRY_LEAF(PReactiva, 112, KS_UNIT("var") KS_CHANNEL_UNIT("var"))
KS_POWER_ENTRY_LEAF(DFactorPotencia, 32)
KS_POWER_ENTRY_LEAF(PF_Pos, 113)
KS_POWER_ENTRY_LEAF(WFund, 111)
KS_POWER_ENTRY_LEAF(WFundClassic, 26)
KS_POWER_ENTRY_LEAF(WFundIEEE, 187)
KS_POWER_ENTRY_LEAF(VAPos, 110, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_POWER_ENTRY_LEAF(VAFundClassic, 108, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_POWER_ENTRY_LEAF(VAFundIEEE, 189, KS_UNIT("VA") KS_CHANNEL_UNIT("VA"))
KS_POWER_ENTRY_LEAF(VARFund, 28, KS_UNIT("var") KS_CHANNEL_UNIT("var"))
KS_POWER_ENTRY_LEAF(VARFundIEEE, 190, KS_UNIT("var") KS_CHANNEL_UNIT("var"))
KS_POWER_ENTRY_LEAF(DPF_Classic, 109)
KS_POWER_ENTRY_LEAF(DPF_IEEE, 192)
KS_POWER_ENTRY_LEAF(CosPhi_Classic, 159)
KS_POWER_ENTRY_LEAF(CosPhi_IEEE, 193)

class HarmDistortion : public PActiva {
  KS_RECORD_HEAD(HarmDistortion, PActiva)
  static constexpr uint32_t kParameterId = 114;
  // PActiva's result, replaced by the entry of id 114 when it lists one channel or more.
  HarmDistortion(char deviceType, int32_t topology);
  KS_UNIT("VA")
  KS_CHANNEL_UNIT("VA")
};

class HarmDist_IEEE : public HarmDistortion {
  KS_RECORD_HEAD(HarmDist_IEEE, HarmDistortion)
  static constexpr uint32_t kParameterId = 194;
  HarmDist_IEEE(char deviceType, int32_t topology);
};

class CosenoPhi : public Medida {
  KS_RECORD_HEAD(CosenoPhi, Medida)
  static constexpr uint32_t kParameterId = 33;
  // For 0..9 the power-factor rule; the entry of id 33 when it lists two
  // channels or more.
  CosenoPhi(char deviceType, int32_t topology);
};

class EfficiencyFactor : public Medida {
  KS_RECORD_HEAD(EfficiencyFactor, Medida)
  static constexpr uint32_t kParameterId = 117;
  // Type '5' and -1..9: the efficiency rule; the entry of id 117 when it lists
  // one channel or more.
  EfficiencyFactor(char deviceType, int32_t topology);
  std::string GetUnit() const { return ""; }
  // No status marks for this class.
  std::string GetUnitForChannel(int /*channel*/, char /*deviceType*/) const { return ""; }
};

class EffFactor_IEEE : public EfficiencyFactor {
  KS_RECORD_HEAD(EffFactor_IEEE, EfficiencyFactor)
  static constexpr uint32_t kParameterId = 196;
  EffFactor_IEEE(char deviceType, int32_t topology);
};

class HarmPollution : public EfficiencyFactor {
  KS_RECORD_HEAD(HarmPollution, EfficiencyFactor)
  static constexpr uint32_t kParameterId = 147;
  // The entry of id 147; at topology 0 a missing one counts as {1, 0x08}.
  HarmPollution(char deviceType, int32_t topology);
};

// ---- load unbalance, losses and costs: always the total alone --------------
class ActLoadUnbalance : public RMSVoltPhN {
  KS_RECORD_HEAD(ActLoadUnbalance, RMSVoltPhN)
  // Whatever the type and topology: mask 0x08, count 1.
  ActLoadUnbalance(char deviceType, int32_t topology);
  KS_UNIT(" W")
  KS_CHANNEL_UNIT(" W")
};

KS_TP_LEAF(ActLoadUnbalancePhase, ActLoadUnbalance, KS_UNIT(" \xB0") KS_CHANNEL_UNIT(" \xB0"))
KS_TP_LEAF(ReactLoadUnbalance, ActLoadUnbalance, KS_UNIT(" var") KS_CHANNEL_UNIT(" var"))
KS_TP_LEAF(ReactLoadUnbalancePhase, ActLoadUnbalance, KS_UNIT(" \xB0") KS_CHANNEL_UNIT(" \xB0"))
KS_TP_LEAF(InducLoadUnbalance, ReactLoadUnbalance)
KS_TP_LEAF(InducLoadUnbalancePhase, ReactLoadUnbalancePhase)
KS_TP_LEAF(CapacLoadUnbalance, ReactLoadUnbalance)
KS_TP_LEAF(CapacLoadUnbalancePhase, ReactLoadUnbalancePhase)
KS_TP_LEAF(TotalLoadUnbalance, ActLoadUnbalance, KS_UNIT(" VA") KS_CHANNEL_UNIT(" VA"))
KS_TP_LEAF(TotalLoadUnbalancePhase, ReactLoadUnbalancePhase)

KS_TP_LEAF(LossActive, ActLoadUnbalance)
KS_TP_LEAF(LossReactive, ActLoadUnbalance)
KS_TP_LEAF(LossUnbalance, ActLoadUnbalance)
KS_TP_LEAF(LossHarmonic, ActLoadUnbalance)
KS_TP_LEAF(LossNeutral, ActLoadUnbalance)
KS_TP_LEAF(LossTotal, ActLoadUnbalance)
KS_TP_LEAF(ActualCostActive, ActLoadUnbalance)
KS_TP_LEAF(ActualCostReactive, ActLoadUnbalance)
KS_TP_LEAF(ActualCostUnbalance, ActLoadUnbalance)
KS_TP_LEAF(ActualCostHarmonic, ActLoadUnbalance)
KS_TP_LEAF(ActualCostNeutral, ActLoadUnbalance)
KS_TP_LEAF(ActualCostTotal, ActLoadUnbalance)
KS_TP_LEAF(CurrencyCostActive, ActLoadUnbalance)
KS_TP_LEAF(CurrencyCostReactive, ActLoadUnbalance)
KS_TP_LEAF(CurrencyCostUnbalance, ActLoadUnbalance)
KS_TP_LEAF(CurrencyCostHarmonic, ActLoadUnbalance)
KS_TP_LEAF(CurrencyCostNeutral, ActLoadUnbalance)
KS_TP_LEAF(CurrencyCostTotal, ActLoadUnbalance)
KS_TP_LEAF(LossLoadActive, ActLoadUnbalance)
KS_TP_LEAF(LossLoadReactive, ActLoadUnbalance)
KS_TP_LEAF(LossLoadUnbalance, ActLoadUnbalance)
KS_TP_LEAF(LossLoadHarmonic, ActLoadUnbalance)
KS_TP_LEAF(LossLoadNeutral, ActLoadUnbalance)
KS_TP_LEAF(LossLoadTotal, ActLoadUnbalance)
KS_TP_LEAF(LossSourceUnbalance, ActLoadUnbalance)
KS_TP_LEAF(LossSourceHarmonic, ActLoadUnbalance)
KS_TP_LEAF(LossSourceTotal, ActLoadUnbalance)

// Energy losses: the unit of a channel is " Wh" (GetUnit stays " W").
#define KS_ENERGY_LOSS_LEAF(Name) KS_TP_LEAF(Name, ActLoadUnbalance, KS_CHANNEL_UNIT(" Wh"))
KS_ENERGY_LOSS_LEAF(EnergyLossActive)
KS_ENERGY_LOSS_LEAF(EnergyLossReactive)
KS_ENERGY_LOSS_LEAF(EnergyLossUnbalance)
KS_ENERGY_LOSS_LEAF(EnergyLossHarmonic)
KS_ENERGY_LOSS_LEAF(EnergyLossNeutral)
KS_ENERGY_LOSS_LEAF(EnergyLossWhTotal)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadEffective)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadReactive)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadUnbalance)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadDistortion)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadNeutral)
KS_ENERGY_LOSS_LEAF(EnergyLossLoadTotal)
KS_ENERGY_LOSS_LEAF(EnergyLossSourceUnbalance)
KS_ENERGY_LOSS_LEAF(EnergyLossSourceDistortion)
KS_ENERGY_LOSS_LEAF(EnergyLossSourceTotal)
KS_ENERGY_LOSS_LEAF(EnergyLossTotal)

// ---- motor analyser ----------------------------------------------------------
class NemaHVF : public Medida {
  KS_RECORD_HEAD(NemaHVF, Medida)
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
