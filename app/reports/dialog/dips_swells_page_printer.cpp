#include "app/reports/dialog/dips_swells_page_printer.h"

namespace ks::reports {

void DipsSwellsPagePrinter::PrintPage(PageFrame& frame) {
  PrintHeaderAndWideChart(frame, head_, pictures_, chart_);
  WriteDipsSwellsGrids(frame.job().canvas(), dips_, swells_);
}

}  // namespace ks::reports
