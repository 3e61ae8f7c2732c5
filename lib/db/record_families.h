// Which typed vector keeps the copy of a record, by its type code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ks::db {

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

// The outcome for one type code: a known code with or without a stored copy.
struct CodeRule {
  bool known = false;      // a code of a record class (0..184)
  bool stored = false;     // a copy is kept in a typed vector
  StoredFamily family = StoredFamily::Medida;
};

CodeRule RuleOfCode(uint32_t typeCode);

// The record size of a stored family, from the shared record layouts.
constexpr size_t FamilyRecordSize(StoredFamily family) {
  switch (family) {
    case StoredFamily::Medida: return 184;
    case StoredFamily::UnbalanceVn: return 32;
    case StoredFamily::Pst: return 104;
    case StoredFamily::Espectro: return 1712;
    case StoredFamily::Dip: return 48;
    case StoredFamily::VHarm: return 4976;
    case StoredFamily::VRT: return 32;
    case StoredFamily::Transitorio: return 41056;
    case StoredFamily::Interrupcion: return 32;
    case StoredFamily::InrushCurrent: return 2024;
    case StoredFamily::EventoVessor: return 364928;
  }
  return 0;
}

// The largest record size of all stored families.
constexpr size_t LargestRecordSize() {
  size_t m = 0;
  for (size_t i = 0; i < kStoredFamilyCount; ++i) {
    const size_t s = FamilyRecordSize(static_cast<StoredFamily>(i));
    if (s > m) m = s;
  }
  return m;
}

}  // namespace ks::db
