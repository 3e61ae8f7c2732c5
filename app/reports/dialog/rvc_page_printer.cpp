/*
 * Draws the page header through the frame, then places the chart's picture in a rectangle worked
 * out from the page size and the value the header returned.
 */
#include "app/reports/dialog/rvc_page_printer.h"

#include "app/reports/dialog/current_page_layout.h"
#include "app/reports/dialog/report_job.h"

namespace ks::reports {

void RvcPagePrinter::PrintPage(PageFrame& frame) {
  PrintCanvas& canvas = frame.job().canvas();
  const int w = canvas.PageWidth(), h = canvas.PageHeight();
  const int top = frame.DrawFittedPageHeader(w, h, CurrentPageTitle(head_), head_.windowCaption);
  if (!chart_) return;
  const PrintRect r = RvcChartRect(w, h, top);
  PrintChartPicture(canvas, pictures_, *chart_, r, ChartPictureFrame(r));
}

}  // namespace ks::reports
