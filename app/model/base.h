// The 16-byte header of every record: time stamp, type code, channel mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/model/record_kinds.h"

namespace ks {

// A date-time: days since 1899-12-30, the fraction being the time of day.
using DateTime = double;

class Base {
 public:
  static constexpr uint8_t kTypeCode = code::Base;

  Base() : type(kTypeCode) {}
  Base(const Base&) = default;
  Base& operator=(const Base&) = default;

  DateTime timeStamp = 0.0;
  uint8_t type;
  uint8_t mask = 0;
  uint8_t pad[6] = {};  // explicit: g++ would reuse a base's tail padding otherwise
};

static_assert(sizeof(Base) == 16);
static_assert(offsetof(Base, timeStamp) == 0);
static_assert(offsetof(Base, type) == 8);
static_assert(offsetof(Base, mask) == 9);

}  // namespace ks
