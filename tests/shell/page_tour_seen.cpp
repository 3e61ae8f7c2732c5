/*
 * Checks what the page in front shows on screen and returns one text a fault, an empty list
 * meaning none. SeenFaults runs four of the checks on that page; three of them only read widgets,
 * models and charts, while TabReachFaults clicks the tab row's own arrows and scrolls it back
 * afterwards. The summary check stands apart because it compares grids of one page with counts
 * that exist only while other pages are in front. So NoteOfferedCounts has to run on each of those
 * pages first, from a tour or through VisitOfferingPages, and its OfferedCounts is then handed to
 * SummaryCountFaults.
 */
#include "tests/shell/page_tour_seen.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "app/charts/graficos_panel.h"
#include "app/charts/kit/chart.h"
#include "app/charts/kit/label_format.h"
#include "app/model/monitor_report.h"
#include "app/model/texts/translated_text_table.h"
#include "tests/shell/page_tour.h"

namespace ks::test {

using namespace ks::charts;
using texts::Label;
using texts::Tx;

namespace {

std::string At(view::TVen& view) { return "page " + std::to_string(view.ActivePageIndex()) + ": "; }

// Strips blanks only, not tabs or line ends. The early return is needed: for a text of blanks
// alone, substr would be given npos and throw.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The grid rows read: the first ones, then an even sample of the rest.
constexpr int kGridRowsRead = 200;
// The sample keeps long grids affordable: 5000 rows give step 4800 / 800 = 6, so rows 200, 206 and
// on to 4994 join the first 200, 1000 rows in total. With fewer than 800 rows past the first 200
// the division gives 0, and without the max the loop would not end. The last row is not
// necessarily among those read.
std::vector<int> RowsRead(int rows) {
  std::vector<int> out;
  for (int r = 0; r < std::min(rows, kGridRowsRead); ++r) out.push_back(r);
  if (rows > kGridRowsRead) {
    const int step = std::max(1, (rows - kGridRowsRead) / (4 * kGridRowsRead));
    for (int r = kGridRowsRead; r < rows; r += step) out.push_back(r);
  }
  return out;
}

// Qt keeps the scroll arrows as child buttons of the tab bar, told apart here by their arrow type.
// Null when there is none, which Usable and ShownRowEnd both accept.
QToolButton* ScrollArrow(QTabBar& bar, Qt::ArrowType type) {
  for (QToolButton* b : bar.findChildren<QToolButton*>())
    if (b->arrowType() == type) return b;
  return nullptr;
}

bool Usable(QToolButton* b) { return b && b->isVisible() && b->isEnabled(); }

// The part of the tab row that shows tabs: left of its scroll arrows.
int ShownRowEnd(QTabBar& bar, QToolButton* left, QToolButton* right) {
  // A hidden arrow takes no room, so without visible arrows the whole bar counts as showing tabs.
  int end = bar.width();
  for (QToolButton* b : {left, right})
    if (b && b->isVisible()) end = std::min(end, b->x());
  return end;
}

}  // namespace

// Works as a user would, with clicks on the arrows: back to the start, then rightwards from tab to
// tab, then back again so that the row is left at its start. The faults name the view's size and
// not the page, so a caller that drops repeated texts, as the tour does, reports each of them once
// for a view.
std::vector<std::string> TabReachFaults(view::TVen& view) {
  std::vector<std::string> faults;
  QTabBar& bar = *view.Pages()->tabBar();
  QToolButton* left = ScrollArrow(bar, Qt::LeftArrow);
  QToolButton* right = ScrollArrow(bar, Qt::RightArrow);
  const std::string size = " at " + std::to_string(view.width()) + "x" + std::to_string(view.height());
  auto rewind = [&] {
    // Usable is asked again before each click, since Qt disables the arrow at the end of the row.
    // The limit of one click a tab ends the loop even if the arrow stays enabled.
    for (int k = 0; k < bar.count() && Usable(left); ++k) left->click();
  };
  rewind();
  const std::vector<int> pages = VisiblePages(view);
  if (pages.empty()) return faults;
  // A row scrolled back keeps Qt's tear mark of a few pixels before it.
  constexpr int kTearWidth = 16;
  // Measured after the rewind, when the first shown page's tab should stand at the left edge. This
  // relies on VisiblePages giving the pages in the row's order.
  const int start = bar.tabRect(pages.front()).left();
  if (start > kTearWidth)
    faults.push_back("tab row starts " + std::to_string(start) + " px right of its left edge" + size +
                     (Usable(left) ? "" : ", its left arrow dead"));
  for (int p : pages) {
    auto inside = [&] {
      // Read afresh on each call, because a click on an arrow moves the tabs. QRect's right() is
      // the last pixel inside, hence the strict comparison: a tab 50 px wide at 100 ends at 149
      // and fits a row that ends at 150.
      const QRect r = bar.tabRect(p);
      return r.width() > 0 && r.left() >= 0 && r.right() < ShownRowEnd(bar, left, right);
    };
    // No click is made for a tab that is already inside. Only the right arrow is needed, as the
    // pages are taken from left to right and each search goes on from where the last one stopped.
    for (int k = 0; k < bar.count() && !inside() && Usable(right); ++k) right->click();
    if (!inside()) {
      const QRect r = bar.tabRect(p);
      faults.push_back("tab " + std::to_string(p) + " \"" + bar.tabText(p).toStdString() + "\" out of reach" + size +
                       " (at " + std::to_string(r.left()) + ".." + std::to_string(r.right()) + " of " +
                       std::to_string(ShownRowEnd(bar, left, right)) + " px shown)");
    }
  }
  rewind();
  return faults;
}

namespace {

// Min, Avg or Max by the word that ends a series' title (0, 1, 2), and the
// caption before it; -1 for other series.
int TripleRole(const std::string& title, std::string& caption) {
  // The words are taken in the language now in use, so the titles must have been written in the
  // same one. With a word W, "L1 W" gives the caption "L1" and W alone gives an empty caption.
  const std::string t = Trimmed(title);
  const Label words[3] = {Label::CadenaMin, Label::CadenaAvg, Label::CadenaMax};
  for (int role = 0; role < 3; ++role) {
    const std::string w = Trimmed(Tx(words[role]));
    // An empty word would match the end of any title, so it is passed over.
    if (w.empty() || t.size() < w.size() || t.compare(t.size() - w.size(), w.size(), w) != 0) continue;
    // The word must stand by itself: without this test a longer word that merely ends in the same
    // letters would be taken for it.
    if (t.size() > w.size() && t[t.size() - w.size() - 1] != ' ') continue;
    caption = Trimmed(t.substr(0, t.size() - w.size()));
    return role;
  }
  return -1;
}

// The value of a series at exactly x (its points are in time order); false
// when it has no point there.
bool ValueAt(const ChartSeries& s, double x, double& y) {
  // A binary search for the first point not before x, so of several points at the same x the first
  // is used. It gives wrong answers if the x values are not in ascending order.
  int lo = 0, hi = s.Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (s.XValue(mid) < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The times must be equal to the last bit, with no nearest point or interpolation. When every
  // point lies before x, lo equals Count() and must be tested before it is used as an index.
  if (lo >= s.Count() || s.XValue(lo) != x || s.IsNull(lo)) return false;
  y = s.YValue(lo);
  return true;
}

}  // namespace

std::vector<std::string> TripleFaults(view::TVen& view) {
  std::vector<std::string> faults;
  for (const auto& [place, chart] : ShownCharts(view)) {
    // The axis is part of the key so that equal captions on two vertical axes are not compared
    // with each other. A new entry starts with three null pointers, which is how a missing role is
    // recognised below.
    std::map<std::pair<std::string, const TChartAxis*>, std::array<const ChartSeries*, 3>> groups;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ChartSeries* s = chart->Series(i);
      std::string caption;
      const int role = TripleRole(s->Title, caption);
      // Hidden and empty series leave their place null, so their group is skipped rather than
      // faulted. Should two series share caption, axis and role, the later one replaces the
      // earlier.
      if (role < 0 || !s->Active || s->Count() == 0) continue;
      groups[{caption, s->GetVertAxis()}][static_cast<size_t>(role)] = s;
    }
    for (const auto& [key, g] : groups) {
      if (!g[0] || !g[1] || !g[2]) continue;
      const ChartSeries& avg = *g[1];
      int wrong = 0;
      std::string first;
      for (int i = 0; i < avg.Count(); ++i) {
        if (avg.IsNull(i)) continue;
        const double x = avg.XValue(i), a = avg.YValue(i);
        double lo = 0, hi = 0;
        // Only times at which the three series have a value are compared; a gap in Min or Max is
        // no fault.
        if (!ValueAt(*g[0], x, lo) || !ValueAt(*g[2], x, hi)) continue;
        // Room for rounding, relative to the larger bound but at least 1e-6: bounds of 229 and 231
        // allow 0.000231, bounds of 0.1 and 0.2 allow 0.000001.
        const double slack = 1e-6 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
        if (lo <= a + slack && a <= hi + slack) continue;
        // One text a group: the first broken point is spelled out, the others are only counted.
        // The total beside it includes Avg's null points.
        if (wrong++ == 0)
          first = "min " + std::to_string(lo) + ", avg " + std::to_string(a) + ", max " + std::to_string(hi);
      }
      if (wrong > 0)
        faults.push_back(At(view) + "chart " + std::to_string(place) + " \"" + chart->Title.Text + "\" series \"" +
                         key.first + "\": Min <= Avg <= Max broken at " + std::to_string(wrong) + " of " +
                         std::to_string(avg.Count()) + " points (first: " + first + ")");
    }
  }
  return faults;
}

namespace {

// A text with line breaks needs the width of its longest line, not of the lines put together.
int TextWidth(const QFontMetrics& fm, const QString& text) {
  int w = 0;
  for (const QString& line : text.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

std::vector<QTableView*> ShownGrids(view::TVen& view) {
  std::vector<QTableView*> grids;
  QWidget* sheet = view.Sheet(view.ActivePageIndex());
  // Grids without a model are left out here because the callers dereference model() unchecked.
  for (QTableView* t : sheet->findChildren<QTableView*>())
    if (t->isVisibleTo(sheet) && t->model()) grids.push_back(t);
  return grids;
}

}  // namespace

std::vector<std::string> ElidedTextFaults(view::TVen& view) {
  std::vector<std::string> faults;
  for (QTableView* t : ShownGrids(view)) {
    const QAbstractItemModel& m = *t->model();
    const std::string name = At(view) + t->objectName().toStdString();
    // The item delegate keeps a margin on either side of a cell's text.
    const int cellMargin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    QHeaderView* header = t->horizontalHeader();
    const int headerMargin = 2 * t->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < m.columnCount(); ++c) {
      if (t->isColumnHidden(c)) continue;
      const int width = t->columnWidth(c);
      if (header->isVisible()) {
        const QString text = m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int need = TextWidth(header->fontMetrics(), text) + headerMargin;
        if (!text.isEmpty() && need > width)
          faults.push_back(name + " header \"" + text.toStdString() + "\" needs " + std::to_string(need) + " px of " +
                           std::to_string(width));
      }
      for (int r : RowsRead(m.rowCount())) {
        const QModelIndex i = m.index(r, c);
        const QString text = m.data(i, Qt::DisplayRole).toString();
        // A cell that spans several columns has more room than this column's width, so measuring
        // it against that width would give a false fault.
        if (text.isEmpty() || t->isRowHidden(r) || t->columnSpan(r, c) > 1) continue;
        const QVariant font = m.data(i, Qt::FontRole);
        // A font set by the model for one cell, a bold one for instance, goes before the grid's
        // own, as it does when the cell is drawn.
        const QFontMetrics fm(font.isValid() ? font.value<QFont>() : t->font());
        // With a focus margin of 2 px the cell margin is 2 * (2 + 1) = 6, so a text 70 px wide
        // needs 76 and is reported in a column of 75.
        const int need = TextWidth(fm, text) + cellMargin;
        if (need > width) {
          faults.push_back(name + " row " + std::to_string(r) + " column " + std::to_string(c) + " \"" +
                           text.toStdString() + "\" needs " + std::to_string(need) + " px of " + std::to_string(width));
          break;  // one cut cell a column tells it
        }
      }
    }
  }
  return faults;
}

// Scans once from left to right. "12.5 kW" has two groups and is returned as "12.5"; "2.3.2024"
// has three, and "V05.20" follows a letter, so neither is. Thousands grouped by a point, as in
// "1.234", are returned too, since only the form is judged.
std::vector<std::string> PointedNumbers(const std::string& text) {
  std::vector<std::string> found;
  // The bounds test lets the scan look one character ahead at the end of the text. The cast is
  // needed because isdigit is undefined for negative char values, which UTF-8 bytes can be.
  auto digit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  size_t i = 0;
  while (i < text.size()) {
    if (!digit(i)) {
      ++i;
      continue;
    }
    // A run of digit groups joined by single points.
    const size_t start = i;
    int groups = 0;
    while (true) {
      while (digit(i)) ++i;
      ++groups;
      // A point belongs to the run only when a digit follows, so i stops on the point that ends
      // "2.3.".
      if (i < text.size() && text[i] == '.' && digit(i + 1)) {
        ++i;
        continue;
      }
      break;
    }
    // Two groups: a number with a decimal point; a date has three, a
    // version or an address more. A version ("V05.20") follows its letter.
    const bool afterPoint =
        start > 0 && (text[start - 1] == '.' || std::isalpha(static_cast<unsigned char>(text[start - 1])));
    // A point right after the run rules it out as well: "2.3." may be a date without its year. A
    // number that closes a sentence, "12.5.", therefore passes unreported.
    if (groups == 2 && !afterPoint && !(i < text.size() && text[i] == '.'))
      found.push_back(text.substr(start, i - start));
  }
  return found;
}

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;  // where, text

void AddChartTexts(const std::string& at, const TChart& chart, Texts& texts) {
  // Each kind of text gets its own place name, because DecimalPointFaults reports one text a
  // place: a bad axis title and a bad label on the same axis give two faults.
  texts.push_back({at + " title", chart.Title.Text});
  const char* const names[4] = {" bottom axis", " left axis", " right axis", " top axis"};
  const TChartAxis* axes[4] = {&chart.BottomAxis(), &chart.LeftAxis(), &chart.RightAxis(), &chart.TopAxis()};
  for (int k = 0; k < 4; ++k) {
    if (!axes[k]->Visible) continue;
    texts.push_back({at + names[k] + " title", axes[k]->Title.Caption});
    // A date axis writes the user's dates ("2.3." under de_DE).
    if (axes[k]->Labels && !axes[k]->IsDateTime())
      for (const AxisLabel& l : AxisLabels(*axes[k])) texts.push_back({at + names[k], l.Text});
  }
  if (chart.Legend.Visible)
    for (const ChartLegend::Item& item : chart.Legend.Items(chart)) texts.push_back({at + " legend", item.Text});
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    if (!s.Active || !s.Marks.Visible) continue;
    for (int p = 0; p < std::min(s.Count(), kGridRowsRead); ++p) texts.push_back({at + " marks", s.Label(p)});
  }
  for (int i = 0; i < chart.ToolCount(); ++i)
    if (const auto* note = dynamic_cast<const TAnnotationTool*>(chart.Tool(i)); note && note->Active)
      texts.push_back({at + " notice", note->Text});
}

}  // namespace

std::vector<std::string> DecimalPointFaults(view::TVen& view) {
  std::vector<std::string> faults;
  // Where the point is the right separator there is nothing to find. The chart labels' locale
  // decides, for the widgets' and grids' texts too.
  if (CurrentLabelLocale().DecimalSeparator == '.') return faults;
  const int page = view.ActivePageIndex();
  QWidget* sheet = view.Sheet(page);
  Texts texts;
  texts.push_back({"tab", view.Pages()->tabText(page).toStdString()});
  for (QWidget* w : sheet->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(sheet)) continue;
    const std::string name = w->objectName().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) texts.push_back({name, l->text().toStdString()});
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts.push_back({name, b->text().toStdString()});
    if (auto* g = qobject_cast<QGroupBox*>(w)) texts.push_back({name, g->title().toStdString()});
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts.push_back({name, e->text().toStdString()});
    if (auto* c = qobject_cast<QComboBox*>(w)) texts.push_back({name, c->currentText().toStdString()});
  }
  for (QTableView* t : ShownGrids(view)) {
    const QAbstractItemModel& m = *t->model();
    const std::string name = t->objectName().toStdString();
    // The program's and the instrument's versions are no measured numbers.
    if (name == "RejillaSoftwareInfo" || name == "RejillaInstInfo") continue;
    for (int c = 0; c < m.columnCount(); ++c) {
      texts.push_back({name + " header", m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString()});
      for (int r : RowsRead(m.rowCount()))
        texts.push_back({name, m.data(m.index(r, c), Qt::DisplayRole).toString().toStdString()});
    }
  }
  for (const auto& [place, chart] : ShownCharts(view)) AddChartTexts("chart " + std::to_string(place), *chart, texts);
  std::map<std::string, std::string> firstOf;  // where -> the first text with a pointed number
  for (const auto& [where, text] : texts) {
    const std::vector<std::string> numbers = PointedNumbers(text);
    // Only the first hit of a place is kept, so a grid with hundreds of wrong cells gives one
    // fault. Widgets that share an object name, or have none, count as one place.
    if (!numbers.empty() && !firstOf.count(where)) firstOf[where] = text;
  }
  for (const auto& [where, text] : firstOf)
    faults.push_back(At(view) + where + ": '.' as the decimal separator in \"" + text + "\"");
  return faults;
}

namespace {

// The numbers of a text, added up ("Normal: 12 Detailed: 5" counts 17).
long SumOfNumbers(const std::string& text) {
  // The blank added to the text closes a number that stands at its very end. Anything but a digit
  // separates, so signs are ignored and "1.234" would count 1 + 234 = 235; it suits plain counts
  // only.
  long sum = 0, n = 0;
  bool in = false;
  for (char c : text + " ") {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      n = n * 10 + (c - '0');
      in = true;
    } else if (in) {
      sum += n;
      n = 0;
      in = false;
    }
  }
  return sum;
}

// Looks on the Summary's sheet whichever page is in front, which is why the summary check needs no
// page change.
QTableView* Grid(view::TVen& view, const char* name) { return view.Sheet(kPageSummary)->findChild<QTableView*>(name); }

// Reads column 1 of the row. A missing grid or row gives -1, which no selector count can equal, so
// it shows up as a fault instead of passing for zero.
long Cell(QTableView* grid, int row) {
  if (!grid || row >= grid->model()->rowCount()) return -1;
  return SumOfNumbers(grid->model()->data(grid->model()->index(row, 1)).toString().toStdString());
}

}  // namespace

void NoteOfferedCounts(shell::TVP& main, view::TVen& view, OfferedCounts& offered) {
  long* into = nullptr;
  switch (view.ActivePageIndex()) {
    case kPageScreens: into = &offered.screens; break;
    case kPageWaveEvent: into = &offered.waveEvents; break;
    case kPageRMSEvent: into = &offered.rmsEvents; break;
    default: return;
  }
  // The three pages share this one selector, so its count means something only for the page in
  // front: call this after the page is shown and before the next one is.
  const bool shown = main.CBNumGrafica && main.Visible("EventsToolbar");
  *into = shown ? main.CBNumGrafica->count() : 0;
}

OfferedCounts VisitOfferingPages(shell::TVP& main, view::TVen& view) {
  OfferedCounts offered;
  const int before = view.ActivePageIndex();
  const std::vector<int> pages = VisiblePages(view);
  for (int page : {kPageScreens, kPageWaveEvent, kPageRMSEvent}) {
    // A page without a shown tab is not visited and keeps its count of 0.
    if (std::find(pages.begin(), pages.end(), page) == pages.end()) continue;
    TourWindow::ShowPage(view, page);
    NoteOfferedCounts(main, view, offered);
  }
  TourWindow::ShowPage(view, before);
  return offered;
}

std::vector<std::string> SummaryCountFaults(view::TVen& view, const OfferedCounts& offered) {
  std::vector<std::string> faults;
  QTableView* meas = Grid(view, "RejillaMeasSummary");
  QTableView* events = Grid(view, "RejillaEventsSummary");
  if (!meas || !events) return {"page 0: no measurement or events grid"};
  // Both counts go into the fault's text, the grid's first.
  auto expect = [&](const std::string& what, long shown, long pages, const char* page) {
    if (shown != pages)
      faults.push_back("page 0: " + what + " " + std::to_string(shown) + ", the " + page + " page offers " +
                       std::to_string(pages));
  };
  const Configuration& config = view.measurement().config;
  // The card's screens count whether or not they came with the data: the
  // count is the Screens page's once they came.
  if (offered.screens > 0 || config.screensDownloaded)
    expect("\"Number of screens\"", Cell(meas, 14), offered.screens, "Screens");
  expect("\"Screens\"", Cell(events, 6), offered.screens, "Screens");
  // Dips, swells, transients, interruptions and rapid voltage changes. The
  // instrument's count of a download also holds the kinds the view lists
  // only as wave and RMS events.
  const long eventRows = Cell(events, 0) + Cell(events, 1) + Cell(events, 2) + Cell(events, 3) + Cell(events, 5);
  // A monitor's events of its EN 50160 list count too, once: its dips,
  // swells, interruptions, transients and rapid changes are records the rows
  // count, the others (a harmonic's, a flicker's) the report shows alone.
  long listedAlone = 0;
  for (const auto& e : view.measurement().report50160->Events)
    listedAlone += e->SubType == MET_DIP || e->SubType == MET_SWL || e->SubType == MET_INT || e->SubType == MET_CHG ||
                           e->SubType == MET_TRA
                       ? 0
                       : 1;
  // With nde below zero the number must match exactly: event rows adding up to 7 and 2 events
  // listed alone require 9. Otherwise 7 is only the lower limit, and any larger number passes.
  if (config.nde < 0) {
    if (Cell(meas, 12) != eventRows + listedAlone)
      faults.push_back("page 0: \"Number of events\" " + std::to_string(Cell(meas, 12)) + ", its event rows count " +
                       std::to_string(eventRows) + " and its event list " + std::to_string(listedAlone) +
                       " events of other kinds");
  } else if (Cell(meas, 12) < eventRows) {
    faults.push_back("page 0: \"Number of events\" " + std::to_string(Cell(meas, 12)) +
                     ", fewer than its event rows count, " + std::to_string(eventRows));
  }
  expect("\"Wave events\"", Cell(events, 10), offered.waveEvents, "Wave Event");
  expect("\"RMS events\"", Cell(events, 11), offered.rmsEvents, "RMS Event");
  return faults;
}

// SummaryCountFaults is not in this list because it needs the offered counts as well. The strings
// can be moved out, since each check returns a fresh vector that lives until its loop ends.
std::vector<std::string> SeenFaults(view::TVen& view) {
  std::vector<std::string> faults;
  for (auto* check : {&TabReachFaults, &TripleFaults, &ElidedTextFaults, &DecimalPointFaults})
    for (std::string& f : (*check)(view)) faults.push_back(std::move(f));
  return faults;
}

}  // namespace ks::test
