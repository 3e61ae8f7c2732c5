// A new user's first look at every page: each demonstration file and each
// store of the demonstration card (downloaded through the real library), its
// pages visited in tab order and again, from a fresh start, in reverse order
// (some pages took faults from the page before), at the view's own size and
// maximised, by an English and a German user. On each first visit, without a
// resize or a click: every shown chart has a plot, a series with points
// inside its axes, distinct axis labels and a time axis inside the view's
// window; every radio group has one button ticked; every channel box agrees
// with the chart it governs; and what the person sees (page_tour_seen.h):
// every tab within reach, Min <= Avg <= Max, no grid text cut, no '.' as a
// German decimal separator, the Summary's counts as the pages show them.
#include "tests/shell/page_tour.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/download/download_texts.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/view/toolbar_row.h"
#include "tests/shell/page_tour_seen.h"
#include "tests/support/german_locale.h"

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
  bool reverse = false;
  bool maximised = false;
  bool german = false;
};

void PrintTo(const TourCase& c, std::ostream* os) {
  *os << (c.measurement.file.empty() ? "card store " + std::to_string(c.measurement.store) : c.measurement.file)
      << (c.reverse ? ", reversed" : ", in tab order") << (c.maximised ? ", maximised" : "")
      << (c.german ? ", de_DE" : ", C");
}

// The user's locale for one tour: the C runtime's, Qt's default, the chart
// kit's labels and the texts' language, all put back at the end.
class TourLocale {
 public:
  explicit TourLocale(bool german) : savedLabels_(charts::CurrentLabelLocale()), savedQt_(QLocale()) {
    if (german) {
      german_.emplace();
      available_ = german_->available();
      QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
      setenv("LANGUAGE", "de", 1);
      texts::SetUpTranslation(std::string(std::getenv("KESTRUM_BIN_DIR") ? std::getenv("KESTRUM_BIN_DIR") : ".") +
                              "/locale");
    } else {
      QLocale::setDefault(QLocale::c());
      charts::InstallLabelLocale(charts::LabelLocaleOf(charts::UserLocaleTextsOf(QLocale::c())));
    }
  }
  ~TourLocale() {
    if (german_) {
      unsetenv("LANGUAGE");
      texts::SetUpTranslation(std::string(std::getenv("KESTRUM_BIN_DIR") ? std::getenv("KESTRUM_BIN_DIR") : ".") +
                              "/locale");
      texts::MainTextTable().Reset();
      download::DownloadTexts().Reset();
    }
    german_.reset();
    QLocale::setDefault(savedQt_);
    charts::InstallLabelLocale(savedLabels_);
  }
  bool available() const { return available_; }

 private:
  charts::LabelLocale savedLabels_;
  QLocale savedQt_;
  std::optional<GermanLocale> german_;
  bool available_ = true;
};

void Maximise(TourWindow& w, view::TVen& view) {
  for (QMdiSubWindow* sub : w.main().mdi()->subWindowList())
    if (sub->widget() == &view) sub->showMaximized();
  QApplication::processEvents();
}

class PageTour : public ::testing::TestWithParam<TourCase> {};

TEST_P(PageTour, EveryPageLooksRightOnItsFirstVisit) {
  const TourCase& c = GetParam();
  TourLocale locale(c.german);
  if (!locale.available()) GTEST_SKIP() << "no de_DE.UTF-8 locale here (tools/setup.sh generates it)";
  TourWindow w;
  InstallProgramPages(w.main());
  // A store is downloaded as a user does, beside a view already open and
  // shown normal: the new view comes at its own size, cascaded.
  if (c.measurement.file.empty()) {
    view::TVen* other = w.OpenDemo("demo.hxqo");
    ASSERT_NE(other, nullptr);
    other->parentWidget()->showNormal();
  }
  view::TVen* view = c.measurement.file.empty() ? w.DownloadStore(c.measurement.store) : w.OpenDemo(c.measurement.file);
  const std::string name = c.measurement.file.empty() ? w.StoreName(c.measurement.store) : c.measurement.file;
  ASSERT_NE(view, nullptr) << name;
  ASSERT_TRUE(w.seam.messages.empty()) << name << ": " << w.seam.messages.front().text;
  if (c.maximised) Maximise(w, *view);
  std::vector<int> pages = VisiblePages(*view);
  ASSERT_FALSE(pages.empty()) << name;
  if (c.reverse) std::reverse(pages.begin(), pages.end());
  std::vector<std::string> faults;
  std::set<std::string> seen;  // a fault of the view shows on each of its pages once
  OfferedCounts offered;
  for (int page : pages) {
    TourWindow::ShowPage(*view, page);
    for (const std::string& f : PageFaults(w.main(), *view))
      if (!Known(name, f) && seen.insert(f).second) faults.push_back(f);
    NoteOfferedCounts(w.main(), *view, offered);
  }
  // The Summary's counts against what the pages offered on their visit.
  for (const std::string& f : SummaryCountFaults(*view, offered))
    if (!Known(name, f)) faults.push_back(f);
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  std::ostringstream at;
  PrintTo(c, &at);
  EXPECT_TRUE(faults.empty()) << at.str() << ":" << all;
}

// Every measurement in tab order at both sizes and in both locales; the
// reversed visit at the view's own size under C.
std::vector<TourCase> Cases() {
  std::vector<TourCase> cases;
  for (bool german : {false, true})
    for (bool maximised : {false, true})
      for (const Measurement& m : Measurements()) cases.push_back({m, false, maximised, german});
  for (const Measurement& m : Measurements()) cases.push_back({m, true, false, false});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<TourCase>& info) {
  const Measurement& m = info.param.measurement;
  std::string n = m.file.empty() ? "CardStore" + std::to_string(m.store) : m.file.substr(0, m.file.find('.'));
  n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
  return n + (info.param.reverse ? "Reversed" : "InTabOrder") + (info.param.maximised ? "Maximised" : "") +
         (info.param.german ? "German" : "");
}

INSTANTIATE_TEST_SUITE_P(DemonstrationData, PageTour, ::testing::ValuesIn(Cases()), CaseName);

// A maximised view of a 1600-pixel main window showed the Energy Losses
// toolbar's "s." and Refresh, and the Motor Analyzer's Max Derated Power
// (German "Maximale ..."), only behind the row's scroll arrow.
class PageToolbars : public ::testing::TestWithParam<bool> {};

TEST_P(PageToolbars, EveryControlShowsInAMaximisedViewOf1600Pixels) {
  TourLocale locale(GetParam());
  if (!locale.available()) GTEST_SKIP() << "no de_DE.UTF-8 locale here (tools/setup.sh generates it)";
  TourWindow w;
  InstallProgramPages(w.main());
  w.main().resize(1600, 900);
  QApplication::processEvents();
  std::vector<std::string> faults;
  std::set<std::string> seen;  // a toolbar once, whatever file shows it
  auto look = [&](view::TVen* v, const std::string& name) {
    ASSERT_NE(v, nullptr) << name;
    Maximise(w, *v);
    for (int page : VisiblePages(*v)) {
      TourWindow::ShowPage(*v, page);
      for (view::ToolbarRow* row : v->Sheet(page)->findChildren<view::ToolbarRow*>()) {
        if (!row->isVisible() || !seen.insert(row->objectName().toStdString()).second) continue;
        // Every shown control whole inside the row, none over another.
        std::vector<std::pair<std::string, QRect>> placed;
        std::string wrong;
        for (QWidget* c : row->bar()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
          if (!c->isVisibleTo(row->bar())) continue;
          const QRect r(c->mapTo(row, QPoint(0, 0)), c->size());
          const std::string n = c->objectName().toStdString();
          if (!row->rect().contains(r) || c->width() < c->sizeHint().width())
            wrong += " " + n + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                     std::to_string(r.width()) + " of " + std::to_string(c->sizeHint().width()) + " px wide;";
          for (const auto& [other, at] : placed)
            if (at.intersects(r)) wrong += " " + n + " over " + other + ";";
          placed.emplace_back(n, r);
        }
        // The page's charts start below it.
        for (const auto& [place, chart] : ShownCharts(*v))
          if (chart->Top() < row->geometry().bottom())
            wrong += " chart " + std::to_string(place) + " at y " + std::to_string(chart->Top()) + " under the row;";
        if (!wrong.empty())
          faults.push_back(name + " page " + std::to_string(page) + " " + row->objectName().toStdString() + " " +
                           std::to_string(row->width()) + "x" + std::to_string(row->height()) + ":" + wrong);
      }
    }
  };
  for (const std::string& f : DemoFiles()) look(w.OpenDemo(f), f);
  for (size_t i = 0; i < w.StoreCount(); ++i) look(w.DownloadStore(i), w.StoreName(i));
  std::string all;
  for (const std::string& f : faults) all += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(EnglishAndGerman, PageToolbars, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "German" : "English"; });

}  // namespace
}  // namespace ks::test
