// Faults a person saw on the views of the demonstration files and the
// demonstration card, each caught on the real main window.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/shell/page_tour.h"
#include "tests/shell/page_tour_seen.h"

namespace ks::test {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

// A view downloaded beside another kept its tab row shifted right by the
// free width (Qt's layout of a bar whose last tab is hidden): five of its
// eight tabs out of reach and both scroll arrows dead, until maximised.
TEST(ViewSeen, DownloadedEventViewKeepsEveryTabWithinReach) {
  TourWindow w;
  ASSERT_NE(w.OpenDemo("demo.hxqo"), nullptr);
  for (size_t store = 0; store < 3; ++store) {
    view::TVen* v = w.DownloadStore(store);
    ASSERT_NE(v, nullptr) << w.StoreName(store);
    EXPECT_EQ(Joined(TabReachFaults(*v)), "") << w.StoreName(store);
    // A resize by a pixel and a visit of every tab keep it so.
    v->parentWidget()->resize(v->parentWidget()->width() + 1, v->parentWidget()->height());
    QApplication::processEvents();
    for (int page : VisiblePages(*v)) TourWindow::ShowPage(*v, page);
    EXPECT_EQ(Joined(TabReachFaults(*v)), "") << w.StoreName(store) << " after a resize and every tab";
  }
  SavePicture(w.main(), "view_seen_event_tabs");
}

}  // namespace
}  // namespace ks::test
