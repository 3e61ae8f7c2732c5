// The tables of the five highest and the five lowest values of the chosen
// parameter over the whole store, each value with its record's time stamp.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/model/container.h"
#include "app/pages/statistics/stat_values.h"

namespace ks::statistics {

// Rows 1..5 of a table: the time stamp's text and the value's text; both
// empty for an empty slot.
using ExtremeRows = std::array<std::array<std::string, 2>, 5>;

// Five slots, slot 0 the best. An upper table starts its values at -999999
// and takes a value at or above its last slot's; a lower table starts at
// 999999 and takes one at or below it. A value goes before the entries it
// equals, so among equal values the later offered is listed first. A NaN
// never enters.
class ExtremeTable {
 public:
  enum class Side { Upper, Lower };
  explicit ExtremeTable(Side side);

  void Offer(double value, DateTime time);
  double Value(int slot) const { return values_[static_cast<size_t>(slot)]; }
  DateTime Time(int slot) const { return times_[static_cast<size_t>(slot)]; }
  // A slot whose time is still 0 is empty; the value shows as "0.####".
  ExtremeRows Rows() const;

 private:
  bool Before(double v, double slotValue) const { return upper_ ? v >= slotValue : v <= slotValue; }
  bool upper_;
  std::array<double, 5> values_;
  std::array<DateTime, 5> times_{};
};

// The tables over every item of the store, in index order, by the
// extreme-table rule of the chosen type code.
ExtremeRows FillUpperExtremes(const ks::vector& items, uint8_t typeCode, int32_t channel, int32_t series,
                              int32_t order);
ExtremeRows FillLowerExtremes(const ks::vector& items, uint8_t typeCode, int32_t channel, int32_t series,
                              int32_t order);

}  // namespace ks::statistics
