// A record of the class of a type code for the tests, built with the
// constructor arguments the program uses for a '5' instrument (topology 0,
// both flags set); its type is whatever the class stamps. Null for a code
// without a class.
#pragma once

#include <cstdint>
#include <type_traits>

#include "app/model/records.h"

namespace ks::test {

inline OwnedRecord NewRecordOfClass(uint8_t code) {
  return VisitRecordClass(code, [](auto t) -> OwnedRecord {
    using C = typename decltype(t)::type;
    if constexpr (std::is_void_v<C>)
      return OwnedRecord();
    else if constexpr (std::is_default_constructible_v<C>)
      return OwnedRecord(new C());
    else if constexpr (std::is_constructible_v<C, char, int32_t>)
      return OwnedRecord(new C('5', 0));
    else if constexpr (std::is_constructible_v<C, char, int32_t, bool, bool>)
      return OwnedRecord(new C('5', 0, true, true));
    else
      return OwnedRecord(new C(int32_t{0}));
  });
}

}  // namespace ks::test
