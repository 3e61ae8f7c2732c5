// A page's toolbar row. The bar keeps the width its controls ask for; when
// the row is narrower (a cascaded view), arrows at its ends scroll the bar
// along, as a tab bar's do, so that no caption is cut short.
#pragma once

#include <QWidget>

class QToolButton;

namespace ks::view {

class ToolbarRow : public QWidget {
  Q_OBJECT

 public:
  // Takes the bar (a widget of the sheet with its controls in a row) into a
  // row at the bar's place.
  explicit ToolbarRow(QWidget* bar);
  QWidget* bar() const { return bar_; }
  // Pixels of the bar scrolled out on the left.
  int offset() const { return offset_; }
  // Scrolls the bar by so many pixels (kept within it).
  void ScrollBy(int pixels);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Place();
  QWidget* bar_;
  QWidget* window_;  // the stretch of the row the bar shows through
  QToolButton* left_;
  QToolButton* right_;
  int offset_ = 0;
};

}  // namespace ks::view
