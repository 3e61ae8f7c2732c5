// The trend record families beside Medida: single values (UnbalanceVn),
// flicker (Pst), spectra (Espectro), harmonic tables (VHarm) and the legacy
// device-information record (Info). Layouts shared byte for byte with the
// database library.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/base.h"
#include "app/model/bounded_array.h"
#include "app/model/layout_check.h"
#include "app/model/record_bits.h"
#include "app/model/record_parts.h"

namespace ks {

// Channel positions (bits 0..3) of the harmonic records by topology: 0, 7, 9 ->
// 0x0F; 1, 4, 6, 8 -> 0x07; 2 -> 0x09; 3 -> 0x0B; 5 -> 0x01; others 0.
uint8_t HarmonicTopologyMask(int32_t topology);
// The flicker rule, also used for the power harmonics: 2, 5 -> 0x01; 3 -> 0x03;
// 0, 1, 4, 6..9 -> 0x07; others 0.
uint8_t FlickerTopologyMask(int32_t topology);

// One value of the interval (maximum, average, minimum) and its status word.
class UnbalanceVn : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::UnbalanceVn;
  UnbalanceVn() { type = kTypeCode; }
  UnbalanceVn(const UnbalanceVn&) = default;
  UnbalanceVn& operator=(const UnbalanceVn&) = default;

  // "%" with the marks of statusFlags (for a measurement of instrument type
  // deviceType, see AppendStatusFlags).
  std::string GetUnitWithFlags(char deviceType) const;

  float maxValue = 0.0f;
  float avgValue = 0.0f;
  float minValue = 0.0f;
  uint32_t statusFlags = 0;
};

// Flicker per channel, indexed by channel number.
class Pst : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::Pst;
  Pst();
  // The flicker record of a topology: 2, 5 -> mask 1, counts 1; 3 -> mask 3,
  // counts 2; 0, 1, 4, 6..9 -> mask 7, counts 3; above 9 counts stay 8.
  explicit Pst(int32_t topology);
  Pst(const Pst& other);
  Pst& operator=(const Pst&) = default;

  // An empty text with the marks of the channel's status word.
  std::string GetUnitForChannel(int channel, char deviceType) const;

  bounded_array<float, 8> values;
  bounded_array<uint32_t, 8> statusFlags;
  uint32_t spare = 0;
  uint8_t pad_[4] = {};
};

// Eight 51-value spectra, one per channel 0..7; NaN until filled.
class Espectro : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::Espectro;
  Espectro();
  Espectro(const Espectro& other);
  Espectro& operator=(const Espectro&) = default;

  bounded_array<float, 51> spectra[8];
};

// Harmonic orders 0..50 per channel position 0..3 (L1, L2, L3, N).
class VHarm : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::VHarm;
  // Status words and the four order counts 0, marker 1.
  VHarm();
  // The harmonic record for a device type and topology (see the .cpp).
  VHarm(char deviceType, int32_t topology);
  VHarm(const VHarm& other);
  VHarm& operator=(const VHarm&) = default;

  // The status word of a channel, indexed by channel number (0 beyond 3).
  uint32_t StatusOfChannel(int channel) const {
    return channel >= 0 && channel < 4 ? statusFlags[static_cast<size_t>(channel)] : 0;
  }

  bounded_array<ArmMaxMedMin, 51> harmonics[4];
  bounded_array<uint32_t, 4> statusFlags;
  uint8_t marker = 1;
  uint8_t pad_[7] = {};

  // Shared by the (device, topology) constructors: the mask, the NaN-filled
  // orders, then order counts 51 for the positions of the mask and 0 for the others.
  void ApplyHarmonicMask(uint8_t newMask);

 protected:
  struct FreshArrays {};
  // Starts from freshly constructed arrays (order counts 51, status unset).
  explicit VHarm(FreshArrays);
};

// The legacy device-information record; never built, never stored.
class Info : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::Info;
  Info() { type = kTypeCode; }

  uint32_t programVersion = 0;
  char model[18] = {};
  char firmware[10] = {};
  char serial[12] = {};
  uint8_t pad_[4] = {};
};

KS_LAYOUT_CHECKS_BEGIN
static_assert(sizeof(UnbalanceVn) == 32);
static_assert(offsetof(UnbalanceVn, maxValue) == 16);
static_assert(offsetof(UnbalanceVn, avgValue) == 20);
static_assert(offsetof(UnbalanceVn, minValue) == 24);
static_assert(offsetof(UnbalanceVn, statusFlags) == 28);
static_assert(sizeof(Pst) == 104);
static_assert(offsetof(Pst, values) == 16);
static_assert(offsetof(Pst, statusFlags) == 56);
static_assert(offsetof(Pst, spare) == 96);
static_assert(sizeof(Espectro) == 1712);
static_assert(offsetof(Espectro, spectra) == 16);
static_assert(sizeof(bounded_array<float, 51>) == 212);
static_assert(sizeof(VHarm) == 4976);
static_assert(offsetof(VHarm, harmonics) == 16);
static_assert(sizeof(bounded_array<ArmMaxMedMin, 51>) == 1232);
static_assert(offsetof(VHarm, statusFlags) == 4944);
static_assert(offsetof(VHarm, marker) == 4968);
static_assert(sizeof(Info) == 64);
static_assert(offsetof(Info, programVersion) == 16);
static_assert(offsetof(Info, model) == 20);
static_assert(offsetof(Info, firmware) == 38);
static_assert(offsetof(Info, serial) == 48);
KS_LAYOUT_CHECKS_END

// ---- single-value classes --------------------------------------------------
#define KS_UNBALANCE_UNIT_WITH_FLAGS(text)                               \
  std::string GetUnitWithFlags(char deviceType) const {                  \
    return AppendStatusFlags(NarrowText(text), statusFlags, deviceType); \
  }
#define KS_UNBALANCE_UNIT(text) \
  std::string GetUnit() const { return NarrowText(text); }
#define KS_UNBALANCE_LEAF(Name, ParentT, ...) \
  class Name : public ParentT {               \
    KS_RECORD_HEAD(Name, ParentT)             \
    Name() { type = kTypeCode; }              \
    __VA_ARGS__                               \
  };

KS_UNBALANCE_LEAF(Frecuencia, UnbalanceVn, KS_UNBALANCE_UNIT_WITH_FLAGS(" Hz"))
KS_UNBALANCE_LEAF(UnbalanceVz, UnbalanceVn)
KS_UNBALANCE_LEAF(UnbalanceAn, UnbalanceVn)
KS_UNBALANCE_LEAF(UnbalanceAz, UnbalanceVn)
KS_UNBALANCE_LEAF(SequenceVzero, UnbalanceVn, KS_UNBALANCE_UNIT_WITH_FLAGS("V"))
KS_UNBALANCE_LEAF(SequenceVpos, SequenceVzero)
KS_UNBALANCE_LEAF(SequenceVneg, SequenceVzero)
KS_UNBALANCE_LEAF(SequenceAzero, UnbalanceVn, KS_UNBALANCE_UNIT_WITH_FLAGS("A"))
KS_UNBALANCE_LEAF(SequenceApos, SequenceAzero)
KS_UNBALANCE_LEAF(SequenceAneg, SequenceAzero)
KS_UNBALANCE_LEAF(VoltImbal, UnbalanceVn)
KS_UNBALANCE_LEAF(AmpImbal, UnbalanceVn, KS_UNBALANCE_UNIT_WITH_FLAGS(" A"))
KS_UNBALANCE_LEAF(FrecTol, UnbalanceVn, KS_UNBALANCE_UNIT_WITH_FLAGS(" Hz"))
KS_UNBALANCE_LEAF(FrecTolPerc, FrecTol)
KS_UNBALANCE_LEAF(FrecMod, FrecTol)
KS_UNBALANCE_LEAF(FrecModPerc, FrecTol)
KS_UNBALANCE_LEAF(Frecuencia10s, FrecTol)
KS_UNBALANCE_LEAF(UnbalancePower, UnbalanceVn, KS_UNBALANCE_UNIT_WITH_FLAGS("VA"))
KS_UNBALANCE_LEAF(UnbPower_IEEE, UnbalancePower)

// The motor classes keep their single value under mask bit 3.
class MotorPowerW : public UnbalanceVn {
  KS_RECORD_HEAD(MotorPowerW, UnbalanceVn)
  MotorPowerW() {
    type = kTypeCode;
    mask = 8;
  }
  KS_UNBALANCE_UNIT("W")
  KS_UNBALANCE_UNIT_WITH_FLAGS("W")
};
#define KS_MOTOR_LEAF(Name, ParentT, text) \
  KS_UNBALANCE_LEAF(Name, ParentT, KS_UNBALANCE_UNIT(text) KS_UNBALANCE_UNIT_WITH_FLAGS(text))
KS_MOTOR_LEAF(MotorTorqueNM, MotorPowerW, "Nm")
KS_MOTOR_LEAF(MotorSpeed, MotorPowerW, "rpm")
KS_MOTOR_LEAF(MotorEfficiency, MotorPowerW, "%")
KS_MOTOR_LEAF(NemaLVU, MotorPowerW, "")
KS_UNBALANCE_LEAF(NemaUDF, NemaLVU)
KS_UNBALANCE_LEAF(NemaHDF, NemaLVU)
KS_UNBALANCE_LEAF(NemaTDF, NemaLVU)
// Only GetUnit of its own: GetUnitWithFlags answers with MotorPowerW's.
KS_UNBALANCE_LEAF(MotorRelDerated, MotorPowerW, KS_UNBALANCE_UNIT("%"))
KS_MOTOR_LEAF(MotorPowerHP, MotorPowerW, "HP")
KS_MOTOR_LEAF(MotorTorqueLBFT, MotorPowerW, "lb.ft")

// ---- flicker -----------------------------------------------------------------
#define KS_PST_LEAF(Name)                                                 \
  class Name : public Pst {                                               \
    KS_RECORD_HEAD(Name, Pst)                                             \
    Name() { type = kTypeCode; }                                          \
    explicit Name(int32_t topology) : Pst(topology) { type = kTypeCode; } \
  };
KS_PST_LEAF(Plt)
KS_PST_LEAF(Pst1min)
KS_PST_LEAF(PInst)

// ---- spectra -------------------------------------------------------------------
#define KS_ESPECTRO_LEAF(Name)     \
  class Name : public Espectro {   \
    KS_RECORD_HEAD(Name, Espectro) \
    Name() {                       \
      type = kTypeCode;            \
      mask = 0;                    \
    }                              \
  };
KS_ESPECTRO_LEAF(EspectroF)
KS_ESPECTRO_LEAF(EspectroFW)
// Old spectrum kinds: the file reader turns them into harmonic records, so the
// program never builds one (no constructor of their own).
class EspectroW : public Espectro {
  KS_RECORD_HEAD(EspectroW, Espectro)
};
class InterEspectro : public Espectro {
  KS_RECORD_HEAD(InterEspectro, Espectro)
};

// ---- harmonics -----------------------------------------------------------------
// Default: status words and order counts 0. (device, topology): mask 0 and
// marker 1; for device '5' the mask of the topology rule, NaN-filled orders and
// counts 51 for the positions of the mask.
#define KS_VHARM_LEAF(Name, MaskFunction)                               \
  class Name : public VHarm {                                           \
    KS_RECORD_HEAD(Name, VHarm)                                         \
    Name() { type = kTypeCode; }                                        \
    Name(char deviceType, int32_t topology) : Name() {                  \
      mask = 0;                                                         \
      marker = 1;                                                       \
      if (deviceType == '5') ApplyHarmonicMask(MaskFunction(topology)); \
    }                                                                   \
  };
KS_VHARM_LEAF(AHarm, HarmonicTopologyMask)
KS_VHARM_LEAF(WHarm, FlickerTopologyMask)  // power harmonics: never a neutral
KS_VHARM_LEAF(InterVHarm, HarmonicTopologyMask)
KS_VHARM_LEAF(InterAHarm, HarmonicTopologyMask)

// Runs VHarm's (device, topology) constructor: fresh arrays, status words unset.
class InterWHarm : public VHarm {
  KS_RECORD_HEAD(InterWHarm, VHarm)
  InterWHarm() { type = kTypeCode; }
  InterWHarm(char deviceType, int32_t topology) : VHarm(deviceType, topology) { type = kTypeCode; }
};

#undef KS_VHARM_LEAF
#undef KS_ESPECTRO_LEAF
#undef KS_PST_LEAF
#undef KS_MOTOR_LEAF
#undef KS_UNBALANCE_LEAF
#undef KS_UNBALANCE_UNIT
#undef KS_UNBALANCE_UNIT_WITH_FLAGS

}  // namespace ks
