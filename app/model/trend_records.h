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
#include "app/model/record_parts.h"

namespace ks {

// One value of the interval (maximum, average, minimum) and its status word.
class UnbalanceVn : public Base {
 public:
  static constexpr uint8_t kTypeCode = 85;
  UnbalanceVn() { type = kTypeCode; }
  UnbalanceVn(const UnbalanceVn&) = default;
  UnbalanceVn& operator=(const UnbalanceVn&) = default;

  std::string GetUnit() const { return "%"; }
  std::string GetUnitWithFlags() const;

  float maxValue = 0.0f;
  float avgValue = 0.0f;
  float minValue = 0.0f;
  uint32_t statusFlags = 0;
};

// Flicker per channel, indexed by channel number.
class Pst : public Base {
 public:
  static constexpr uint8_t kTypeCode = 75;
  Pst();
  // The flicker record of a topology: 2, 5 -> mask 1, counts 1; 3 -> mask 3,
  // counts 2; 0, 1, 4, 6..9 -> mask 7, counts 3; above 9 counts stay 8.
  explicit Pst(int32_t topology);
  Pst(const Pst& other);
  Pst& operator=(const Pst&) = default;

  // An empty text with the marks of the channel's status word.
  std::string GetUnitForChannel(int channel) const;

  bounded_array<float, 8> values;
  bounded_array<uint32_t, 8> statusFlags;
  uint32_t spare = 0;
  uint8_t pad_[4] = {};
};

// Eight 51-value spectra, one per channel 0..7; NaN until filled.
class Espectro : public Base {
 public:
  static constexpr uint8_t kTypeCode = 65;
  Espectro();
  Espectro(const Espectro& other);
  Espectro& operator=(const Espectro&) = default;

  bounded_array<float, 51> spectra[8];
};

// Harmonic orders 0..50 per channel position 0..3 (L1, L2, L3, N).
class VHarm : public Base {
 public:
  static constexpr uint8_t kTypeCode = 92;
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

 protected:
  // Shared by the (device, topology) constructors: NaN-fill, then order counts
  // 51 for the positions of the mask and 0 for the others.
  void ApplyHarmonicMask(uint8_t newMask);
  struct FreshArrays {};
  // Starts from freshly constructed arrays (order counts 51, status unset).
  explicit VHarm(FreshArrays);
};

// The legacy device-information record; never built, never stored.
class Info : public Base {
 public:
  static constexpr uint8_t kTypeCode = 108;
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

}  // namespace ks
