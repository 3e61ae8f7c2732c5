// The Summary page of the view window: its grids filled once after the load,
// the General Information texts written back into the configuration, and the
// TDD box.
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <map>

#include "app/charts/dips_swells_page.h"
#include "app/charts/kit/label_format.h"
#include "app/model/event_counts.h"
#include "app/model/records.h"
#include "app/model/ui_seam.h"
#include "app/model/util_program.h"
#include "app/platform/cp1252.h"
#include "app/view/program_versions.h"
#include "app/view/summary_tables.h"
#include "app/view/tdd_update.h"
#include "app/view/tven.h"

namespace ks::view {

using namespace ks::charts;
using texts::Label;

namespace {

// The exit handlers store these narrow texts in the configuration, so they must convert before
// comparing; otherwise an unchanged text with an accent would look like an edit.
std::string ToNarrow(const QString& s) { return text::Utf8ToCp1252(s.toStdString()); }

constexpr int kGridRowHeight = 16;

// The width a column needs to show every text of it whole: the widest text
// and the margins the cells keep; at least the width the form gives it.
int ColumnWidthShowing(const QTableWidget& grid, const SummaryGrid& g, int col, int width) {
  // Room on both sides of the text plus 2 pixels to spare. With a style margin of 2 this is 2 * (2
  // + 1) + 2 = 8.
  const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 2;
  for (const auto& row : g.rows)
    width = std::max(
        width, grid.fontMetrics().horizontalAdvance(QString::fromStdString(row[static_cast<size_t>(col)])) + margins);
  return width;
}

// A grid of the page: borderless, no headers, three columns of which the
// first two are used, one row per table row. Its width: the columns keep
// their texts whole.
int PutGrid(QTableWidget* grid, const SummaryGrid& g, int rows, int height) {
  // Deletes the old items, so anything written into a cell from elsewhere, such as the program
  // version, has to be put in after this call.
  grid->clear();
  grid->setColumnCount(3);
  grid->setRowCount(rows);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setFrameShape(QFrame::NoFrame);
  grid->setShowGrid(false);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
  grid->verticalHeader()->setMinimumSectionSize(kGridRowHeight);
  // Measured before the sizes are fixed below: the scroll bars are off, so a text wider than its
  // column could not be reached.
  const int captionWidth = ColumnWidthShowing(*grid, g, 0, g.captionWidth);
  const int valueWidth = ColumnWidthShowing(*grid, g, 1, g.valueWidth);
  grid->setColumnWidth(0, captionWidth);
  grid->setColumnWidth(1, valueWidth);
  // An empty strip at the right edge; the same 8 pixels are part of the fixed width and of the
  // returned width.
  grid->setColumnWidth(2, 8);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int r = 0; r < rows; ++r) grid->setRowHeight(r, kGridRowHeight);
  if (QWidget* box = grid->parentWidget(); box && box->layout()) box->layout()->setContentsMargins(4, 2, 4, 2);
  // Table rows beyond the form's row count are dropped; form rows beyond the table stay without
  // items.
  for (size_t r = 0; r < g.rows.size() && static_cast<int>(r) < rows; ++r)
    for (int col = 0; col < 2; ++col)
      grid->setItem(static_cast<int>(r), col, new QTableWidgetItem(QString::fromStdString(g.rows[r][col])));
  // Columns of 150 and 200 pixels give 150 + 200 + 8 = 358. FillSummary sizes the boxes from this
  // number.
  grid->setFixedSize(captionWidth + valueWidth + 8, height);
  return captionWidth + valueWidth + 8;
}

// A box's width: the form's, or more where its grid (and the box's margins
// and frame) needs it.
constexpr int kBoxFrame = 12;

// Five rows give 5 * 16 + 4 = 84 pixels.
int GridHeight(const SummaryGrid& g) { return static_cast<int>(g.rows.size()) * kGridRowHeight + 4; }

}  // namespace

// The result points to the configuration and to the view's counters instead of copying them, so
// use it at once, as FillSummary does.
SummaryInputs TVen::SummaryInputsNow() const {
  const Configuration& config = measurement().config;
  const ks::vector& store = measurement().records;
  SummaryInputs in;
  in.config = &config;
  in.counts = &Counts;
  in.itemCount = store.ItemCount();
  in.onlyDeviceInfoItem = store.ItemCount() == 1 && store.InfoAt(0).typeCode == code::Info;
  // Without records there is no first or last item to ask, and both times keep their defaults. The
  // times are those of the first and last item in store order.
  if (!store.IsEmpty()) {
    in.firstTime = store.ItemAt(0)->timeStamp;
    in.lastTime = store.ItemAt(store.ItemCount() - 1)->timeStamp;
  }
  in.screens = Counts[CountScreens];
  in.profiles = static_cast<int32_t>(ProfileList.size());
  in.waveEvents = static_cast<int32_t>(EventoVessorList.size());
  in.waveformRecords = store.CountOfType(code::Waveform);
  in.inrushRecords = CountInrushCurrent;
  // The records are collected when the counter shows there are some. The number is then worked out
  // from start, duration and phase of the spans, not taken from the counter.
  if (Counts[CountInterrupcion] > 0) {
    std::vector<InterruptionSpan> spans;
    for (const charts::DipsSwellsEvent& e : charts::CollectInterruptionRecords(store, code::Interrupcion))
      spans.push_back({e.start, e.durationDays, e.phase});
    in.interruptions = CountInterruptions(spans);
  }
  // A measurement read from a file gets no installed library version, since the library on this
  // machine says nothing about that file.
  if (!config.readFromFile) in.installedLibraryVersion = FileVersionText("libZelvo_Tavik.so");
  return in;
}

// The order matters: the grids are filled and sized first, then the boxes are shown or hidden, and
// last the layout is computed from the grids' final widths and heights.
void TVen::FillSummary() {
  const Configuration& config = measurement().config;
  // `t` must live through the whole method, because the entries of `grids` point into it.
  const SummaryTables t = BuildSummaryTables(SummaryInputsNow());

  // 1-14: the grids.
  struct Placed {
    const char* grid;
    const char* box;
    const SummaryGrid* rows;
    int formRows;
    int height;
  };
  const Placed grids[] = {
      {"RejillaInstInfo", "GBInstInfo", &t.instrument, 8, GridHeight(t.instrument)},
      {"RejillaSoftwareInfo", "GBSoftwareInfo", &t.software, 5, GridHeight(t.software)},
      {"RejillaMeasSummary", "GBMeasSummary", &t.measurement, 38, 381},
      {"RejillaRecSummary", "GBRecSummary", &t.recording, 38, GridHeight(t.recording)},
      {"RejillaEventsSummary", "GBEventsSummary", &t.events, 38, GridHeight(t.events)},
      {"RejillaScaling", "GBScaling", &t.scaling, 38, 240},
      {"RejillaTarif", "GBTarif", &t.tarif, 38, 240},
      {"RejillaMotorInfo", "GBMotorInfo", &t.motor, 38, 240},
  };
  std::map<std::string, int> gridWidth;  // by box
  for (const Placed& p : grids)
    gridWidth[p.box] = PutGrid(ControlAs<QTableWidget>(p.grid), *p.rows, p.formRows, p.height);
  // A column is as wide as the widest grid in it, but not narrower than the form. A 358 pixel grid
  // with a form width of 300 gives 358 + 12 = 370.
  auto boxWidth = [&](std::initializer_list<const char*> boxes, int formWidth) {
    int w = formWidth;
    for (const char* b : boxes) w = std::max(w, gridWidth[b] + kBoxFrame);
    return w;
  };
  std::string library;
  // Writes cell (0, 1) of the software grid, so it has to follow PutGrid, which clears that grid.
  // The library text is not used here.
  ShowSoftwareVersion(config.KSVer, library);
  Control("RejillaSoftwareInfo")->setEnabled(false);
  for (const char* box :
       {"GBGeneral", "GBInstInfo", "GBSoftwareInfo", "GBMeasSummary", "GBRecSummary", "GBEventsSummary"})
    Control(box)->show();
  Control("GBScaling")->setVisible(t.scalingShown);
  Control("GBTarif")->setVisible(t.tarifShown);
  Control("GBMotorInfo")->setVisible(t.motorShown);

  // 15: the layout, in four columns.
  auto heightOf = [&](const char* grid) { return Control(grid)->height() + 30; };
  auto place = [&](const char* box, int left, int top, int width, int height) {
    Control(box)->setGeometry(left, top, width, height);
  };
  constexpr int kMargin = 8;
  const int w1 = boxWidth({"GBSoftwareInfo", "GBInstInfo"}, 300), w2 = boxWidth({"GBMeasSummary"}, 376);
  const int w3 = boxWidth({"GBRecSummary", "GBScaling"}, 336);
  const int w4 = boxWidth({"GBEventsSummary", "GBTarif", "GBMotorInfo"}, 336);
  // With the form's widths 300, 376, 336 and 336 the columns start at 8, 316, 700 and 1044, and
  // the body becomes 1044 + 336 + 8 = 1388 wide.
  const int col1 = kMargin, col2 = col1 + w1 + kMargin, col3 = col2 + w2 + kMargin, col4 = col3 + w3 + kMargin;
  place("GBGeneral", col1, kMargin, w1, 240);
  const int softwareTop = kMargin + 240 + kMargin;
  place("GBSoftwareInfo", col1, softwareTop, w1, heightOf("RejillaSoftwareInfo"));
  place("GBInstInfo", col1, softwareTop + heightOf("RejillaSoftwareInfo") + kMargin, w1, heightOf("RejillaInstInfo"));
  const int measHeight = Control("RejillaMeasSummary")->height() + 30;
  place("GBMeasSummary", col2, kMargin, w2, measHeight);
  place("GBRecSummary", col3, kMargin, w3, heightOf("RejillaRecSummary"));
  const int scalingTop = kMargin + heightOf("RejillaRecSummary") + kMargin;
  const int scalingHeight = Control("RejillaScaling")->height() + 30;
  place("GBScaling", col3, scalingTop, w3, scalingHeight);
  place("GBEventsSummary", col4, kMargin, w4, heightOf("RejillaEventsSummary"));
  // Uses the top and height of the Scaling box, so the two line up. It is placed even when hidden,
  // because the Motor box takes its geometry from it.
  place("GBTarif", col4, scalingTop, w4, scalingHeight);
  const int tddTop = kMargin + measHeight + 10;
  if (QLayout* l = Control("GBTDD")->layout()) {
    l->setContentsMargins(6, 0, 6, 2);
    l->setSpacing(2);
  }
  // Reaches down to the lower edge of the Scaling box, but is at least 60 high. With 20 recording
  // rows scalingTop is 370, the edge is at 640 and tddTop at 429, giving 211. With 5 rows the edge
  // is at 400 and the minimum applies.
  place("GBTDD", col2, tddTop, w2, std::max(60, scalingTop + scalingHeight - tddTop));
  // The Motor box takes the Tarif box's left and height; it keeps a top of
  // its own, below the Tarif box, so that both can show.
  const QRect tarif = Control("GBTarif")->geometry();
  // QRect::bottom() is top + height - 1, hence the + 1. A Tarif box at 370 with height 270 ends at
  // 639, so the Motor box starts at 648. When the Tarif box is hidden, the Motor box takes its
  // place.
  const int motorTop = t.tarifShown ? tarif.bottom() + 1 + kMargin : tarif.top();
  place("GBMotorInfo", tarif.left(), motorTop, tarif.width(), tarif.height());
  // The Motor box counts here only when shown; otherwise the page would get empty space to scroll
  // through.
  const int bottom = std::max({scalingTop + scalingHeight, tddTop + 60, t.motorShown ? motorTop + tarif.height() : 0});
  summaryBody_->setFixedSize(col4 + w4 + kMargin, bottom + kMargin);
}

// `library` is an output for the caller; the grid gets the program text alone. The table takes
// ownership of the new item and deletes the one it replaces.
void TVen::ShowSoftwareVersion(int version, std::string& library) {
  const SoftwareVersionTexts texts = SoftwareVersionOf(version, CurrentMainWindowPort().Text(Label::CadenaNA));
  ControlAs<QTableWidget>("RejillaSoftwareInfo")
      ->setItem(0, 1, new QTableWidgetItem(QString::fromStdString(texts.program)));
  library = texts.library;
}

// Leaving the field without a change returns early, so just passing through it does not mark the
// measurement as unsaved.
void TVen::EditRecLocExit() {
  const std::string text = ToNarrow(ControlAs<QLineEdit>("EditRecLoc")->text());
  std::string& stored = measurement().config.recordingLocation;
  if (text == stored) return;
  UnsavedChanges = true;
  stored = text;
}

void TVen::EditClientExit() {
  const std::string text = ToNarrow(ControlAs<QLineEdit>("EditClient")->text());
  std::string& stored = measurement().config.client;
  if (text == stored) return;
  UnsavedChanges = true;
  stored = text;
}

// With the same number of lines, the lines are compared one by one and those that differ are
// replaced. A different number is a change by itself and replaces the whole list: clearing a memo
// that held one line compares 0 with 1 and stores an empty list.
void TVen::MemoNotesExit() {
  const QString all = ControlAs<QPlainTextEdit>("MemoNotes")->toPlainText();
  std::vector<std::string> lines;
  if (!all.isEmpty())
    for (const QString& l : all.split('\n')) lines.push_back(ToNarrow(l));
  std::vector<std::string>& stored = measurement().config.notes;
  if (lines.size() == stored.size()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == stored[i]) continue;
      stored[i] = lines[i];
      UnsavedChanges = true;
    }
    return;
  }
  UnsavedChanges = true;
  stored = std::move(lines);
}

bool TVen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // A resize of a page's sheet lays out that page again. The event still goes on to the base
    // class.
    for (int p = 0; p < kPageCount; ++p)
      if (watched == sheets_[p]) SheetResized(p);
    return QWidget::eventFilter(watched, event);
  }
  const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (doubleClick || press) {
    // 0 means that the event belongs to none of the three text fields, and it then passes through
    // untouched.
    int field = 0;
    if (watched == Control("EditRecLoc")) field = 1;
    if (watched == Control("EditClient")) field = 2;
    // Qt delivers the mouse events of a text area to its viewport, so comparing with the memo
    // itself would not match.
    if (watched == ControlAs<QPlainTextEdit>("MemoNotes")->viewport()) field = 3;
    if (field != 0) {
      MainWindowPort& port = CurrentMainWindowPort();
      port.SetFocusedSummaryField(field);
      if (doubleClick) {
        if (field == 3)
          ControlAs<QPlainTextEdit>("MemoNotes")->selectAll();
        else
          ControlAs<QLineEdit>(field == 1 ? "EditRecLoc" : "EditClient")->selectAll();
        // Swallows the double click: the editor would otherwise go on to select the word under the
        // mouse and undo the full selection.
        return true;
      }
      // Reached for a single press, as a double click has returned above. The press is then passed
      // on, so the field still places its text cursor.
      port.MenuEditClick();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Checks the typed load current, stores it, has the TDD records computed again and reloads them
// into the cache. The two early returns leave the configuration and the records as they were.
void TVen::UpdateTdd() {
  MainWindowPort& port = CurrentMainWindowPort();
  PageServices& services = InstalledPageServices();
  Configuration& config = measurement().config;
  const QString text = ControlAs<QLineEdit>("EditLoadCurrent")->text();
  const bool currentThd = Counts[CountTHD_GFA] + Counts[CountTHD_GRA] + Counts[CountTHD_SRA] + Counts[CountTHD_SFA] > 0;
  // The number as every page reads the load current (the user's locale).
  const std::optional<double> parsed = charts::ParseLocaleNumber(text.toStdString());
  // The 0 stands in when the text is no number; the check receives `parsed` itself and can tell
  // that case from a typed 0.
  const double value = parsed.value_or(0);
  const DemandCurrentCheck check = CheckDemandLoadCurrent(text.toStdString(), parsed, currentThd);
  auto say = [&](Label l) { ShowMessageBox(port.Text(l), "Kestrum", kMbOk); };
  if (check == DemandCurrentCheck::Invalid) {
    say(Label::T_DLCinvalid);
    return;
  }
  if (check == DemandCurrentCheck::NotDisplayed) {
    if (services.fillStatisticsParams) services.fillStatisticsParams(*this);
    say(Label::T_TDDnotDisplayed);
    return;
  }
  // Narrowed before the comparison because the stored value is compared as a float: 12.3 as a
  // double differs from 12.3 as a float, and an unchanged current would look new.
  const auto current = static_cast<float>(value);
  // The current is saved with the measurement: a change must not be lost
  // silently when the window closes.
  if (config.demandCurrent != current) {
    config.demandCurrent = current;
    UnsavedChanges = true;
  }
  if (services.fillStatisticsParams) services.fillStatisticsParams(*this);
  say(Label::T_NewDLCapplied);
  RecomputeTddRecords(measurement().records, config.Armon, current);
  if (CacheManager* cache = CurrentCache()) {
    // Must follow the recomputation: the cached TDD values come from before it, so they are
    // dropped and loaded again from the changed records.
    cache->ReleaseType(code::TDD);
    cache->LoadType(code::TDD);
  }
}

}  // namespace ks::view
