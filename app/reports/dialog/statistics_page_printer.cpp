#include "app/reports/dialog/statistics_page_printer.h"

#include "app/reports/dialog/report_job.h"

namespace ks::reports {

void StatisticsPagePrinter::PrintPage(PageFrame& frame) {
  PrintCanvas& canvas = frame.job().canvas();
  const int w = canvas.PageWidth(), h = canvas.PageHeight();
  frame.DrawPageHeader(w, h, CurrentPageTitle(head_), head_.windowCaption);
  if (chart_) {
    const PrintRect r = StatisticsChartRect(w, h);
    const WhiteChartForPicture white(*chart_);
    PrintChartPicture(canvas, pictures_, *chart_, r, ChartPictureFrame(r));
  }
  WriteStatisticsTables(canvas, tables_);
}

}  // namespace ks::reports
