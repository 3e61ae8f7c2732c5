#include "app/reports/dialog/chart_picture.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/charts/kit/chart_painter.h"
#include "app/reports/dialog/report_job.h"

namespace ks::reports {

void PaintChartPicture(QPainter& painter, charts::TChart& chart, const PrintRect& r) {
  const PrintRect frame = ChartPictureFrame(r);
  if (frame.bottom <= 0) return;
  chart.SetBounds(0, 0, frame.right, frame.bottom);
  // Painted straight onto the page, mapped from the frame onto the slot;
  // its texts are drawn at the resolution the kit lays them out with (the
  // screen's), so they keep their size relative to the frame whatever the
  // printer's resolution, and a PDF keeps vectors and texts.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double layoutDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 0;
  painter.save();
  painter.setViewport(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  painter.setWindow(0, 0, frame.right, frame.bottom);
  {
    const charts::PaintFontScale fonts(deviceDpi > 0 ? layoutDpi / deviceDpi : 1.0);
    charts::PaintChart(chart, painter);
  }
  painter.restore();
}

}  // namespace ks::reports
