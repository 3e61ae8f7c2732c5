/*
 * Hands an expiring OwnedRecord to the type-code dispatch.
 */
#include "app/model/record_owner.h"

#include "app/model/record_services.h"

namespace ks {

// The type code must still name the class constructed.
void RecordDeleter::operator()(Base* record) const { DeleteRecordByType(record); }

}  // namespace ks
