/*
 * Prints the header and chart first, then the tables on the same canvas.
 */
#include "app/reports/dialog/statistics_page_printer.h"

namespace ks::reports {

void StatisticsPagePrinter::PrintPage(PageFrame& frame) {
  PrintHeaderAndWideChart(frame, head_, pictures_, chart_);
  WriteStatisticsTables(frame.job().canvas(), tables_);
}

}  // namespace ks::reports
