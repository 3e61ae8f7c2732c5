#include "app/pages/statistics/statistics.h"

#include <cmath>

#include "app/charts/kit/label_format.h"

namespace ks::statistics {

StatisticsTables RefreshStatistics(charts::TChart& chart, SummaryColumn& column, const Measurement& m,
                                   const StatChoice& choice, const StatCaptions& captions) {
  const ks::vector& items = m.records;
  const DateTime start = items.FirstTime();
  const DateTime end = items.LatestTime();
  const ParameterUnit unit = PrepareStatisticsChart(chart, captions);
  column[0] = WindowTimeText(start);
  column[1] = WindowTimeText(end);

  StatCollection c;
  ExtremeTable upper(ExtremeTable::Side::Upper);
  ExtremeTable lower(ExtremeTable::Side::Lower);
  const int32_t count = items.ItemCount();
  if (count > 0) {
    // The summary's window; the tables take every item.
    const int32_t first = items.FirstIndexFrom(start);
    const int32_t last = items.LastIndexUntil(end);
    const RecordKind& kind = KindOf(choice.typeCode);
    c.values.reserve(static_cast<size_t>(items.CountOfType(choice.typeCode)));
    for (int32_t i = 0; i < count; ++i) {
      if (items.InfoAt(i).typeCode != choice.typeCode) continue;
      const Base* record = items.ItemAt(i);
      if (!record) continue;
      if (i >= first && i <= last) {
        std::optional<double> v = StatRuleValue(kind.statCollect, *record, choice);
        if (v && !(kind.statNanSkip && std::isnan(*v))) c.Collect(*v, record->timeStamp);
      }
      if (std::optional<double> v = StatRuleValue(kind.statExtreme, *record, choice)) {
        upper.Offer(*v, record->timeStamp);
        lower.Offer(*v, record->timeStamp);
      }
    }
  }
  if (!c.values.empty()) {
    AddHistogram(chart, c.values);
    WriteSummaryRows(column, c, unit.unit, BandReference(m.config, choice));
  }
  return {upper.Rows(), lower.Rows()};
}

}  // namespace ks::statistics
