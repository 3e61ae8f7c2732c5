#include "app/reports/dialog/chart_picture.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/charts/kit/chart_painter.h"
#include "app/reports/dialog/report_job.h"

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

// The painter's state, saved and restored around the picture.
class SavedPainter {
 public:
  explicit SavedPainter(QPainter& p) : p_(p) { p_.save(); }
  ~SavedPainter() { p_.restore(); }
  SavedPainter(const SavedPainter&) = delete;
  SavedPainter& operator=(const SavedPainter&) = delete;

 private:
  QPainter& p_;
};

}  // namespace

void PaintChartInFrame(QPainter& painter, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) {
  if (frame.right <= 0 || frame.bottom <= 0) return;
  // The kit lays its texts out at the screen's resolution; drawn at that
  // resolution on the page they keep their size against the frame whatever
  // the printer's resolution.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double layoutDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 0;
  const SavedPainter saved(painter);
  painter.setViewport(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  painter.setWindow(0, 0, frame.right, frame.bottom);
  // Nothing of the chart outside its rectangle (a curve running off its
  // axes stays on the chart, as the chart's widget keeps it on screen).
  painter.setClipRect(QRect(0, 0, frame.right, frame.bottom));
  const ChartInFrame inFrame(chart, frame);
  const charts::PaintFontScale fonts(deviceDpi > 0 ? layoutDpi / deviceDpi : 1.0);
  charts::PaintChart(chart, painter);
}

void PaintChartPicture(QPainter& painter, charts::TChart& chart, const PrintRect& r) {
  PaintChartInFrame(painter, chart, r, ChartPictureFrame(r));
}

void QtChartPictures::Paint(PrintCanvas&, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) {
  PaintChartInFrame(painter_, chart, r, frame);
}

}  // namespace ks::reports
