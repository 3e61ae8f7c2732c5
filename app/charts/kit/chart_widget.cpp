/*
 * Ties a kit chart to a Qt widget in both directions. Registered as the chart's host, the widget
 * follows its bounds, repaint and destruction notices, while Qt's paint, mouse, key and menu
 * events become calls on the chart. Either may go first and then cuts the link, so the event
 * handlers test chart_.
 */
#include "app/charts/kit/chart_widget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "app/charts/kit/chart_painter.h"

namespace ks::charts {

namespace {
unsigned ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  unsigned s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}
MouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return mbRight;
  if (b == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}
// Qt keys as the virtual-key numbers the handlers compare with.
uint16_t VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Escape: return 27;
    // Letters and digits keep their Qt code, which equals the upper-case ASCII value: Key_A (0x41)
    // gives 65. Larger codes keep only their low 16 bits.
    default: return static_cast<uint16_t>(key & 0xFFFF);
  }
}
}  // namespace

ChartWidget::ChartWidget(TChart& chart, QWidget* parent) : QWidget(parent), chart_(&chart) {
  setMouseTracking(true);
  // Tab reaches a chart, so its cursors answer the keys without a mouse.
  setFocusPolicy(Qt::StrongFocus);
  chart.SetHost(this);
  ChartBoundsChanged(chart);
}

ChartWidget::~ChartWidget() {
  if (chart_) chart_->SetHost(nullptr);
}

void ChartWidget::ChartBoundsChanged(TChart& chart) {
  setGeometry(chart.Left(), chart.Top(), chart.Width(), chart.Height());
  setVisible(chart.Visible());
  update();
}

void ChartWidget::ChartRepaint(TChart&) { update(); }

void ChartWidget::ChartDestroyed(TChart&) {
  // deleteLater leaves the widget alive until the event loop gets to it, so chart_ is cleared
  // first: events arriving meanwhile do nothing, and the destructor doesn't call into the dead
  // chart.
  chart_ = nullptr;
  hide();
  deleteLater();
}

void ChartWidget::paintEvent(QPaintEvent*) {
  if (!chart_) return;
  QPainter p(this);
  PaintChart(*chart_, p);
}

void ChartWidget::mousePressEvent(QMouseEvent* e) {
  if (!chart_) return;
  const QPoint pt = e->position().toPoint();
  chart_->MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), pt.x(), pt.y());
}

void ChartWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!chart_) return;
  const QPoint pt = e->position().toPoint();
  chart_->MouseMove(ShiftOf(e->modifiers(), e->buttons()), pt.x(), pt.y());
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!chart_) return;
  const QPoint pt = e->position().toPoint();
  // On release, buttons() no longer holds the released button: after a plain left click the chart
  // gets mbLeft without ssLeft, whereas the press passed both.
  chart_->MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), pt.x(), pt.y());
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent*) {
  if (chart_) chart_->DblClick();
}

void ChartWidget::keyPressEvent(QKeyEvent* e) {
  if (!chart_) return;
  uint16_t key = VirtualKey(e->key());
  chart_->KeyDown(key, ShiftOf(e->modifiers(), Qt::NoButton));
}

void ChartWidget::contextMenuEvent(QContextMenuEvent* e) {
  // The cast is unchecked, so PopupMenu must point at a QMenu. popup() returns without waiting for
  // a choice.
  if (chart_ && chart_->PopupMenu) static_cast<QMenu*>(chart_->PopupMenu)->popup(e->globalPos());
}

// The sheet becomes the widget's Qt parent and so deletes it, unless the chart's end does so
// earlier.
void ChartSheet::AttachChart(TChart& chart) { new ChartWidget(chart, this); }

}  // namespace ks::charts
