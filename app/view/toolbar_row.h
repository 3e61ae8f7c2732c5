// A page's toolbar row. The bar keeps the width its controls ask for; when
// the row is narrower, its controls wrap onto a second line where they fit
// on two, and otherwise (a narrow cascaded view) arrows at its ends scroll the
// bar along, as a tab bar's do, so that no caption is cut short.
#pragma once

#include <QWidget>
#include <vector>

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
  // The height of one line of controls.
  static constexpr int kLineHeight = 22;
  // The lines the bar takes in a row of that width: 1, or 2 where its
  // controls fit on two lines and not on one.
  int LinesFor(int width) const;

 signals:
  // The lines the row takes at its width changed: the sheet is laid out anew.
  void LinesChanged();

 public:
  // Scrolls the bar by so many pixels (kept within it).
  void ScrollBy(int pixels);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Place();
  // The bar's shown controls in their order, with the widths they ask for.
  std::vector<QWidget*> Controls() const;
  // The line of each control, packed into the width (one entry per control).
  std::vector<int> Pack(int width) const;
  QWidget* bar_;
  QWidget* window_;  // the stretch of the row the bar shows through
  QToolButton* left_;
  QToolButton* right_;
  int offset_ = 0;
  int lines_ = 1;
};

}  // namespace ks::view
