#include "app/reports/dialog/panel_page_printer.h"

#include <algorithm>

#include "app/reports/dialog/current_page_layout.h"

namespace ks::reports {

PanelPagePrinter::PanelPagePrinter(CurrentPageHead head, PanelCharts panel, ChartPictures& pictures, int chartCount)
    : head_(std::move(head)),
      panel_(panel),
      pictures_(pictures),
      chartCount_(std::clamp(chartCount, 0, PanelCharts::kCharts)) {}

void PanelPagePrinter::PrintPage(PageFrame& frame) {
  PrintCanvas& canvas = frame.job().canvas();
  const int w = canvas.PageWidth(), h = canvas.PageHeight();
  frame.DrawPageHeader(w, h, CurrentPageTitle(head_), head_.windowCaption);
  const std::vector<bool> shown(panel_.shown.begin(), panel_.shown.begin() + chartCount_);
  const std::vector<PrintRect> rects = PanelChartRects(shown, w, h);
  if (rects.empty()) return;
  // One frame for every row: that of the first.
  const PrintRect pictureFrame = PanelPictureFrame(rects.front());
  size_t j = 0;
  for (int k = 0; k < chartCount_; ++k) {
    if (!panel_.shown[static_cast<size_t>(k)]) continue;
    if (charts::TChart* chart = panel_.charts[static_cast<size_t>(k)]) {
      const InkedLegendForPicture legend(*chart);
      PrintChartPicture(canvas, pictures_, *chart, rects[j], pictureFrame);
    }
    ++j;
  }
}

}  // namespace ks::reports
