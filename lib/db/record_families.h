// Which typed vector keeps the copy of a record, by its type code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/model/base.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/trend_records.h"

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

// Where the type code lies in a record's header.
inline constexpr size_t kTypeCodeOffset = offsetof(ks::Base, type);
inline constexpr size_t kTimeStampOffset = offsetof(ks::Base, timeStamp);

// The outcome for one type code: a known code with or without a stored copy.
struct CodeRule {
  bool known = false;      // a code of a record class (0..184)
  bool stored = false;     // a copy is kept in a typed vector
  StoredFamily family = StoredFamily::Medida;
};

CodeRule RuleOfCode(uint32_t typeCode);

// The record size of a stored family: sizeof its class in the shared layouts.
constexpr size_t FamilyRecordSize(StoredFamily family) {
  switch (family) {
    case StoredFamily::Medida: return sizeof(ks::Medida);
    case StoredFamily::UnbalanceVn: return sizeof(ks::UnbalanceVn);
    case StoredFamily::Pst: return sizeof(ks::Pst);
    case StoredFamily::Espectro: return sizeof(ks::Espectro);
    case StoredFamily::Dip: return sizeof(ks::Dip);
    case StoredFamily::VHarm: return sizeof(ks::VHarm);
    case StoredFamily::VRT: return sizeof(ks::VRT);
    case StoredFamily::Transitorio: return sizeof(ks::Transitorio);
    case StoredFamily::Interrupcion: return sizeof(ks::Interrupcion);
    case StoredFamily::InrushCurrent: return sizeof(ks::InrushCurrent);
    case StoredFamily::EventoVessor: return sizeof(ks::EventoVessor);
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
