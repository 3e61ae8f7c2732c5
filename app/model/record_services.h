// Services on records whose class is known only from their type code.
#pragma once

#include "app/model/base.h"

namespace ks {

// Destroys and frees record as an object of the class its type code names, so
// that the class's own destructor and size apply (records have no virtual
// destructor). A null record is nothing to do. A code outside 0..184 names no
// class: the record is left alone and false comes back.
bool DeleteRecordByType(Base* record);

}  // namespace ks
