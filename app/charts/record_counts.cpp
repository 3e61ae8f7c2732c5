/*
 * Maps a record code to its rows in the count table and tests a range of rows for records.
 */
#include "app/charts/record_counts.h"

namespace ks::charts {

namespace {
std::array<CodeCounters, 256> BuildCountersOfCode() {
  std::array<CodeCounters, 256> out{};
  for (int row = 0; row < kCountRows; ++row) {
    const CountRowInfo& r = kCountRowTable[row];
    // A code may have one row per group; of two rows with the same code and group the later one
    // stays.
    CodeCounters& c = out[r.code];
    switch (r.group) {
      case CountGroup::Own: c.own = row; break;
      case CountGroup::Voltage: c.voltage = row; break;
      case CountGroup::Current: c.current = row; break;
      case CountGroup::AllChannels: c.allChannels = row; break;
      case CountGroup::Screens: break;
    }
  }
  return out;
}
}  // namespace

const CodeCounters& CountersOfCode(uint8_t code) {
  // Built at the first call; 256 entries cover every uint8_t.
  static const std::array<CodeCounters, 256> table = BuildCountersOfCode();
  return table[code];
}

bool RecordCountTable::AnyPresent(CountRow first, CountRow last) const {
  for (int r = first; r <= last; ++r)
    if (value[r] > 0) return true;
  return false;
}

}  // namespace ks::charts
