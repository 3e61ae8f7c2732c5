// One value per record for the statistics: what a record of the chosen kind
// yields for a channel, a series and a harmonic order. Two rules per kind, both
// columns of the record-kind table: the collection rule of the summary and the
// histogram (stat_collect, with stat_nan_skip), and the rule of the
// extreme-value tables (stat_extreme).
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/model/base.h"
#include "app/model/container.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"
#include "app/model/trend_records.h"

namespace ks::statistics {

// Series index: the series list's item index minus 1.
inline constexpr int32_t kSeriesNone = -1;
inline constexpr int32_t kSeriesMinimum = 0;
inline constexpr int32_t kSeriesAverage = 1;
inline constexpr int32_t kSeriesMaximum = 2;

// The highest harmonic order of the harmonic tables.
inline constexpr int32_t kLastHarmonicOrder = 50;

// The running extremes start here, not at the extremes of a double.
inline constexpr double kMaximumStart = -999999.0;
inline constexpr double kMinimumStart = 999999.0;

// What the page has chosen: the parameter's type code, the channel bit of the
// chosen phase (0..3 voltage L1, L2, L3, N; 4..7 current; any other value
// matches no channel), the series and the harmonic order (-1 when the order
// list is not shown; the page parses it once per refresh).
struct StatChoice {
  uint8_t typeCode = 0;
  int32_t channel = -1;
  int32_t series = kSeriesNone;
  int32_t order = -1;
};

// The value a rule reads from a record, or none. The record is read through
// the family the rule names (the table's generator checks the pairing).
std::optional<double> StatRuleValue(StatRule rule, const Base& record, const StatChoice& choice);

// The collection rule of the record's kind, NaN skip included.
std::optional<double> CollectedValue(const Base& record, const StatChoice& choice);
// The extreme-table rule of the record's kind.
std::optional<double> RecordStatValue(const Base& record, const StatChoice& choice);
// The extreme-table value of item `index` of a store: none unless the item's
// type code is the chosen one.
std::optional<double> RecordStatValue(const ks::vector& items, int32_t index, const StatChoice& choice);

// The values of one pass and the running extremes with the time stamps of
// the records that set them.
struct StatCollection {
  std::vector<double> values;
  double maximum = kMaximumStart;
  double minimum = kMinimumStart;
  DateTime timeOfMax = 0.0;
  DateTime timeOfMin = 0.0;

  // Appends v; a strictly greater value becomes the maximum and, independently,
  // a strictly smaller one the minimum (a NaN is appended and never either).
  void Collect(double v, DateTime t) {
    values.push_back(v);
    if (v > maximum) {
      maximum = v;
      timeOfMax = t;
    }
    if (v < minimum) {
      minimum = v;
      timeOfMin = t;
    }
  }
};

// StatCollection::Collect on the caller's own running values.
inline void CollectInto(double v, DateTime t, std::vector<double>& values, DateTime& timeOfMax, DateTime& timeOfMin,
                        double& maximum, double& minimum) {
  values.push_back(v);
  if (v > maximum) {
    maximum = v;
    timeOfMax = t;
  }
  if (v < minimum) {
    minimum = v;
    timeOfMin = t;
  }
}

// The extractors of the per-channel and the single-value records, one instance
// per record class; they apply the per-channel and the single-value rule and
// collect into the caller's running values.
template <class Record>
void CollectStatValue(const Record* record, int32_t channel, int32_t series, std::vector<double>& values,
                      DateTime& timeOfMax, DateTime& timeOfMin, double& maximum, double& minimum) {
  static_assert(std::is_base_of_v<Medida, Record>);
  if (!MaskBit(channel, record->mask)) return;
  const size_t slot = static_cast<size_t>(MaskBitSlot(channel, record->mask));
  float v;
  if (series == kSeriesMinimum)
    v = record->minValues[slot];
  else if (series == kSeriesAverage)
    v = record->avgValues[slot];
  else if (series == kSeriesMaximum)
    v = record->maxValues[slot];
  else
    return;
  CollectInto(v, record->timeStamp, values, timeOfMax, timeOfMin, maximum, minimum);
}

template <class Record>
void CollectStatValueSingle(const Record* record, int32_t series, std::vector<double>& values, DateTime& timeOfMax,
                            DateTime& timeOfMin, double& maximum, double& minimum) {
  static_assert(std::is_base_of_v<UnbalanceVn, Record>);
  float v;
  if (series == kSeriesMinimum)
    v = record->minValue;
  else if (series == kSeriesAverage)
    v = record->avgValue;
  else if (series == kSeriesMaximum)
    v = record->maxValue;
  else
    return;
  CollectInto(v, record->timeStamp, values, timeOfMax, timeOfMin, maximum, minimum);
}

}  // namespace ks::statistics
