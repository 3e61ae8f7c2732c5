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

std::vector<QWidget*> ToolbarRow::Controls() const {
  std::vector<QWidget*> out;
  QLayout* l = bar_->layout();
  for (int i = 0; l && i < l->count(); ++i)
    if (QWidget* w = l->itemAt(i)->widget(); w && !w->isHidden()) out.push_back(w);
  return out;
}

std::vector<int> ToolbarRow::Pack(int width) const {
  std::vector<int> line;
  QLayout* l = bar_->layout();
  if (!l) return line;
  const QMargins m = l->contentsMargins();
  const int spacing = std::max(0, l->spacing());
  int x = m.left(), current = 0;
  bool first = true;
  for (QWidget* w : Controls()) {
    const int wide = w->sizeHint().width();
    if (!first && x + spacing + wide > width - m.right()) {
      ++current;
      x = m.left();
      first = true;
    }
    x += (first ? 0 : spacing) + wide;
    first = false;
    line.push_back(current);
  }
  return line;
}

int ToolbarRow::LinesFor(int width) const {
  if (bar_->sizeHint().width() <= width) return 1;
  const std::vector<int> line = Pack(width);
  return !line.empty() && line.back() == 1 ? 2 : 1;
}

void ToolbarRow::Place() {
  const int wanted = bar_->sizeHint().width();
  const int lines = LinesFor(width());
  QLayout* l = bar_->layout();
  if (lines == 2) {
    // Two lines at the row's width: the controls placed by hand.
    left_->hide();
    right_->hide();
    offset_ = 0;
    if (QLayout* own = layout()) own->activate();
    if (l) l->setEnabled(false);
    bar_->setGeometry(0, 0, window_->width(), 2 * kLineHeight);
    const std::vector<QWidget*> controls = Controls();
    const std::vector<int> line = Pack(width());
    const QMargins m = l ? l->contentsMargins() : QMargins();
    const int spacing = l ? std::max(0, l->spacing()) : 0;
    int x = m.left(), previous = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
      if (line[i] != previous) x = m.left();
      previous = line[i];
      const QSize hint = controls[i]->sizeHint();
      const int h = std::min(hint.height(), kLineHeight);
      controls[i]->setGeometry(x, line[i] * kLineHeight + (kLineHeight - h) / 2, hint.width(), h);
      x += hint.width() + spacing;
    }
  } else {
    if (l && !l->isEnabled()) {
      l->setEnabled(true);
      l->invalidate();
    }
    const bool scrolls = wanted > width();
    left_->setVisible(scrolls);
    right_->setVisible(scrolls);
    // The arrows take their room before the window's width is read.
    if (QLayout* own = layout()) own->activate();
    const int room = window_->width();
    offset_ = scrolls ? std::clamp(offset_, 0, std::max(0, wanted - room)) : 0;
    left_->setEnabled(offset_ > 0);
    right_->setEnabled(offset_ < wanted - room);
    bar_->setGeometry(-offset_, 0, std::max(wanted, room), window_->height());
    if (l) l->activate();
  }
  if (lines != lines_) {
    lines_ = lines;
    emit LinesChanged();
  }
}

}  // namespace ks::view
