#include "app/pages/statistics/stat_extremes.h"

#include "app/charts/kit/label_format.h"

namespace ks::statistics {

ExtremeTable::ExtremeTable(Side side) : upper_(side == Side::Upper) {
  values_.fill(upper_ ? kMaximumStart : kMinimumStart);
}

void ExtremeTable::Offer(double v, DateTime time) {
  if (!Before(v, values_[4])) return;
  size_t k = 0;
  while (!Before(v, values_[k])) ++k;
  for (size_t j = 4; j > k; --j) {
    values_[j] = values_[j - 1];
    times_[j] = times_[j - 1];
  }
  values_[k] = v;
  times_[k] = time;
}

ExtremeRows ExtremeTable::Rows() const {
  ExtremeRows rows;
  for (size_t r = 0; r < 5; ++r) {
    if (times_[r] == 0) continue;
    rows[r][0] = charts::FormatTimeStampText(times_[r]);
    rows[r][1] = charts::FormatFloatPicture("0.####", values_[r]);
  }
  return rows;
}

namespace {

ExtremeRows FillExtremes(ExtremeTable::Side side, const ks::vector& items, const StatChoice& choice) {
  ExtremeTable table(side);
  const int32_t count = items.ItemCount();
  for (int32_t i = 0; i < count; ++i) {
    if (items.InfoAt(i).typeCode != choice.typeCode) continue;
    const Base* record = items.ItemAt(i);
    if (!record) continue;
    if (std::optional<double> v = RecordStatValue(*record, choice)) table.Offer(*v, record->timeStamp);
  }
  return table.Rows();
}

}  // namespace

ExtremeRows FillUpperExtremes(const ks::vector& items, uint8_t typeCode, int32_t channel, int32_t series,
                              int32_t order) {
  return FillExtremes(ExtremeTable::Side::Upper, items, {typeCode, channel, series, order});
}

ExtremeRows FillLowerExtremes(const ks::vector& items, uint8_t typeCode, int32_t channel, int32_t series,
                              int32_t order) {
  return FillExtremes(ExtremeTable::Side::Lower, items, {typeCode, channel, series, order});
}

}  // namespace ks::statistics
