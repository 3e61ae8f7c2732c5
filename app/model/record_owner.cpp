#include "app/model/record_owner.h"

#include "app/model/records.h"

namespace ks {

// Frees a record as the root class of its family: the classes of a family add
// no fields to their root, so the root's destructor releases everything.
void RecordDeleter::operator()(Base* r) const {
  if (!r) return;
  switch (FamilyOf(r->type)) {
    case Family::Medida: delete static_cast<Medida*>(r); return;
    case Family::UnbalanceVn: delete static_cast<UnbalanceVn*>(r); return;
    case Family::Pst: delete static_cast<Pst*>(r); return;
    case Family::Espectro: delete static_cast<Espectro*>(r); return;
    case Family::VHarm: delete static_cast<VHarm*>(r); return;
    case Family::Dip: delete static_cast<Dip*>(r); return;
    case Family::Interrupcion: delete static_cast<Interrupcion*>(r); return;
    case Family::VRT: delete static_cast<VRT*>(r); return;
    case Family::Transitorio: delete static_cast<Transitorio*>(r); return;
    case Family::PerfilRMS: delete static_cast<PerfilRMS*>(r); return;
    case Family::MapaDeBits: delete static_cast<MapaDeBits*>(r); return;
    case Family::InrushCurrent: delete static_cast<InrushCurrent*>(r); return;
    case Family::EventoVessor: delete static_cast<EventoVessor*>(r); return;
    case Family::Info: delete static_cast<Info*>(r); return;
    case Family::Base:
    case Family::None: delete r; return;
  }
}

}  // namespace ks
