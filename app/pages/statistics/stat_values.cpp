#include "app/pages/statistics/stat_values.h"

#include <cmath>

namespace ks::statistics {
namespace {

// The min/avg/max array of a per-channel record by series; nullptr for any
// other series.
const bounded_array<float, 8>* SeriesArray(const Medida& m, int32_t series) {
  switch (series) {
    case kSeriesMinimum: return &m.minValues;
    case kSeriesAverage: return &m.avgValues;
    case kSeriesMaximum: return &m.maxValues;
    default: return nullptr;
  }
}

// Element `slot` of the series' array, none for another series or a slot
// outside the array.
std::optional<double> SlotValue(const Medida& m, int32_t series, int slot) {
  const bounded_array<float, 8>* a = SeriesArray(m, series);
  if (!a || slot < 0 || slot >= static_cast<int>(bounded_array<float, 8>::capacity)) return std::nullopt;
  return (*a)[static_cast<size_t>(slot)];
}

std::optional<double> ChannelValue(const Medida& m, const StatChoice& c, int32_t series, int shift) {
  if (!MaskBit(c.channel, m.mask)) return std::nullopt;
  return SlotValue(m, series, MaskBitSlot(c.channel, m.mask) - shift);
}

// Harmonic table `table` at the chosen order; none for a table outside the
// record's four, an absent table or an order outside the table.
std::optional<double> HarmonicValue(const VHarm& h, int table, const StatChoice& c) {
  if (table < 0 || table > 3 || !MaskBit(table, h.mask)) return std::nullopt;
  if (c.order < 0 || c.order > kLastHarmonicOrder) return std::nullopt;
  const ArmMaxMedMin& e = h.harmonics[table][static_cast<size_t>(c.order)];
  switch (c.series) {
    case kSeriesMinimum: return e.min.real;
    case kSeriesAverage: return e.avg.real;
    case kSeriesMaximum: return e.max.real;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<double> StatRuleValue(StatRule rule, const Base& record, const StatChoice& c) {
  switch (rule) {
    case StatRule::None: return std::nullopt;
    case StatRule::PerChannel: return ChannelValue(static_cast<const Medida&>(record), c, c.series, 0);
    case StatRule::MaximumOnly:
      if (c.series != kSeriesMaximum) return std::nullopt;
      return ChannelValue(static_cast<const Medida&>(record), c, c.series, 0);
    case StatRule::AverageOnly:
      if (c.series != kSeriesAverage) return std::nullopt;
      return ChannelValue(static_cast<const Medida&>(record), c, c.series, 0);
    // The output currents: the mask holds the three output phases below them.
    case StatRule::ShiftedSlot: return ChannelValue(static_cast<const Medida&>(record), c, c.series, 3);
    case StatRule::ShiftedAverage:
      if (c.series != kSeriesAverage) return std::nullopt;
      return ChannelValue(static_cast<const Medida&>(record), c, c.series, 3);
    case StatRule::FirstSlot: return SlotValue(static_cast<const Medida&>(record), c.series, 0);
    case StatRule::Single: {
      const auto& u = static_cast<const UnbalanceVn&>(record);
      switch (c.series) {
        case kSeriesMinimum: return u.minValue;
        case kSeriesAverage: return u.avgValue;
        case kSeriesMaximum: return u.maxValue;
        default: return std::nullopt;
      }
    }
    case StatRule::SeriesIgnored: {
      const auto& p = static_cast<const Pst&>(record);
      if (!MaskBit(c.channel, p.mask)) return std::nullopt;
      return p.values[static_cast<size_t>(MaskBitSlot(c.channel, p.mask))];
    }
    case StatRule::Harmonic: return HarmonicValue(static_cast<const VHarm&>(record), c.channel, c);
    case StatRule::CurrentHarmonic: return HarmonicValue(static_cast<const VHarm&>(record), c.channel - 4, c);
  }
  return std::nullopt;
}

std::optional<double> CollectedValue(const Base& record, const StatChoice& choice) {
  const RecordKind& kind = KindOf(record.type);
  std::optional<double> v = StatRuleValue(kind.statCollect, record, choice);
  if (v && kind.statNanSkip && std::isnan(*v)) return std::nullopt;
  return v;
}

std::optional<double> RecordStatValue(const Base& record, const StatChoice& choice) {
  return StatRuleValue(KindOf(record.type).statExtreme, record, choice);
}

std::optional<double> RecordStatValue(const ks::vector& items, int32_t index, const StatChoice& choice) {
  if (index < 0 || index >= items.ItemCount() || items.InfoAt(index).typeCode != choice.typeCode) return std::nullopt;
  const Base* record = items.ItemAt(index);
  if (!record) return std::nullopt;
  return RecordStatValue(*record, choice);
}

}  // namespace ks::statistics
