#include "app/reports/dialog/qt_chart_pictures.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <climits>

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

// Hands every drawing call of a painter on the frame on to the page's
// painter, as vectors and texts. Fonts are given by point size at the
// frame's resolution (the screen's, which the chart kit lays its texts out
// with); on the page they get the same size against the frame.
class ForwardingEngine : public QPaintEngine {
 public:
  ForwardingEngine(QPainter& target, double fontScale)
      : QPaintEngine(QPaintEngine::AllFeatures),
        target_(target),
        base_(target.worldTransform()),
        fontScale_(fontScale) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& s) override {
    const QPaintEngine::DirtyFlags f = s.state();
    if (f & DirtyTransform) target_.setWorldTransform(s.transform() * base_);
    if (f & DirtyPen) target_.setPen(s.pen());
    if (f & DirtyBrush) target_.setBrush(s.brush());
    if (f & DirtyBrushOrigin) target_.setBrushOrigin(s.brushOrigin());
    if (f & DirtyBackground) target_.setBackground(s.backgroundBrush());
    if (f & DirtyBackgroundMode) target_.setBackgroundMode(s.backgroundMode());
    if (f & DirtyFont) target_.setFont(PageFont(s.font()));
    if (f & DirtyHints) target_.setRenderHints(s.renderHints());
    if (f & DirtyOpacity) target_.setOpacity(s.opacity());
    if (f & DirtyCompositionMode) target_.setCompositionMode(s.compositionMode());
    if (f & DirtyClipPath) target_.setClipPath(s.clipPath(), s.clipOperation());
    if (f & DirtyClipRegion) target_.setClipRegion(s.clipRegion(), s.clipOperation());
    if (f & DirtyClipEnabled) target_.setClipping(s.isClipEnabled());
  }
  void drawPath(const QPainterPath& path) override { target_.drawPath(path); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (mode == PolylineMode)
      target_.drawPolyline(points, count);
    else
      target_.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
  }
  void drawLines(const QLineF* lines, int count) override { target_.drawLines(lines, count); }
  void drawRects(const QRectF* rects, int count) override { target_.drawRects(rects, count); }
  void drawEllipse(const QRectF& r) override { target_.drawEllipse(r); }
  void drawPoints(const QPointF* points, int count) override { target_.drawPoints(points, count); }
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override { target_.drawPixmap(r, pm, sr); }
  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override {
    target_.drawImage(r, image, sr, flags);
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    target_.setFont(PageFont(item.font()));
    target_.drawText(p, item.text());
  }

 private:
  QFont PageFont(const QFont& font) const {
    QFont f = font;
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * fontScale_);
    return f;
  }
  QPainter& target_;
  QTransform base_;
  double fontScale_;
};

// A frame of the chart's size at the screen's resolution, drawn through the
// forwarding engine.
class FrameDevice : public QPaintDevice {
 public:
  FrameDevice(int width, int height, int dpi, QPainter& target)
      : width_(width),
        height_(height),
        dpi_(dpi),
        engine_(target, static_cast<double>(dpi) / std::max(1, target.device()->logicalDpiY())) {}
  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmWidthMM: return width_ * 254 / (10 * dpi_);
      case PdmHeightMM: return height_ * 254 / (10 * dpi_);
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  int width_, height_, dpi_;
  mutable ForwardingEngine engine_;
};

}  // namespace

void PaintChartInFrame(QPainter& painter, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) {
  if (frame.right <= 0 || frame.bottom <= 0) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
  painter.save();
  painter.setViewport(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  painter.setWindow(0, 0, frame.right, frame.bottom);
  // Nothing of the chart outside its rectangle (a curve running off its
  // axes stays on the chart, as the chart's widget keeps it on screen).
  painter.setClipRect(QRect(0, 0, frame.right, frame.bottom));
  try {
    const ChartInFrame inFrame(chart, frame);
    FrameDevice device(frame.right, frame.bottom, dpi, painter);
    QPainter p(&device);
    charts::PaintChart(chart, p);
  } catch (...) {
    painter.restore();
    throw;
  }
  painter.restore();
}

void QtChartPictures::Paint(PrintCanvas&, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) {
  PaintChartInFrame(painter_, chart, r, frame);
}

}  // namespace ks::reports
