// Which typed vector keeps the copy of a record, by its type code. The stored
// layouts themselves are the public record images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrum/record_images.h"

namespace ks::db {

// The outcome for one type code: a known code with or without a stored copy.
struct CodeRule {
  bool known = false;   // a code of a record class (0..184)
  bool stored = false;  // a copy is kept in a typed vector
  StoredFamily family = StoredFamily::Medida;
};

CodeRule RuleOfCode(uint32_t typeCode);

}  // namespace ks::db
