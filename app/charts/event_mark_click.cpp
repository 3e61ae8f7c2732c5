#include "app/charts/event_mark_click.h"

#include <string>

#include "app/charts/series_helpers.h"

namespace ks::charts {

std::optional<double> EventMarkTimeAt(const TChart& chart, int x, int y) {
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const ChartSeries* series = chart.Series(s);
    const std::string& title = series->Title;
    const bool mark = title == kDipTitle || title == kSwellTitle || title == kVrtCrossTitle;
    const bool label = title == kLabelDuracionTitle;
    if (!mark && !label) continue;
    // A label has no pointer: a few pixels around its anchor take the click.
    const int point = series->Clicked(x, y, label ? 8 : 3);
    if (point < 0) continue;
    const double at = series->XValue(point);
    if (mark) return at;
    // The label stands in the middle of its interruption's bar.
    for (int b = 0; b < chart.SeriesCount(); ++b) {
      const auto* bar = dynamic_cast<const TChartShape*>(chart.Series(b));
      if (bar && bar->Title == kInterrTitle && bar->X0 <= at && at <= bar->X1) return bar->X0;
    }
  }
  return std::nullopt;
}

}  // namespace ks::charts
