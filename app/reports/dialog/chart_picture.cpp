#include "app/reports/dialog/chart_picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include "app/charts/kit/chart_painter.h"
#include "app/reports/dialog/report_job.h"

namespace ks::reports {

void PaintChartPicture(QPainter& painter, charts::TChart& chart, const PrintRect& r) {
  const PrintRect frame = ChartPictureFrame(r);
  if (frame.bottom <= 0) return;
  chart.SetBounds(0, 0, frame.right, frame.bottom);
  // Recorded as vectors at the resolution the kit lays its texts out with
  // (the screen's), then mapped onto the slot: texts keep their size
  // relative to the frame whatever the printer's resolution.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    const QScreen* screen = QGuiApplication::primaryScreen();
    svg.setResolution(screen ? qRound(screen->logicalDotsPerInch()) : 96);
    svg.setSize(QSize(frame.right, frame.bottom));
    svg.setViewBox(QRect(0, 0, frame.right, frame.bottom));
    QPainter p(&svg);
    charts::PaintChart(chart, p);
  }
  QSvgRenderer renderer(buffer.data());
  painter.save();
  painter.setViewport(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  painter.setWindow(0, 0, frame.right, frame.bottom);
  renderer.render(&painter, QRectF(0, 0, frame.right, frame.bottom));
  painter.restore();
}

}  // namespace ks::reports
