#include "app/view/toolbar_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace ks::view {

ToolbarRow::ToolbarRow(QWidget* bar)
    : QWidget(bar->parentWidget()),
      bar_(bar),
      window_(new QWidget(this)),
      left_(new QToolButton(this)),
      right_(new QToolButton(this)) {
  setObjectName(bar->objectName() + QStringLiteral("Row"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  left_->setArrowType(Qt::LeftArrow);
  right_->setArrowType(Qt::RightArrow);
  for (QToolButton* b : {left_, right_}) {
    b->setAutoRaise(true);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
  }
  row->addWidget(left_);
  row->addWidget(window_, 1);
  row->addWidget(right_);
  bar_->setParent(window_);
  bar_->show();
  bar_->installEventFilter(this);
  connect(left_, &QToolButton::clicked, this, [this] { ScrollBy(-std::max(40, window_->width() / 2)); });
  connect(right_, &QToolButton::clicked, this, [this] { ScrollBy(std::max(40, window_->width() / 2)); });
}

void ToolbarRow::ScrollBy(int pixels) {
  offset_ += pixels;
  Place();
}

void ToolbarRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Place();
}

bool ToolbarRow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == bar_) {
    // Captions and controls that come and go change the width it asks for.
    if (e->type() == QEvent::LayoutRequest) Place();
    if (e->type() == QEvent::Wheel && left_->isVisible()) {
      const auto* wheel = static_cast<QWheelEvent*>(e);
      const QPoint d = wheel->angleDelta();
      ScrollBy(-(d.x() != 0 ? d.x() : d.y()) / 2);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void ToolbarRow::Place() {
  const int wanted = bar_->sizeHint().width();
  const bool scrolls = wanted > width();
  left_->setVisible(scrolls);
  right_->setVisible(scrolls);
  // The arrows take their room before the window's width is read.
  if (QLayout* l = layout()) l->activate();
  const int room = window_->width();
  offset_ = scrolls ? std::clamp(offset_, 0, std::max(0, wanted - room)) : 0;
  left_->setEnabled(offset_ > 0);
  right_->setEnabled(offset_ < wanted - room);
  bar_->setGeometry(-offset_, 0, std::max(wanted, room), window_->height());
}

}  // namespace ks::view
