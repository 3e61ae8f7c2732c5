// The type codes now live in the record-kind table.
#pragma once

#include "app/model/record_kinds.h"

namespace ks {
using TypeCodeInfo = RecordKind;
inline constexpr const auto& kTypeCodes = kRecordKinds;
}  // namespace ks
