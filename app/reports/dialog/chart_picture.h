// A printed chart: the kit chart laid out in a frame 1000 logical units wide
// and painted straight onto the page through the canvas's painter, mapped
// onto the target rectangle, so a PDF keeps its vectors and its texts (at
// the size the chart kit laid them out with against the frame). The chart
// may be one the view shows: its bounds and widget change only while the
// picture is taken and come back after, also when painting throws.
#pragma once

#include <QPainter>

#include "app/charts/kit/chart.h"
#include "app/reports/dialog/chart_page_print.h"
#include "app/reports/dialog/print_canvas.h"

namespace ks::reports {

// Paints the chart laid out in frame (0, 0, width, height) into r, clipped
// to it; the painter's mapping is saved before and restored after.
void PaintChartInFrame(QPainter& painter, charts::TChart& chart, const PrintRect& r, const PrintRect& frame);

// The same in the report's frame of r (ChartPictureFrame).
void PaintChartPicture(QPainter& painter, charts::TChart& chart, const PrintRect& r);

// The current-page printers' pictures on a page's painter.
class QtChartPictures : public ChartPictures {
 public:
  explicit QtChartPictures(QPainter& painter) : painter_(painter) {}
  void Paint(PrintCanvas& canvas, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) override;

 private:
  QPainter& painter_;
};

}  // namespace ks::reports
