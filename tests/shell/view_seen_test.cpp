// Faults a person saw on the views of the demonstration files and the
// demonstration card, each caught on the real main window.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/shell/page_tour.h"
#include "tests/shell/page_tour_seen.h"

namespace ks::test {
namespace {

using namespace ks::charts;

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

// The card's half-cycle records held their words as minimum < maximum <
// average, so a downloaded RMS event drew Avg above Max; its current chart
// was titled with the voltage's name, "BN (A)".
TEST(ViewSeen, DownloadedRmsEventDrawsMinBelowAvgBelowMaxWithCurrentNames) {
  TourWindow w;
  view::TVen* v = w.DownloadStore(0);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->Pages()->isTabVisible(kPageRMSEvent));
  TourWindow::ShowPage(*v, kPageRMSEvent);
  EXPECT_EQ(Joined(TripleFaults(*v)), "");
  int currents = 0;
  for (const auto& [place, chart] : ShownCharts(*v)) {
    const std::string& title = chart->LeftAxis().Title.Caption;
    if (place < 4) continue;
    ++currents;
    EXPECT_EQ(title.find('N'), title.rfind('N')) << title;  // no "BN", "L2N"
    EXPECT_NE(title.find("(A)"), std::string::npos) << title;
    EXPECT_EQ(title.find("N ("), std::string::npos) << title;
  }
  EXPECT_GT(currents, 0);
  SavePicture(w.main(), "view_seen_rms_event");
}

// The Spreadsheet's Date column cut a time stamp with milliseconds
// ("04/03/2013 09:48:10 500m...").
TEST(ViewSeen, SpreadsheetDateColumnShowsWholeTimeStamps) {
  TourWindow w;
  view::TVen* v = w.DownloadStore(0);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->Pages()->isTabVisible(kPageSpreadsheet));
  TourWindow::ShowPage(*v, kPageSpreadsheet);
  EXPECT_EQ(Joined(ElidedTextFaults(*v)), "");
}

// The Summary's grids kept the form's column widths, too narrow for the
// program's font: "Power measurement method" was cut.
TEST(ViewSeen, SummaryGridsShowWholeTexts) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("monitor.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageSummary);
  EXPECT_EQ(Joined(ElidedTextFaults(*v)), "");
}

}  // namespace
}  // namespace ks::test
