// The record images the database keeps, as plain layouts: the families it
// keeps one typed vector of, the image size of each, the header fields it
// reads and the stored family of every type code. Byte counts only, no
// behaviour: the program's record classes must agree with these sizes (the
// program checks that at compile time); a change here changes the database's
// stored layout.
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

}  // namespace ks::db
