#include "app/view/scroll_window.h"

#include <QScrollBar>
#include <algorithm>

namespace ks::view {

void SetScrollWindow(QScrollBar& bar, int total, int page, int position) {
  page = std::clamp(page, 0, std::max(0, total));
  bar.setRange(0, std::max(0, total - page));
  bar.setPageStep(page);
  bar.setValue(std::clamp(position, 0, bar.maximum()));
}

int ScrollTotal(const QScrollBar& bar) { return bar.maximum() + bar.pageStep(); }

}  // namespace ks::view
