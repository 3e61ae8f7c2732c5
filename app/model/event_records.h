// Event, waveform and screen records: dips and swells, interruptions, rapid
// voltage changes, transients, inrush currents, events with waveform and
// half-cycle values (layouts shared byte for byte with the database library),
// and the memory-only RMS profiles and screen images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base.h"
#include "app/model/bounded_array.h"
#include "app/model/layout_check.h"
#include "app/model/record_parts.h"
#include "app/platform/le_io.h"

namespace ks {

// The instrument's 32-bit event word.
struct EventWordFields {
  bool detailed;     // bit 0
  uint8_t kind;      // bits 1-5: 4 dip, 5 interruption, 6 swell, 7 rapid voltage change, 13 transient
  uint8_t phase;     // bits 6-7
  uint8_t harmonic;  // bits 8-12
  bool crossing;     // bit 13
};

inline constexpr uint8_t kEventKindDip = 4;
inline constexpr uint8_t kEventKindInterruption = 5;
inline constexpr uint8_t kEventKindSwell = 6;
inline constexpr uint8_t kEventKindRapidVoltageChange = 7;
inline constexpr uint8_t kEventKindTransient = 13;

constexpr EventWordFields DecodeEventWord(uint32_t w) {
  return EventWordFields{(w & 1u) != 0, static_cast<uint8_t>((w >> 1) & 0x1F), static_cast<uint8_t>((w >> 6) & 0x03),
                         static_cast<uint8_t>((w >> 8) & 0x1F), ((w >> 13) & 1u) != 0};
}
constexpr uint8_t EventKind(uint32_t w) { return DecodeEventWord(w).kind; }
constexpr uint8_t EventPhase(uint32_t w) { return DecodeEventWord(w).phase; }

class Dip : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::Dip;
  Dip() { type = kTypeCode; }
  Dip(const Dip&) = default;
  Dip& operator=(const Dip&) = default;

  // "V" for channels 0..3, "A" for 4..7, without status marks whatever the
  // instrument type.
  std::string GetUnitForChannel(int channel, char /*deviceType*/) const { return channel <= 3 ? "V" : "A"; }

  DateTime duration = 0.0;
  float level = -1.0f;
  uint32_t reserved1 = 0;
  int32_t reserved2 = -1;
  uint32_t eventWord = 0;
  uint8_t phase = 0;
  uint8_t pad_[7] = {};
};

class Interrupcion : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::Interrupcion;
  Interrupcion() { type = kTypeCode; }
  Interrupcion(const Interrupcion&) = default;
  Interrupcion& operator=(const Interrupcion&) = default;

  DateTime duration = 0.0;
  uint32_t eventWord = 0;
  uint8_t phase = 0;
  uint8_t pad_[3] = {};
};

class Swell : public Dip {
  KS_RECORD_HEAD(Swell, Dip)
  Swell() {
    type = kTypeCode;
    level = -1.0f;
    duration = 0.0;
  }
};

// An interval without measurements.
class SinMedidas : public Interrupcion {
  KS_RECORD_HEAD(SinMedidas, Interrupcion)
  SinMedidas() { type = kTypeCode; }
};

// Rapid voltage change.
class VRT : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::VRT;
  VRT() { type = kTypeCode; }
  VRT(const VRT&) = default;
  VRT& operator=(const VRT&) = default;

  std::string GetUnit() const { return " V"; }

  float level = 0.0f;
  uint32_t reserved = 0;
  uint8_t phase = 0;
  uint8_t pad_[7] = {};
};

class Transitorio : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::Transitorio;
  Transitorio();
  // Header and every field; samples only of the channels of the mask (the
  // other channels keep count 1280).
  Transitorio(const Transitorio& other);
  Transitorio& operator=(const Transitorio&) = default;

  DateTime duration = 0.0;
  bounded_array<float, 1280> samples[8];
  int32_t number = 0;  // 1-based number within the measurement, set by the view
  uint32_t spare = 0;
};

class InrushCurrent : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::InrushCurrent;
  InrushCurrent();
  InrushCurrent(const InrushCurrent& other);
  InrushCurrent& operator=(const InrushCurrent&) = default;

  std::string GetUnit() const { return "A"; }

  float triggerLevel = 0.0f;
  uint32_t param1 = 0;
  uint32_t param2 = 0;
  int32_t traceNumber = -1;
  uint32_t param3 = 0;
  int32_t timeBase = -1;
  bounded_array<float, 240> maxCurve;
  bounded_array<float, 240> minCurve;
  bounded_array<uint32_t, 8> statusFlags;
  uint8_t hasMinCurve = 0;
  uint8_t hasMaxCurve = 0;
  uint8_t pad_[6] = {};
};

// Event with waveform and half-cycle values. 364928 bytes: build it on the heap.
class EventoVessor : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::EventoVessor;
  // Every array zeroed at its full count; sampleCount and halfCycleCount 0.
  EventoVessor();
  // sampleCount = windows x samplesPerWindow, halfCycleCount = halfCycleValues.
  // A product beyond 32 bits saturates at 0xFFFFFFFF (never wraps into range).
  EventoVessor(uint32_t windows, uint32_t samplesPerWindow, uint32_t halfCycleValues);
  EventoVessor(const EventoVessor& other);
  EventoVessor& operator=(const EventoVessor&) = default;

  // For the creators that take the counts from outside: true when
  // sampleCount fits the 4500 sample slots and halfCycleCount the 300 sets.
  // Nothing here checks it by itself; a creator refuses a record that fails.
  bool CountsWithinCapacity() const { return sampleCount <= 4500 && halfCycleCount <= 300; }

  uint32_t eventNumber = 0;
  uint32_t eventWord = 0;
  uint32_t sampleCount = 0;
  uint32_t halfCycleCount = 0;
  bounded_array<double, 4500> sampleTimes;
  bounded_array<WavData, 8> waveforms;
  bounded_array<double, 300> halfCycleTimes;
  bounded_array<InfoCycData2, 300> halfCycles;
};

// RMS profile of an event. Memory only: only the field order binds.
class PerfilRMS : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::PerfilRMS;
  PerfilRMS();
  PerfilRMS(const PerfilRMS&) = default;
  PerfilRMS& operator=(const PerfilRMS&) = default;

  DateTime interval;  // 1 ms
  int32_t listPosition = 0;
  bounded_array<uint32_t, 8> statusFlags;
  std::vector<float> maxProfile[8];
  std::vector<float> avgProfile[8];
  std::vector<float> minProfile[8];
  uint8_t profileMask = 0;
  uint8_t hasAvgProfile = 0;
  uint8_t hasMinProfile = 0;
  uint8_t hasMaxProfile = 0;
};

// A screen image of the instrument (the bytes of a bitmap file). Memory only.
class MapaDeBits : public Base {
 public:
  using Parent = Base;
  static constexpr uint8_t kTypeCode = code::MapaDeBits;
  MapaDeBits() { type = kTypeCode; }
  MapaDeBits(const MapaDeBits& other);
  MapaDeBits& operator=(const MapaDeBits& other);
  MapaDeBits(MapaDeBits&&) = default;
  MapaDeBits& operator=(MapaDeBits&&) = default;

  // Replaces the image with a copy of n bytes.
  void Assign(const void* data, uint32_t n);

  // Writes the type code (1 byte), the time (8), the length (u32) and the
  // bytes. Writer: the little-endian writers of app/platform (u8, f64, u32, bytes).
  template <typename Writer>
  void Write(Writer& out) const {
    out.u8(type);
    out.f64(timeStamp);
    out.u32(length);
    if (length) out.bytes(bytes.get(), length);
  }

  // The type code already consumed by the caller: reads the time and the
  // length, checks the length against the bytes left in the source before
  // allocating (a larger one fails with the reader's corrupted-data error,
  // leaving the record as it was), then reads the image bytes. Reader: the
  // checked readers of app/platform (f64, u32, bytes, remaining); their read
  // errors pass to the caller.
  template <typename Reader>
  void Read(Reader& in) {
    ReadChecked(in);
  }
  // From a measurement file, through the checked file reader (ReadFields):
  // its DataReadError texts pass to the caller; a length beyond the bytes left
  // fails as DataReadError of kind Corrupt before anything is allocated.
  void Read(io::FileReader& in);

 private:
  template <typename Reader>
  void ReadChecked(Reader& in) {
    const double time = in.f64();
    const uint32_t n = in.u32();
    if (n > in.remaining()) throw io::ReadError(io::ReadFailure::Corrupt, "screen image longer than the data left");
    std::unique_ptr<uint8_t[]> buf(n ? new uint8_t[n] : nullptr);
    if (n) in.bytes(buf.get(), n);
    timeStamp = time;
    length = n;
    bytes = std::move(buf);
  }

 public:
  uint32_t length = 0;
  std::unique_ptr<uint8_t[]> bytes;
};

// One entry of the instrument's event list, times converted to date-times.
struct EventListEntry {
  uint32_t eventWord = 0;
  DateTime start = 0.0;
  DateTime duration = 0.0;
  float level = 0.0f;
};

// The record of an event-list entry by the kind of its event word: 4 Dip,
// 5 Interrupcion, 6 Swell, 7 VRT, 13 Transitorio (mask 1, 2, 4 or 8 for phase
// 0..3); nullptr for any other kind. The caller owns the record (delete it as
// the class of its type code).
Base* NewEventListRecord(const EventListEntry& entry);

KS_LAYOUT_CHECKS_BEGIN
static_assert(sizeof(Dip) == 48);
static_assert(offsetof(Dip, duration) == 16);
static_assert(offsetof(Dip, level) == 24);
static_assert(offsetof(Dip, reserved1) == 28);
static_assert(offsetof(Dip, reserved2) == 32);
static_assert(offsetof(Dip, eventWord) == 36);
static_assert(offsetof(Dip, phase) == 40);
static_assert(sizeof(Interrupcion) == 32);
static_assert(offsetof(Interrupcion, duration) == 16);
static_assert(offsetof(Interrupcion, eventWord) == 24);
static_assert(offsetof(Interrupcion, phase) == 28);
static_assert(sizeof(VRT) == 32);
static_assert(offsetof(VRT, level) == 16);
static_assert(offsetof(VRT, reserved) == 20);
static_assert(offsetof(VRT, phase) == 24);
static_assert(sizeof(Transitorio) == 41056);
static_assert(offsetof(Transitorio, duration) == 16);
static_assert(offsetof(Transitorio, samples) == 24);
static_assert(sizeof(bounded_array<float, 1280>) == 5128);
static_assert(offsetof(Transitorio, number) == 41048);
static_assert(offsetof(Transitorio, spare) == 41052);
static_assert(sizeof(InrushCurrent) == 2024);
static_assert(offsetof(InrushCurrent, triggerLevel) == 16);
static_assert(offsetof(InrushCurrent, param1) == 20);
static_assert(offsetof(InrushCurrent, param2) == 24);
static_assert(offsetof(InrushCurrent, traceNumber) == 28);
static_assert(offsetof(InrushCurrent, param3) == 32);
static_assert(offsetof(InrushCurrent, timeBase) == 36);
static_assert(offsetof(InrushCurrent, maxCurve) == 40);
static_assert(offsetof(InrushCurrent, minCurve) == 1008);
static_assert(offsetof(InrushCurrent, statusFlags) == 1976);
static_assert(offsetof(InrushCurrent, hasMinCurve) == 2016);
static_assert(offsetof(InrushCurrent, hasMaxCurve) == 2017);
static_assert(sizeof(EventoVessor) == 364928);
static_assert(offsetof(EventoVessor, eventNumber) == 16);
static_assert(offsetof(EventoVessor, eventWord) == 20);
static_assert(offsetof(EventoVessor, sampleCount) == 24);
static_assert(offsetof(EventoVessor, halfCycleCount) == 28);
static_assert(offsetof(EventoVessor, sampleTimes) == 32);
static_assert(offsetof(EventoVessor, waveforms) == 36040);
static_assert(offsetof(EventoVessor, halfCycleTimes) == 324112);
static_assert(offsetof(EventoVessor, halfCycles) == 326520);
static_assert(sizeof(bounded_array<WavData, 8>) == 288072);
static_assert(sizeof(bounded_array<InfoCycData2, 300>) == 38408);
// PerfilRMS and MapaDeBits stay in memory: only their field order binds.
static_assert(offsetof(PerfilRMS, interval) == 16);
static_assert(offsetof(PerfilRMS, interval) < offsetof(PerfilRMS, listPosition));
static_assert(offsetof(PerfilRMS, listPosition) < offsetof(PerfilRMS, statusFlags));
static_assert(offsetof(PerfilRMS, statusFlags) < offsetof(PerfilRMS, maxProfile));
static_assert(offsetof(PerfilRMS, maxProfile) < offsetof(PerfilRMS, avgProfile));
static_assert(offsetof(PerfilRMS, avgProfile) < offsetof(PerfilRMS, minProfile));
static_assert(offsetof(PerfilRMS, minProfile) < offsetof(PerfilRMS, profileMask));
static_assert(offsetof(PerfilRMS, profileMask) < offsetof(PerfilRMS, hasAvgProfile));
static_assert(offsetof(PerfilRMS, hasAvgProfile) < offsetof(PerfilRMS, hasMinProfile));
static_assert(offsetof(PerfilRMS, hasMinProfile) < offsetof(PerfilRMS, hasMaxProfile));
static_assert(offsetof(MapaDeBits, length) == 16);
static_assert(offsetof(MapaDeBits, length) < offsetof(MapaDeBits, bytes));
KS_LAYOUT_CHECKS_END

}  // namespace ks
