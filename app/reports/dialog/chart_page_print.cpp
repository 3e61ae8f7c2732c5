/*
 * Prints a page's header band and its chart pictures. Each picture is painted from a frame of
 * logical units stretched into its page rectangle, and its bottom and right edges are then covered
 * in white, an order that matters because the picture would otherwise draw over the white. A page
 * without a chart gets its header alone.
 */
#include "app/reports/dialog/chart_page_print.h"

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/reports/dialog/current_page_layout.h"
#include "app/reports/dialog/report_job.h"

namespace ks::reports {

std::string CurrentPageTitle(const CurrentPageHead& head) {
  using texts::Label;
  using texts::Tx;
  // Both ends with their time of day, midnight too: a period that ends at
  // 00:00:00 would otherwise end on a bare date.
  const auto at = [](double t) {
    return charts::FormatDateTimePicture("ddddd", t) + " " + charts::FormatDateTimePicture("tt", t);
  };
  return head.pageCaption + ". " + Tx(Label::CadenaFrom) + at(head.from) + Tx(Label::CadenaToConEspacio) + at(head.to);
}

PrintRect PanelPictureFrame(const PrintRect& r) {
  const int w = r.right - r.left;
  // Avoids dividing by zero; PrintChartPicture takes the zero height as nothing to draw.
  if (w <= 0) return {0, 0, 1000, 0};
  // Keeps the proportions of r: 500 by 300 gives 1000 / 500 x 300 = 600.
  return {0, 0, 1000, static_cast<int>(1000.0 / w * (r.bottom - r.top))};
}

void EraseChartPictureEdges(PrintCanvas& canvas, const PrintRect& r) {
  canvas.FillWhite({r.left, r.bottom - 10, r.right, r.bottom + 10});
  canvas.FillWhite({r.right - 10, r.top, r.right + 10, r.bottom});
}

void PrintChartPicture(PrintCanvas& canvas, ChartPictures& pictures, charts::TChart& chart, const PrintRect& r,
                       const PrintRect& frame) {
  if (frame.bottom <= 0) return;
  pictures.Paint(canvas, chart, r, frame);
  EraseChartPictureEdges(canvas, r);
}

void PrintHeaderAndWideChart(PageFrame& frame, const CurrentPageHead& head, ChartPictures& pictures,
                             charts::TChart* chart) {
  PrintCanvas& canvas = frame.job().canvas();
  const int w = canvas.PageWidth(), h = canvas.PageHeight();
  frame.DrawPageHeader(w, h, CurrentPageTitle(head), head.windowCaption);
  if (!chart) return;
  const PrintRect r = StatisticsChartRect(w, h);
  // Must be a named object: a temporary would restore the colour before the picture is painted.
  const WhiteChartForPicture white(*chart);
  PrintChartPicture(canvas, pictures, *chart, r, ChartPictureFrame(r));
}

}  // namespace ks::reports
