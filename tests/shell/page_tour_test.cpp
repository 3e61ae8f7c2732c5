// A new user's first look at every page: each demonstration file and each
// store of the demonstration card (downloaded through the real library), its
// pages visited in tab order and again, from a fresh start, in reverse order
// (some pages took faults from the page before). On each first visit,
// without a resize or a click: every shown chart has a plot, a series with
// points inside its axes, distinct axis labels and a time axis inside the
// view's window; every radio group has one button ticked; every channel box
// agrees with the chart it governs.
#include "tests/shell/page_tour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace ks::test {
namespace {

struct Measurement {
  std::string file;  // a demonstration file, or empty for a card store
  size_t store = 0;
};

std::vector<Measurement> Measurements() {
  std::vector<Measurement> all;
  for (const std::string& f : DemoFiles()) all.push_back({f, 0});
  for (size_t i = 0; i < tavik::store::Profile("events").stores.size(); ++i) all.push_back({std::string(), i});
  return all;
}

// What the tour meets and leaves, each with its reason:
// - the demonstration file keeps no power-harmonics table for NG, so the NG
//   chart's automatic order (3) has no points there (its THD is unticked).
bool Known(const std::string& measurement, const std::string& fault) {
  if (measurement != "demo.hxqo") return false;
  return fault.rfind("page 15 chart 3: no series with points", 0) == 0;
}

struct TourCase {
  Measurement measurement;
  bool reverse;
};

void PrintTo(const TourCase& c, std::ostream* os) {
  *os << (c.measurement.file.empty() ? "card store " + std::to_string(c.measurement.store) : c.measurement.file)
      << (c.reverse ? ", reversed" : ", in tab order");
}

class PageTour : public ::testing::TestWithParam<TourCase> {};

TEST_P(PageTour, EveryPageLooksRightOnItsFirstVisit) {
  const TourCase& c = GetParam();
  TourWindow w;
  view::TVen* view = c.measurement.file.empty() ? w.DownloadStore(c.measurement.store) : w.OpenDemo(c.measurement.file);
  const std::string name = c.measurement.file.empty() ? w.StoreName(c.measurement.store) : c.measurement.file;
  ASSERT_NE(view, nullptr) << name;
  ASSERT_TRUE(w.seam.messages.empty()) << name << ": " << w.seam.messages.front().text;
  std::vector<int> pages = VisiblePages(*view);
  ASSERT_FALSE(pages.empty()) << name;
  if (c.reverse) std::reverse(pages.begin(), pages.end());
  std::vector<std::string> faults;
  for (int page : pages) {
    TourWindow::ShowPage(*view, page);
    for (const std::string& f : PageFaults(w.main(), *view))
      if (!Known(name, f)) faults.push_back(f);
  }
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << name << (c.reverse ? ", pages in reverse order:" : ", pages in tab order:") << all;
}

std::vector<TourCase> Cases() {
  std::vector<TourCase> cases;
  for (bool reverse : {false, true})
    for (const Measurement& m : Measurements()) cases.push_back({m, reverse});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<TourCase>& info) {
  const Measurement& m = info.param.measurement;
  std::string n = m.file.empty() ? "CardStore" + std::to_string(m.store) : m.file.substr(0, m.file.find('.'));
  n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
  return n + (info.param.reverse ? "Reversed" : "InTabOrder");
}

INSTANTIATE_TEST_SUITE_P(DemonstrationData, PageTour, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace ks::test
