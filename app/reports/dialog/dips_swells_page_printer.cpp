#include "app/reports/dialog/dips_swells_page_printer.h"

#include "app/reports/dialog/report_job.h"

namespace ks::reports {

void DipsSwellsPagePrinter::PrintPage(PageFrame& frame) {
  PrintCanvas& canvas = frame.job().canvas();
  const int w = canvas.PageWidth(), h = canvas.PageHeight();
  frame.DrawPageHeader(w, h, CurrentPageTitle(head_), head_.windowCaption);
  if (chart_) {
    const PrintRect r = StatisticsChartRect(w, h);
    const WhiteChartForPicture white(*chart_);
    PrintChartPicture(canvas, pictures_, *chart_, r, ChartPictureFrame(r));
  }
  WriteDipsSwellsGrids(canvas, dips_, swells_);
}

}  // namespace ks::reports
