// Owning pointer to a record. Records have no virtual destructor: the deleter
// frees a record as the class of its type code (DeleteRecordByType).
#pragma once

#include <memory>

#include "app/model/base.h"

namespace ks {

struct RecordDeleter {
  void operator()(Base* record) const;
};

using OwnedRecord = std::unique_ptr<Base, RecordDeleter>;

}  // namespace ks
