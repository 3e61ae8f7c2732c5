#include "app/reports/dialog/qt_chart_pictures.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include "app/charts/kit/chart_painter.h"

namespace ks::reports {

namespace {

// The chart's bounds and widget while its picture is taken in a frame.
class ChartInFrame {
 public:
  ChartInFrame(charts::TChart& chart, const PrintRect& frame)
      : chart_(chart),
        host_(chart.Host()),
        left_(chart.Left()),
        top_(chart.Top()),
        width_(chart.Width()),
        height_(chart.Height()) {
    chart_.SetHost(nullptr);
    chart_.SetBounds(0, 0, frame.right, frame.bottom);
  }
  ~ChartInFrame() {
    chart_.SetBounds(left_, top_, width_, height_);
    chart_.SetHost(host_);
  }
  ChartInFrame(const ChartInFrame&) = delete;
  ChartInFrame& operator=(const ChartInFrame&) = delete;

 private:
  charts::TChart& chart_;
  charts::ChartHost* host_;
  int left_, top_, width_, height_;
};

}  // namespace

void PaintChartInFrame(QPainter& painter, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) {
  if (frame.right <= 0 || frame.bottom <= 0) return;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    const ChartInFrame inFrame(chart, frame);
    // Recorded at the resolution the kit lays its texts out with (the
    // screen's): texts keep their size against the frame.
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
  // Nothing of the chart outside its rectangle (a curve running off its
  // axes stays on the chart, as the chart's widget keeps it on screen).
  painter.setClipRect(QRect(0, 0, frame.right, frame.bottom));
  renderer.render(&painter, QRectF(0, 0, frame.right, frame.bottom));
  painter.restore();
}

void QtChartPictures::Paint(PrintCanvas&, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) {
  PaintChartInFrame(painter_, chart, r, frame);
}

}  // namespace ks::reports
