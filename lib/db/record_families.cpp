#include "lib/db/record_families.h"

#include <array>

namespace ks::db {

// Asked at every insert: the rules of all codes are made once from the public
// table. Base, PerfilRMS, MapaDeBits and Info records get an index entry and
// no copy.
CodeRule RuleOfCode(uint32_t typeCode) {
  static const std::array<CodeRule, 256> rules = [] {
    std::array<CodeRule, 256> t{};
    for (const CodeImage& image : kCodeImages) {
      CodeRule& r = t[image.code];
      r.known = true;
      r.stored = image.stored;
      if (image.stored) r.family = image.family;
    }
    return t;
  }();
  return typeCode < rules.size() ? rules[typeCode] : CodeRule{};
}

}  // namespace ks::db
