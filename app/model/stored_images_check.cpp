// The program's record classes against the record images the database keeps:
// a model class that changes its size, or a type code that changes family,
// fails the build here instead of changing the database's stored layout.
#include <cstddef>
#include <optional>

#include "app/model/base.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/record_kinds.h"
#include "app/model/trend_records.h"
#include "kestrum/record_images.h"

namespace ks {
namespace {

using db::FamilyRecordSize;
using db::StoredFamily;

static_assert(sizeof(Base) == sizeof(db::RecordHeaderImage));
static_assert(offsetof(Base, timeStamp) == db::kTimeStampOffset);
static_assert(offsetof(Base, type) == db::kTypeCodeOffset);
static_assert(offsetof(Base, mask) == offsetof(db::RecordHeaderImage, mask));

static_assert(sizeof(Medida) == FamilyRecordSize(StoredFamily::Medida));
static_assert(sizeof(UnbalanceVn) == FamilyRecordSize(StoredFamily::UnbalanceVn));
static_assert(sizeof(Pst) == FamilyRecordSize(StoredFamily::Pst));
static_assert(sizeof(Espectro) == FamilyRecordSize(StoredFamily::Espectro));
static_assert(sizeof(Dip) == FamilyRecordSize(StoredFamily::Dip));
static_assert(sizeof(VHarm) == FamilyRecordSize(StoredFamily::VHarm));
static_assert(sizeof(VRT) == FamilyRecordSize(StoredFamily::VRT));
static_assert(sizeof(Transitorio) == FamilyRecordSize(StoredFamily::Transitorio));
static_assert(sizeof(Interrupcion) == FamilyRecordSize(StoredFamily::Interrupcion));
static_assert(sizeof(InrushCurrent) == FamilyRecordSize(StoredFamily::InrushCurrent));
static_assert(sizeof(EventoVessor) == FamilyRecordSize(StoredFamily::EventoVessor));

// The database's family of a model family; none for the families whose
// records the database indexes without a copy.
constexpr std::optional<StoredFamily> StoredFamilyOf(Family f) {
  switch (f) {
    case Family::Medida: return StoredFamily::Medida;
    case Family::UnbalanceVn: return StoredFamily::UnbalanceVn;
    case Family::Pst: return StoredFamily::Pst;
    case Family::Espectro: return StoredFamily::Espectro;
    case Family::VHarm: return StoredFamily::VHarm;
    case Family::Dip: return StoredFamily::Dip;
    case Family::Interrupcion: return StoredFamily::Interrupcion;
    case Family::VRT: return StoredFamily::VRT;
    case Family::Transitorio: return StoredFamily::Transitorio;
    case Family::InrushCurrent: return StoredFamily::InrushCurrent;
    case Family::EventoVessor: return StoredFamily::EventoVessor;
    case Family::Base:
    case Family::PerfilRMS:
    case Family::MapaDeBits:
    case Family::Info:
    case Family::None: return std::nullopt;
  }
  return std::nullopt;
}

// Every type code: stored by the database exactly when its model family is a
// stored one, as that family, with the model's image size.
constexpr bool ModelAgreesWithStoredImages() {
  if (db::kRecordCodeCount != static_cast<size_t>(kTypeCodeCount)) return false;
  for (const RecordKind& t : kRecordKinds) {
    const db::CodeImage& image = db::kCodeImages[t.code];
    const std::optional<StoredFamily> model = StoredFamilyOf(t.family);
    if (image.stored != model.has_value() || image.stored != t.stored) return false;
    if (!image.stored) continue;
    if (image.family != *model) return false;
    if (FamilyRecordSize(image.family) != FamilySize(t.family)) return false;
  }
  return true;
}
static_assert(ModelAgreesWithStoredImages(),
              "the model's family of every type code must match the database's stored family");

}  // namespace
}  // namespace ks
