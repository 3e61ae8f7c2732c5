// Services on records whose class is known only from their type code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/model/base.h"
#include "app/model/record_owner.h"

namespace ks {

// Destroys and frees record as an object of the class its type code names, so
// that the class's own destructor and size apply (records have no virtual
// destructor). A null record is nothing to do. A code outside 0..184 names no
// class: the record is left alone and false comes back.
bool DeleteRecordByType(Base* record);

// A new copy of record, made as the class its type code names, with every
// field of record (the same image, unlike the class's copy constructor);
// empty for a code outside 0..184.
OwnedRecord CloneRecord(const Base& record);

// The bytes an object of the class of a type code takes (0 outside 0..184).
size_t RecordClassBytes(uint8_t typeCode);
// The copy CloneRecord makes, built in place (room of RecordClassBytes bytes
// at least, aligned for any record); nullptr for a code outside 0..184.
Base* CloneRecordAt(void* place, const Base& record);
// Destroys a record built in place as the class its type code names,
// leaving its room to its owner.
void DestroyRecordInPlace(Base* record);

// True where an object of the class of a type code can take the stored image
// of its record as it is, byte for byte: a class of plain fields (a copy of
// its bytes assigns them), no smaller than the image the database keeps of its
// family; false for a code the database keeps no copy of, and outside 0..184.
bool TakesStoredImage(uint8_t typeCode);

// Copies every field of src into dst, both of the same type code, through the
// root class of their family (the classes of a family share its layout).
void CopyRecordContent(Base& dst, const Base& src);

}  // namespace ks
