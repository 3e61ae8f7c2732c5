// The chart pictures of the current-page printers on the page's painter: the
// chart laid out in its frame and drawn straight through to the page's
// painter mapped onto the target rectangle, lines as vectors and texts as
// texts (a PDF keeps both, and its texts stay searchable), the texts at the
// size the chart kit laid them out with against the frame. The chart may be
// one the view shows: its bounds are changed only while the picture is
// taken, with its widget detached, and come back after.
#pragma once

#include <QPainter>

#include "app/reports/dialog/chart_page_print.h"

namespace ks::reports {

// Paints chart laid out in frame (0, 0, 1000, height) into r; the painter's
// mapping is saved before and restored after.
void PaintChartInFrame(QPainter& painter, charts::TChart& chart, const PrintRect& r, const PrintRect& frame);

class QtChartPictures : public ChartPictures {
 public:
  explicit QtChartPictures(QPainter& painter) : painter_(painter) {}
  void Paint(PrintCanvas& canvas, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) override;

 private:
  QPainter& painter_;
};

}  // namespace ks::reports
