// TEMPORARY until the shared record layouts land: sizes and codes by hand.
#include "lib/db/record_families.h"

namespace ks::db {

CodeRule RuleOfCode(uint32_t c) {
  CodeRule r;
  if (c > 184) return r;
  r.known = true;
  r.stored = true;
  auto in = [c](uint32_t a, uint32_t b) { return c >= a && c <= b; };
  if (c == 66 || c == 69 || c == 82 || c == 108) r.stored = false;
  else if (c == 6 || c == 13 || c == 57 || c == 70 || c == 85 || in(88, 90) || c == 116 || c == 117 ||
           in(120, 122) || c == 128 || in(130, 134) || c == 142 || in(171, 175) || in(177, 182))
    r.family = StoredFamily::UnbalanceVn;
  else if (c == 53 || c == 75 || c == 76 || c == 107) r.family = StoredFamily::Pst;
  else if (c == 65 || in(97, 99) || c == 105) r.family = StoredFamily::Espectro;
  else if (c == 68 || c == 80) r.family = StoredFamily::Dip;
  else if (in(92, 94) || c == 102 || c == 103 || c == 112) r.family = StoredFamily::VHarm;
  else if (c == 83) r.family = StoredFamily::VRT;
  else if (c == 84) r.family = StoredFamily::Transitorio;
  else if (c == 73 || c == 106) r.family = StoredFamily::Interrupcion;
  else if (c == 48) r.family = StoredFamily::InrushCurrent;
  else if (c == 95) r.family = StoredFamily::EventoVessor;
  return r;
}

}  // namespace ks::db
