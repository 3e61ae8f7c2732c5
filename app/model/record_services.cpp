#include "app/model/record_services.h"

#include <type_traits>

#include "app/model/records.h"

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

}  // namespace ks
