#include "app/model/record_services.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "app/model/records.h"
#include "kestrum/record_images.h"

namespace ks {

bool DeleteRecordByType(Base* record) {
  if (!record) return true;
  return VisitRecordClass(record->type, [record](auto id) {
    using C = typename decltype(id)::type;
    if constexpr (std::is_void_v<C>) {
      return false;
    } else {
      delete static_cast<C*>(record);
      return true;
    }
  });
}

OwnedRecord CloneRecord(const Base& record) {
  return VisitRecordClass(record.type, [&record](auto id) {
    using C = typename decltype(id)::type;
    if constexpr (std::is_void_v<C>) {
      return OwnedRecord();
    } else {
      // The copy constructors follow the lineage and leave parts behind (a
      // Medida's status words, values beyond a count, unused channels): the
      // copy then takes every field through its family's assignment, deep
      // for the two classes that own heap data.
      OwnedRecord copy(new C(static_cast<const C&>(record)));
      CopyRecordContent(*copy, record);
      return copy;
    }
  });
}

size_t RecordClassBytes(uint8_t typeCode) {
  return VisitRecordClass(typeCode, [](auto id) -> size_t {
    using C = typename decltype(id)::type;
    if constexpr (std::is_void_v<C>)
      return 0;
    else
      return sizeof(C);
  });
}

bool TakesStoredImage(uint8_t typeCode) {
  if (typeCode >= db::kRecordCodeCount || !db::kCodeImages[typeCode].stored) return false;
  const size_t image = db::FamilyRecordSize(db::kCodeImages[typeCode].family);
  return VisitRecordClass(typeCode, [image](auto id) -> bool {
    using C = typename decltype(id)::type;
    if constexpr (std::is_void_v<C>)
      return false;
    else
      return std::is_trivially_copy_assignable_v<C> && std::is_trivially_destructible_v<C> && sizeof(C) >= image;
  });
}

Base* CloneRecordAt(void* place, const Base& record) {
  return VisitRecordClass(record.type, [&](auto id) -> Base* {
    using C = typename decltype(id)::type;
    if constexpr (std::is_void_v<C>) {
      return nullptr;
    } else if constexpr (std::is_trivially_copy_assignable_v<C> && std::is_trivially_destructible_v<C>) {
      // The copy constructor followed by the assignment of every field leaves
      // the image of record: for a class of plain fields one copy of its
      // bytes is the same, and the room is written once instead of twice.
      std::memcpy(place, &record, sizeof(C));
      return std::launder(static_cast<C*>(place));
    } else {
      // As CloneRecord: the copy constructor, then every field.
      C* copy = new (place) C(static_cast<const C&>(record));
      CopyRecordContent(*copy, record);
      return copy;
    }
  });
}

void DestroyRecordInPlace(Base* record) {
  if (!record) return;
  VisitRecordClass(record->type, [record](auto id) {
    using C = typename decltype(id)::type;
    if constexpr (!std::is_void_v<C>) static_cast<C*>(record)->~C();
  });
}

void CopyRecordContent(Base& dst, const Base& src) {
  switch (FamilyOf(src.type)) {
    case Family::Medida: static_cast<Medida&>(dst) = static_cast<const Medida&>(src); return;
    case Family::UnbalanceVn: static_cast<UnbalanceVn&>(dst) = static_cast<const UnbalanceVn&>(src); return;
    case Family::Pst: static_cast<Pst&>(dst) = static_cast<const Pst&>(src); return;
    case Family::Espectro: static_cast<Espectro&>(dst) = static_cast<const Espectro&>(src); return;
    case Family::VHarm: static_cast<VHarm&>(dst) = static_cast<const VHarm&>(src); return;
    case Family::Dip: static_cast<Dip&>(dst) = static_cast<const Dip&>(src); return;
    case Family::Interrupcion: static_cast<Interrupcion&>(dst) = static_cast<const Interrupcion&>(src); return;
    case Family::VRT: static_cast<VRT&>(dst) = static_cast<const VRT&>(src); return;
    case Family::Transitorio: static_cast<Transitorio&>(dst) = static_cast<const Transitorio&>(src); return;
    case Family::PerfilRMS: static_cast<PerfilRMS&>(dst) = static_cast<const PerfilRMS&>(src); return;
    case Family::MapaDeBits: static_cast<MapaDeBits&>(dst) = static_cast<const MapaDeBits&>(src); return;
    case Family::InrushCurrent: static_cast<InrushCurrent&>(dst) = static_cast<const InrushCurrent&>(src); return;
    case Family::EventoVessor: static_cast<EventoVessor&>(dst) = static_cast<const EventoVessor&>(src); return;
    case Family::Info: static_cast<Info&>(dst) = static_cast<const Info&>(src); return;
    case Family::Base:
    case Family::None: dst = src; return;
  }
}

}  // namespace ks
