// Helpers of the record declarations.
//
// offsetof on the record classes: they derive from Base, so they are not
// standard-layout, and g++ warns although it gives the exact offsets. The
// layout asserts switch that warning off around themselves.
#pragma once

#include <cstddef>

#include "app/model/record_kinds.h"

#define KS_LAYOUT_CHECKS_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define KS_LAYOUT_CHECKS_END _Pragma("GCC diagnostic pop")

// The head of a record class: its parent alias and its own type code (every
// class has its own, so a class never answers with its parent's code).
#define KS_RECORD_HEAD(Name, ParentT) \
 public:                              \
  using Parent = ParentT;             \
  static constexpr uint8_t kTypeCode = code::Name;
