// Every record class of the data model, and the one switch from a type code to
// its class.
#pragma once

#include <type_traits>

#include "app/model/base.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/medida_classes.h"
#include "app/model/record_kinds.h"
#include "app/model/trend_records.h"

namespace ks {

// Calls f(std::type_identity<C>{}) with the class C of a type code and returns
// its result; calls f(std::type_identity<void>{}) for codes 185..255. Code that
// behaves by record kind (delete, copy, read, write) switches here once.
template <typename F>
decltype(auto) VisitRecordClass(uint8_t code, F&& f) {
  switch (code) {
#define KS_RECORD_KIND(code, cls, ...) \
  case code:                           \
    return f(std::type_identity<cls>{});
#include "app/model/record_kinds.inc"
#undef KS_RECORD_KIND
    default: return f(std::type_identity<void>{});
  }
}

}  // namespace ks
