// The record images the database keeps, as plain layouts: the families it
// keeps one typed vector of, the image size of each, the header fields it
// reads, the stored family of every type code and the offset of every field
// its archive writes. Byte counts only, no behaviour: the program's record
// classes must agree with these sizes and offsets (the program checks that at
// compile time); a change here changes the database's stored layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ks::db {

// The 16-byte header that begins every record image.
struct RecordHeaderImage {
  double timeStamp;  // days since 1899-12-30
  uint8_t type;      // type code 0..184
  uint8_t mask;      // channel mask
  uint8_t pad[6];
};
static_assert(sizeof(RecordHeaderImage) == 16);

// Where the database reads the time stamp and the type code of a record.
inline constexpr size_t kTimeStampOffset = offsetof(RecordHeaderImage, timeStamp);
inline constexpr size_t kTypeCodeOffset = offsetof(RecordHeaderImage, type);
static_assert(kTimeStampOffset == 0);
static_assert(kTypeCodeOffset == 8);

// The families the database keeps copies of, one typed vector each.
enum class StoredFamily : uint8_t {
  Medida,
  UnbalanceVn,
  Pst,
  Espectro,
  Dip,
  VHarm,
  VRT,
  Transitorio,
  Interrupcion,
  InrushCurrent,
  EventoVessor,
};
inline constexpr size_t kStoredFamilyCount = 11;

// Bytes of the stored image of each family, in the order of StoredFamily.
inline constexpr std::array<uint32_t, kStoredFamilyCount> kFamilyImageBytes = {
    184,     // Medida
    32,      // UnbalanceVn
    104,     // Pst
    1712,    // Espectro
    48,      // Dip
    4976,    // VHarm
    32,      // VRT
    41056,   // Transitorio
    32,      // Interrupcion
    2024,    // InrushCurrent
    364928,  // EventoVessor
};

constexpr size_t FamilyRecordSize(StoredFamily family) { return kFamilyImageBytes[static_cast<size_t>(family)]; }

// The largest image of all stored families.
constexpr size_t LargestRecordSize() {
  size_t m = 0;
  for (uint32_t s : kFamilyImageBytes) m = s > m ? s : m;
  return m;
}

// Type codes 0..184 name record classes; the database refuses every other.
inline constexpr size_t kRecordCodeCount = 185;

// The stored family of one type code; stored is false for the kinds the
// database indexes without keeping a copy (family is then meaningless).
struct CodeImage {
  uint8_t code;
  bool stored;
  StoredFamily family;
};

namespace imageTable {
using enum StoredFamily;
struct NoCopy {};
inline constexpr NoCopy None{};
constexpr CodeImage Row(uint8_t code, StoredFamily family) { return {code, true, family}; }
constexpr CodeImage Row(uint8_t code, NoCopy) { return {code, false, StoredFamily::Medida}; }
}  // namespace imageTable

// Row c holds type code c.
inline constexpr std::array<CodeImage, kRecordCodeCount> kCodeImages = [] {
  using namespace imageTable;
  return std::array<CodeImage, kRecordCodeCount>{{
#define KS_STORED(code, family) Row(code, family),
#include "kestrum/stored_family_of_code.inc"
#undef KS_STORED
  }};
}();

namespace imageTable {
constexpr bool RowsInOrder() {
  for (size_t c = 0; c < kRecordCodeCount; ++c)
    if (kCodeImages[c].code != c) return false;
  return true;
}
}  // namespace imageTable
static_assert(imageTable::RowsInOrder(), "row c of the stored-family table must hold code c");

// ------------------------------------------------------------ field layouts
// Offsets of the fields the archive writes and reads, in each family's image
// (counted from the start of the header). A bounded_array image is a 32-bit
// count, a 32-bit reserved word and then its capacity of elements.
namespace layout {

inline constexpr size_t kArrayCount = 0;
inline constexpr size_t kArrayElements = 8;
constexpr size_t BoundedArrayBytes(size_t elementBytes, size_t capacity) { return 8 + elementBytes * capacity; }

// Element types.
struct SimpleComplex {
  static constexpr size_t real = 0, imaginary = 4, bytes = 8;
};
struct ArmMaxMedMin {
  static constexpr size_t max = 0, avg = 8, min = 16, bytes = 24;
};
struct CycData {
  static constexpr size_t value1 = 0, value2 = 4, value3 = 8, flags = 12, bytes = 16;
};
struct InfoCycData2 {
  static constexpr size_t channels = 0, bytes = 128;
  static constexpr uint32_t channelCount = 8;
};
struct WavData {
  static constexpr size_t samples = 0, bytes = 36008;
  static constexpr uint32_t sampleCapacity = 4500;
};

// Record families.
struct Medida {
  static constexpr size_t maxValues = 16, avgValues = 56, minValues = 96, statusWords = 136, channelCount = 176;
  static constexpr uint32_t capacity = 8;
};
struct UnbalanceVn {
  static constexpr size_t maxValue = 16, avgValue = 20, minValue = 24, statusFlags = 28;
};
struct Pst {
  static constexpr size_t values = 16, statusFlags = 56, spare = 96;
  static constexpr uint32_t capacity = 8;
};
struct Espectro {
  static constexpr size_t spectra = 16;
  static constexpr uint32_t spectrumCount = 8, capacity = 51;
};
struct VHarm {
  static constexpr size_t harmonics = 16, statusFlags = 4944, marker = 4968;
  static constexpr uint32_t harmonicCount = 4, capacity = 51, statusCapacity = 4;
};
struct Dip {
  static constexpr size_t duration = 16, level = 24, reserved1 = 28, reserved2 = 32, eventWord = 36, phase = 40;
};
struct Interrupcion {
  static constexpr size_t duration = 16, eventWord = 24, phase = 28;
};
struct VRT {
  static constexpr size_t level = 16, reserved = 20, phase = 24;
};
struct Transitorio {
  static constexpr size_t duration = 16, samples = 24, number = 41048, spare = 41052;
  static constexpr uint32_t channelCount = 8, capacity = 1280;
};
struct InrushCurrent {
  static constexpr size_t triggerLevel = 16, param1 = 20, param2 = 24, traceNumber = 28, param3 = 32, timeBase = 36,
                          maxCurve = 40, minCurve = 1008, statusFlags = 1976, hasMinCurve = 2016, hasMaxCurve = 2017;
  static constexpr uint32_t curveCapacity = 240, statusCapacity = 8;
};
struct EventoVessor {
  static constexpr size_t eventNumber = 16, eventWord = 20, sampleCount = 24, halfCycleCount = 28, sampleTimes = 32,
                          waveforms = 36040, halfCycleTimes = 324112, halfCycles = 326520;
  static constexpr uint32_t sampleCapacity = 4500, waveformCapacity = 8, halfCycleCapacity = 300;
};

// A screen record (MapaDeBits): the header, the image's byte count and a
// pointer to the image. Held in memory only; the pointer is native width.
struct ScreenImage {
  RecordHeaderImage header;
  uint32_t length;
  uint8_t pad[4];
  uint8_t* bytes;
};
static_assert(offsetof(ScreenImage, length) == 16);
static_assert(offsetof(ScreenImage, bytes) == 24);

// The arrays fit between the fields that follow them.
static_assert(Medida::avgValues - Medida::maxValues == BoundedArrayBytes(4, Medida::capacity));
static_assert(Medida::channelCount - Medida::statusWords == BoundedArrayBytes(4, Medida::capacity));
static_assert(Pst::spare - Pst::statusFlags == BoundedArrayBytes(4, Pst::capacity));
static_assert(16 + Espectro::spectrumCount * BoundedArrayBytes(4, Espectro::capacity) == 1712);
static_assert(VHarm::statusFlags - VHarm::harmonics ==
              VHarm::harmonicCount * BoundedArrayBytes(ArmMaxMedMin::bytes, VHarm::capacity));
static_assert(VHarm::marker - VHarm::statusFlags == BoundedArrayBytes(4, VHarm::statusCapacity));
static_assert(Transitorio::number - Transitorio::samples ==
              Transitorio::channelCount * BoundedArrayBytes(4, Transitorio::capacity));
static_assert(InrushCurrent::minCurve - InrushCurrent::maxCurve == BoundedArrayBytes(4, InrushCurrent::curveCapacity));
static_assert(InrushCurrent::hasMinCurve - InrushCurrent::statusFlags ==
              BoundedArrayBytes(4, InrushCurrent::statusCapacity));
static_assert(WavData::bytes == BoundedArrayBytes(8, WavData::sampleCapacity));
static_assert(EventoVessor::waveforms - EventoVessor::sampleTimes ==
              BoundedArrayBytes(8, EventoVessor::sampleCapacity));
static_assert(EventoVessor::halfCycleTimes - EventoVessor::waveforms ==
              BoundedArrayBytes(WavData::bytes, EventoVessor::waveformCapacity));
static_assert(EventoVessor::halfCycles - EventoVessor::halfCycleTimes ==
              BoundedArrayBytes(8, EventoVessor::halfCycleCapacity));
static_assert(EventoVessor::halfCycles + BoundedArrayBytes(InfoCycData2::bytes, EventoVessor::halfCycleCapacity) ==
              364928);

}  // namespace layout

}  // namespace ks::db
