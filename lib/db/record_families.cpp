#include "lib/db/record_families.h"

#include <array>

#include "app/model/type_codes.h"

namespace ks::db {

namespace {

// One switch on the family of the shared type-code table. Base, PerfilRMS,
// MapaDeBits and Info records get an index entry and no copy.
CodeRule MakeRule(uint32_t typeCode) {
  CodeRule r;
  if (typeCode > ks::kLastTypeCode) return r;
  r.known = true;
  r.stored = true;
  switch (ks::FamilyOf(static_cast<int>(typeCode))) {
    case ks::Family::Medida: r.family = StoredFamily::Medida; break;
    case ks::Family::UnbalanceVn: r.family = StoredFamily::UnbalanceVn; break;
    case ks::Family::Pst: r.family = StoredFamily::Pst; break;
    case ks::Family::Espectro: r.family = StoredFamily::Espectro; break;
    case ks::Family::Dip: r.family = StoredFamily::Dip; break;
    case ks::Family::VHarm: r.family = StoredFamily::VHarm; break;
    case ks::Family::VRT: r.family = StoredFamily::VRT; break;
    case ks::Family::Transitorio: r.family = StoredFamily::Transitorio; break;
    case ks::Family::Interrupcion: r.family = StoredFamily::Interrupcion; break;
    case ks::Family::InrushCurrent: r.family = StoredFamily::InrushCurrent; break;
    case ks::Family::EventoVessor: r.family = StoredFamily::EventoVessor; break;
    case ks::Family::Base:
    case ks::Family::PerfilRMS:
    case ks::Family::MapaDeBits:
    case ks::Family::Info:
    case ks::Family::None: r.stored = false; break;
  }
  return r;
}

}  // namespace

// Asked at every insert: the rules of all codes are made once.
CodeRule RuleOfCode(uint32_t typeCode) {
  static const std::array<CodeRule, 256> rules = [] {
    std::array<CodeRule, 256> t{};
    for (uint32_t c = 0; c < t.size(); ++c) t[c] = MakeRule(c);
    return t;
  }();
  return typeCode < rules.size() ? rules[typeCode] : CodeRule{};
}

// The stored sizes agree with the type-code table.
static_assert(FamilyRecordSize(StoredFamily::Medida) == ks::FamilySize(ks::Family::Medida));
static_assert(FamilyRecordSize(StoredFamily::UnbalanceVn) == ks::FamilySize(ks::Family::UnbalanceVn));
static_assert(FamilyRecordSize(StoredFamily::Pst) == ks::FamilySize(ks::Family::Pst));
static_assert(FamilyRecordSize(StoredFamily::Espectro) == ks::FamilySize(ks::Family::Espectro));
static_assert(FamilyRecordSize(StoredFamily::Dip) == ks::FamilySize(ks::Family::Dip));
static_assert(FamilyRecordSize(StoredFamily::VHarm) == ks::FamilySize(ks::Family::VHarm));
static_assert(FamilyRecordSize(StoredFamily::VRT) == ks::FamilySize(ks::Family::VRT));
static_assert(FamilyRecordSize(StoredFamily::Transitorio) == ks::FamilySize(ks::Family::Transitorio));
static_assert(FamilyRecordSize(StoredFamily::Interrupcion) == ks::FamilySize(ks::Family::Interrupcion));
static_assert(FamilyRecordSize(StoredFamily::InrushCurrent) == ks::FamilySize(ks::Family::InrushCurrent));
static_assert(FamilyRecordSize(StoredFamily::EventoVessor) == ks::FamilySize(ks::Family::EventoVessor));

}  // namespace ks::db
