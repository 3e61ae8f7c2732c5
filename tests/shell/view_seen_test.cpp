// Faults a person saw on the views of the demonstration files and the
// demonstration card, each caught on the real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <limits>

#include "app/download/decoder_common.h"
#include "app/download/dialog/tdescargavessor.h"
#include "app/download/download_texts.h"
#include "app/file/measurement_file.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/work_folder.h"
#include "app/shell/small_forms.h"
#include "app/view/load_pass.h"
#include "app/view/tven.h"
#include "tests/container/container_fixture.h"
#include "tests/shell/page_tour.h"
#include "tests/shell/page_tour_seen.h"
#include "tests/shell/qt_app.h"

namespace ks::test {
namespace {

using namespace ks::charts;

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

// A card download stood for seconds at "Loading the records..." while its
// result files were decoded, and offered no Cancel. The import's steps show in
// the loading notice with the Cancel an open has; a click on it, through the
// window system as a mouse gives it, stops the import at the decoders' next
// step: no view opens.
TEST(ViewSeen, RegressionACardDownloadOfferedNoCancelWhileItsRecordsLoaded) {
  TourWindow w;
  // Each decoder's pause, as in the program (500 ms there).
  download::SetDecoderWaitMilliseconds(200);
  auto& notice = *w.main().findChild<shell::TFrmLoading*>();
  QString step;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QPushButton* cancel = notice.BotonCancel;
    if (!step.isEmpty() || !notice.isVisible() || !cancel->isVisible() || !cancel->isEnabled()) return;
    step = notice.LblStatus->text();
    QTest::mouseClick(w.main().windowHandle(), Qt::LeftButton, {}, cancel->mapTo(&w.main(), cancel->rect().center()));
  });
  look.start(5);
  view::TVen* v = w.DownloadStore(0);
  look.stop();
  download::SetDecoderWaitMilliseconds(0);
  EXPECT_FALSE(step.isEmpty()) << "no Cancel while the download was imported";
  EXPECT_EQ(v, nullptr) << "the download opened its view all the same (Cancel at " << step.toStdString() << ")";
  EXPECT_TRUE(w.main().mdi()->subWindowList().isEmpty());
  EXPECT_FALSE(notice.isVisible());
}

// What a person sees of a view beside a load: every view that was there
// stays drawn behind the loading notice, and the one in front is there again
// when the load ends, maximised as before and drawn.
class BesideAView {
 public:
  BesideAView() : demo_(w.OpenDemo("demo.hxqo")) {}
  view::TVen* demo() const { return demo_; }

  // Runs a load (an open, a download); while the notice shows its step
  // `cancelAt` with Cancel, a click on Cancel through the window system.
  // Notes whether the view was ever hidden while the notice showed.
  void Load(const std::function<void()>& load, const QString& cancelAt) {
    lookedAt.clear();
    auto& notice = *w.main().findChild<shell::TFrmLoading*>();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (!notice.isVisible()) return;
      noticeShown = true;
      // Looked at once a step: the view area as drawn (the notice is the main
      // window's, over it).
      if (const QString step = notice.LblStatus->text(); step != lookedAt) {
        lookedAt = step;
        if (!Drawn()) hiddenBehindTheNotice = true;
      }
      QPushButton* cancel = notice.BotonCancel;
      if (cancelAt.isEmpty() || cancelled || notice.LblStatus->text() != cancelAt || !cancel->isVisible() ||
          !cancel->isEnabled())
        return;
      cancelled = true;
      QTest::mouseClick(w.main().windowHandle(), Qt::LeftButton, {}, cancel->mapTo(&w.main(), cancel->rect().center()));
    });
    look.start(0);  // at every turn of the event loop the load lets run
    load();
    look.stop();
    QApplication::processEvents();
  }

  // The view is shown and the view area is more than its empty grey.
  bool Drawn() {
    if (!demo_->isVisible()) return false;
    const QImage area = w.main().mdi()->viewport()->grab().toImage();
    const QRgb corner = area.pixel(0, 0);
    for (int y = 0; y < area.height(); y += 7)
      for (int x = 0; x < area.width(); x += 7)
        if (area.pixel(x, y) != corner) return true;
    return false;
  }

  // What is wrong with the view in front after the load (empty: nothing).
  std::string FaultsAfter() {
    std::string faults;
    if (w.main().ActiveMeasurementView() != demo_) faults += " not in front;";
    if (!demo_->parentWidget()->isMaximized()) faults += " no longer maximised;";
    if (!Drawn()) faults += " not drawn;";
    if (const std::string page = Joined(PageFaults(w.main(), *demo_)); !page.empty()) faults += page;
    return faults;
  }

  TourWindow w;
  bool noticeShown = false, hiddenBehindTheNotice = false, cancelled = false;

 private:
  view::TVen* demo_;
  QString lookedAt;
};

// A card download cancelled on the loading notice told "The download could
// not be imported." and left the view area grey: the views hidden for the
// load were never shown again, not by the Windows menu nor by Cascade. An
// open cancelled so hid them too. A Cancel the user asked for is no failure:
// nothing is told, no view opens, and the view that was there is there again,
// drawn; "Loading the records..." has the Cancel an open has.
TEST(ViewSeen, RegressionACancelledDownloadHidEveryView) {
  const QString decodingEvents = QString::fromStdString(download::Dx(download::DialogLabel::CadenaDecodMeasEvent));
  const QString loading = QString::fromStdString(texts::Tx(texts::Label::CadenaLoadingRecords));
  const QString reading = QString::fromStdString(texts::Tx(texts::Label::CadenaReadingFile));
  enum class Load { Download, Open };
  struct Case {
    const char* name;
    Load load;
    QString cancelAt;
  } cases[] = {
      {"a download, while its events decode", Load::Download, decodingEvents},
      {"a download, while its records load", Load::Download, loading},
      {"an open, while the file is read", Load::Open, reading},
      {"an open, while its records load", Load::Open, loading},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BesideAView beside;
    ASSERT_NE(beside.demo(), nullptr);
    ASSERT_TRUE(beside.demo()->parentWidget()->isMaximized());
    // Each decoder's pause, as in the program (500 ms there).
    download::SetDecoderWaitMilliseconds(200);
    beside.Load(
        [&] {
          if (c.load == Load::Open) {
            beside.w.OpenDemo("monitor.hxqo");
            return;
          }
          // "Events 50 Hz", its events and their details, Download.
          download::TDescargaVessor& dialog = beside.w.SelectStore(0);
          dialog.SetCheckedAndClick(dialog.CBEvents, true);
          dialog.SetCheckedAndClick(dialog.CBDetailedEvents, true);
          dialog.BotonDownloadClick();
        },
        c.cancelAt);
    download::SetDecoderWaitMilliseconds(0);
    EXPECT_TRUE(beside.cancelled) << "no Cancel at " << c.cancelAt.toStdString();
    if (!beside.cancelled) continue;
    EXPECT_EQ(beside.w.main().mdi()->subWindowList().size(), 1) << "the load went on";
    EXPECT_EQ(Joined(beside.w.seam.texts()), "");
    EXPECT_EQ(Joined(beside.w.notices()), "");
    EXPECT_EQ(beside.FaultsAfter(), "");
    // Cascade shows it too.
    beside.w.main().mdi()->cascadeSubWindows();
    QApplication::processEvents();
    EXPECT_TRUE(beside.Drawn()) << "not drawn after Cascade";
  }
}

// During every open and download all views vanished behind an empty grey
// area until the new view was drawn. They stay drawn behind the notice.
TEST(ViewSeen, RegressionEveryViewVanishedWhileAFileOpenedOrADownloadLoaded) {
  enum class Load { Download, Open };
  for (const Load load : {Load::Open, Load::Download}) {
    SCOPED_TRACE(load == Load::Open ? "an open" : "a download");
    BesideAView beside;
    ASSERT_NE(beside.demo(), nullptr);
    beside.Load(
        [&] {
          if (load == Load::Open)
            ASSERT_NE(beside.w.OpenDemo("monitor.hxqo"), nullptr);
          else
            ASSERT_NE(beside.w.DownloadStore(0), nullptr);
        },
        QString());
    EXPECT_TRUE(beside.noticeShown);
    EXPECT_FALSE(beside.hiddenBehindTheNotice);
    EXPECT_EQ(beside.w.main().mdi()->subWindowList().size(), 2);
  }
}

// The loading notice showed its steps out of order: "Loading the records..."
// before the file was read, "Drawing Graphs..." before the records were
// loaded, then "Loading the records..." again. An open reads, loads, draws;
// a download decodes, loads, draws; each step once.
TEST(ViewSeen, RegressionTheLoadingNoticeShowedItsStepsOutOfOrder) {
  TourWindow w;
  // The pauses that let the notice paint each step, as in the program.
  view::TVen::LoadingWaitMs = 20;
  download::SetDecoderWaitMilliseconds(20);
  auto& notice = *w.main().findChild<shell::TFrmLoading*>();
  QStringList steps;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    const QString now = notice.isVisible() ? notice.LblStatus->text() : QString();
    if (!now.isEmpty() && (steps.isEmpty() || steps.back() != now)) steps << now;
  });
  look.start(1);
  const QString reading = QString::fromStdString(texts::Tx(texts::Label::CadenaReadingFile));
  const QString loading = QString::fromStdString(texts::Tx(texts::Label::CadenaLoadingRecords));
  const QString drawing = QString::fromStdString(texts::Tx(texts::Label::CadenaDrawingGraphs));
  const auto shown = [&steps] { return steps.join(" | ").toStdString(); };
  ASSERT_NE(w.OpenDemo("monitor.hxqo"), nullptr);
  EXPECT_EQ(shown(), QStringList({reading, loading, drawing}).join(" | ").toStdString());
  steps.clear();
  ASSERT_NE(w.DownloadStore(0), nullptr);
  look.stop();
  view::TVen::LoadingWaitMs = 0;
  download::SetDecoderWaitMilliseconds(0);
  ASSERT_GE(steps.size(), 3) << shown();
  EXPECT_EQ(steps.front(), QString::fromStdString(download::Dx(download::DialogLabel::CadenaDecodSetup))) << shown();
  EXPECT_EQ(steps.mid(steps.size() - 2), (QStringList{loading, drawing})) << shown();
  EXPECT_EQ(steps.count(loading), 1) << shown();
}

// Every download un-maximised and cascaded every view.
TEST(ViewSeen, DownloadBesideAMaximisedViewOpensMaximised) {
  TourWindow w;
  view::TVen* demo = w.OpenDemo("demo.hxqo");
  ASSERT_NE(demo, nullptr);
  ASSERT_TRUE(demo->parentWidget()->isMaximized());
  view::TVen* v = w.DownloadStore(0);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->parentWidget()->isMaximized());
  // Beside a view shown normal the download cascades.
  v->parentWidget()->showNormal();
  demo->parentWidget()->showNormal();
  view::TVen* next = w.DownloadStore(1);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->parentWidget()->isMaximized());
  EXPECT_NE(next->parentWidget()->pos(), demo->parentWidget()->pos());
}

// A view downloaded beside another kept its tab row shifted right by the
// free width (Qt's layout of a bar whose last tab is hidden): five of its
// eight tabs out of reach and both scroll arrows dead, until maximised.
TEST(ViewSeen, DownloadedEventViewKeepsEveryTabWithinReach) {
  TourWindow w;
  view::TVen* demo = w.OpenDemo("demo.hxqo");
  ASSERT_NE(demo, nullptr);
  demo->parentWidget()->showNormal();  // the downloads come at their own size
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

// A downloaded "Events 50 Hz" drew the NG chart of its Voltage and Current
// page from 0 V to 250 V, the trace of about 1.5 V on the axis line: a rapid
// change's mark at the nominal voltage had set the axis, as its dips' marks
// set the AN chart's to 160 V to 260 V. The traces set each chart's scale
// (they fill a good part of it) and every event mark stays in the plot at
// its time, its level in its label.
TEST(ViewSeen, RegressionAnEventMarkSetTheScaleOfAVoltageChart) {
  TourWindow w;
  view::TVen* v = w.DownloadStore(0);
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageVoltsAmps);
  int marks = 0;
  for (const auto& [place, chart] : ShownCharts(*v)) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ChartSeries& s = *chart->Series(i);
      if (!s.Active || s.Kind() != skFastLine || s.Count() == 0) continue;
      lo = std::min(lo, s.MinYValue());
      hi = std::max(hi, s.MaxYValue());
    }
    ASSERT_LT(lo, hi) << chart->LeftAxis().Title.Caption;
    const TChartAxis& axis = chart->LeftAxis();
    EXPECT_GT((hi - lo) / (axis.Max() - axis.Min()), 1.0 / 3)
        << chart->LeftAxis().Title.Caption << ": traces " << lo << " to " << hi << " on an axis of " << axis.Min()
        << " to " << axis.Max();
    const PixelRect plot = chart->ChartRect();
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ChartSeries& s = *chart->Series(i);
      if (!s.Active || !s.PinnedToAxis) continue;
      for (int k = 0; k < s.Count(); ++k) {
        ++marks;
        EXPECT_GE(s.CalcYPos(k), plot.Top) << s.Title << " " << s.YValue(k) << " on " << axis.Title.Caption;
        EXPECT_LE(s.CalcYPos(k), plot.Bottom) << s.Title << " " << s.YValue(k) << " on " << axis.Title.Caption;
      }
    }
  }
  EXPECT_GE(marks, 4);  // the store's dips, swells, rapid change and transient
  SavePicture(w.main(), "view_seen_event_marks");
}

// The Spreadsheet's Date column cut a time stamp with milliseconds
// ("04/03/2013 09:48:10 500m...").
TEST(ViewSeen, SpreadsheetDateColumnShowsWholeTimeStamps) {
  TourWindow w;
  InstallProgramPages(w.main());
  view::TVen* v = w.DownloadStore(0);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->Pages()->isTabVisible(kPageSpreadsheet));
  TourWindow::ShowPage(*v, kPageSpreadsheet);
  EXPECT_EQ(Joined(ElidedTextFaults(*v)), "");
}

// A restored view moved up 28 px when its page changed between one with the
// channel toolbar (Motor Analyzer, Voltage and Current) and one without
// (Summary, Screens): the toolbar went, the view area grew upwards and took
// the view along, so its close box came where the tab row's arrow had been.
TEST(ViewSeen, ARestoredViewStaysWhereItIsWhenItsPageChanges) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  QWidget* sub = v->parentWidget();
  sub->showNormal();
  sub->move(40, 30);
  QApplication::processEvents();
  const int pages[] = {kPageMotorAnalyzer, kPageSummary,       kPageVoltsAmps,
                       kPageScreens,       kPageMotorAnalyzer, kPageScreens};
  TourWindow::ShowPage(*v, kPageVoltsAmps);
  const QPoint at = sub->mapTo(&w.main(), QPoint(0, 0));
  bool toolbarChanged = false;
  bool toolbarBefore = w.main().Visible("ChannelsToolbar");
  for (int page : pages) {
    ASSERT_TRUE(v->Pages()->isTabVisible(page)) << page;
    TourWindow::ShowPage(*v, page);
    toolbarChanged = toolbarChanged || w.main().Visible("ChannelsToolbar") != toolbarBefore;
    EXPECT_EQ(sub->mapTo(&w.main(), QPoint(0, 0)), at) << "after page " << page;
  }
  EXPECT_TRUE(toolbarChanged) << "no page hid the channel toolbar";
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

// A download of the card's screens alone, beside another view: the view
// showed a small picture at its top left, the other view's "Wave Event No."
// selector and dates, and its Summary "Number of screens 0" beside
// "Screens 2".
TEST(ViewSeen, ScreensOnlyDownloadShowsItsScreensWithTheirSelector) {
  TourWindow w;
  view::TVen* demo = w.OpenDemo("demo.hxqo");
  ASSERT_NE(demo, nullptr);
  TourWindow::ShowPage(*demo, kPageWaveEvent);
  view::TVen* v = w.DownloadScreensOnly();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->measurement().screens.size(), 2u);
  EXPECT_EQ(v->ActivePageIndex(), kPageScreens);
  EXPECT_TRUE(w.main().Visible("EventsToolbar"));
  EXPECT_EQ(w.main().Caption("LabelNumGrafica").rfind("Screen No.", 0), 0u) << w.main().Caption("LabelNumGrafica");
  EXPECT_FALSE(w.main().Visible("TimeIntZoomToolbar"));  // no dates of the view before
  // The picture fills the sheet at the view's size, and after a resize.
  for (int grow : {0, 60}) {
    v->parentWidget()->resize(v->parentWidget()->width() + grow, v->parentWidget()->height() + grow);
    QApplication::processEvents();
    const QWidget* image = v->Control("BitmapPantalla");
    EXPECT_GE(image->width(), v->Sheet(kPageScreens)->width() - 2) << grow;
    EXPECT_GE(image->height(), v->Sheet(kPageScreens)->height() - 2) << grow;
  }
  // The other view's page is left as it was.
  w.Activate(*demo);
  w.Activate(*v);
  EXPECT_EQ(w.main().Caption("LabelNumGrafica").rfind("Screen No.", 0), 0u) << w.main().Caption("LabelNumGrafica");
  SavePicture(w.main(), "view_seen_screens_only");
  TourWindow::ShowPage(*v, kPageSummary);
  EXPECT_EQ(Joined(SummaryCountFaults(*v, VisitOfferingPages(w.main(), *v))), "");
}

// The Screens page answered neither a right click on the instrument's screen
// nor the Menu key: the main window's menu of the page, with its zoom, Copy
// and "Save screen as..." (the manual promises it), was built and never
// shown. Each opens it over the screen, its items enabled as the page's zoom
// allows; "Save screen as..." saves the screen shown.
TEST(ViewSeen, RegressionTheScreensPageOpenedNoMenu) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageScreens);
  QWidget* image = v->Control("BitmapPantalla");
  QMenu* menu = w.main().PopupMenuScreens;
  ASSERT_TRUE(image && menu);
  const QPoint centre = image->rect().center();
  // The Menu key goes to the widget with the focus: the tab row after a click on the page's tab.
  QWidget* tabs = v->Pages()->tabBar();
  struct Case {
    const char* how;
    QWidget* to;
    QContextMenuEvent event;
  } cases[] = {
      {"a right click on the screen", image,
       QContextMenuEvent(QContextMenuEvent::Mouse, centre, image->mapToGlobal(centre))},
      {"the Menu key on the screen", image,
       QContextMenuEvent(QContextMenuEvent::Keyboard, centre, image->mapToGlobal(centre))},
      {"the Menu key on the tab row", tabs,
       QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), tabs->mapToGlobal(QPoint(5, 5)))},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.how);
    menu->hide();
    QApplication::sendEvent(c.to, &c.event);
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); })) << "no menu";
    EXPECT_TRUE(menu->geometry().intersects(QRect(image->mapToGlobal(QPoint(0, 0)), image->size())))
        << "the menu stands away from the screen";
    std::vector<std::string> items;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)"));
    EXPECT_EQ(items, (std::vector<std::string>{"Zoom in", "Zoom out (disabled)", "Restore zoom (disabled)",
                                               "Copy to clipboard", "Save screen as..."}));
    menu->hide();
  }
  // Elsewhere the page's menu does not come: the Menu key on another page.
  TourWindow::ShowPage(*v, kPageSummary);
  QContextMenuEvent elsewhere(QContextMenuEvent::Keyboard, QPoint(5, 5), tabs->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(tabs, &elsewhere);
  QApplication::processEvents();
  EXPECT_FALSE(menu->isVisible());
  // Its "Save screen as..." writes the screen in front.
  TourWindow::ShowPage(*v, kPageScreens);
  QTemporaryDir dir;
  const QString saved = dir.filePath("screen.bmp");
  w.main().SaveScreenDialog = [&](const shell::FileDialogRequest&) { return saved; };
  w.main().PopupScreensSave->trigger();
  QImage written(saved);
  QImage shown;
  const auto& first = v->measurement().screens.at(static_cast<size_t>(v->CurrentScreen));
  ASSERT_TRUE(shown.loadFromData(first->bytes.get(), static_cast<int>(first->length), "BMP"));
  EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
}

// The Screens page drew the instrument's screen of the demonstration file at
// its own 80 x 48 pixels in the middle of the page, too small to read. It is
// drawn in whole pixels as large as the page allows, at the view's size and
// maximised; zoomed in it grows by that factor again and the page scrolls, and
// Restore zoom gives the page's size back.
TEST(ViewSeen, RegressionTheScreensPageShowedTheScreenTooSmallToRead) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageScreens);
  auto* image = v->ControlAs<QLabel>("BitmapPantalla");
  auto* area = v->findChild<QScrollArea*>("ScrollPantalla");
  ASSERT_TRUE(image && area);
  const auto& first = v->measurement().screens.at(static_cast<size_t>(v->CurrentScreen));
  QImage screen;
  ASSERT_TRUE(screen.loadFromData(first->bytes.get(), static_cast<int>(first->length), "BMP"));
  auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
  ASSERT_NE(sub, nullptr);
  for (bool maximised : {false, true}) {
    SCOPED_TRACE(maximised ? "maximised" : "at the view's size");
    if (maximised)
      sub->showMaximized();
    else
      sub->showNormal();
    QApplication::processEvents();
    const QSize page = area->size();
    const int fit = std::min(page.width() / screen.width(), page.height() / screen.height());
    ASSERT_GE(fit, 2) << "the page is smaller than twice the screen: " << page.width() << " x " << page.height();
    const QSize shown = image->pixmap().size();
    EXPECT_EQ(shown, screen.size() * fit)
        << shown.width() << " x " << shown.height() << " on a page of " << page.width() << " x " << page.height();
    // Each of the screen's pixels a square of whole pixels: the shown picture's
    // pixel at the middle of each screen pixel is the screen's.
    const QImage drawn = image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = screen.convertToFormat(QImage::Format_RGB32);
    int wrong = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x)
        wrong += drawn.pixel(x * fit + fit / 2, y * fit + fit / 2) != own.pixel(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
    // Zoomed in: twice as large, and the page scrolls.
    w.main().Zoomin1->trigger();
    QApplication::processEvents();
    EXPECT_EQ(image->pixmap().size(), screen.size() * fit * 2);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible() && area->verticalScrollBar()->isVisible());
    w.main().Restorezoom1->trigger();
    QApplication::processEvents();
    EXPECT_EQ(image->pixmap().size(), screen.size() * fit);
  }
  SavePicture(w.main(), "view_seen_screens_page");
}

// The download dialog's Screens tab showed an empty frame for the screen
// selected: only a tick in its box fetched and showed it. Selecting a line,
// as a click on it does, shows its screen, ticked or not; ticking it then
// fetches nothing again. A line that has only the focus frame (the list's
// first, when the tab is entered) is not chosen, and is not asked of the
// instrument, until a click selects it.
TEST(ViewSeen, RegressionTheDownloadDialogsScreensTabShowedNothingForTheSelectedScreen) {
  TourWindow w;
  download::TDescargaVessor& dialog = w.SelectStore(0);
  dialog.Pestanyas->setCurrentWidget(dialog.TabScreens);
  QApplication::processEvents();
  QListWidget* list = dialog.CheckListPantallas;
  ASSERT_GE(list->count(), 2);
  list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
  QApplication::processEvents();
  EXPECT_TRUE(dialog.ImageScreen->pixmap().isNull()) << "a screen shown that was not chosen";
  EXPECT_EQ(dialog.session().ShownScreenId, -1);
  list->item(0)->setSelected(true);  // a click on the line with the frame: current already
  QApplication::processEvents();
  EXPECT_FALSE(dialog.ImageScreen->pixmap().isNull()) << "an empty frame for the line clicked";
  EXPECT_EQ(dialog.session().ShownScreenId, dialog.session().Screens.at(0).StoreId);
  for (int row : {1, 0}) {
    SCOPED_TRACE(row);
    dialog.CheckListPantallas->setCurrentRow(row);
    emit dialog.CheckListPantallas->itemClicked(dialog.CheckListPantallas->item(row));
    QApplication::processEvents();
    EXPECT_EQ(dialog.CheckListPantallas->item(row)->checkState(), Qt::Unchecked);
    ASSERT_FALSE(dialog.ImageScreen->pixmap().isNull()) << "an empty frame for the selected screen";
    const int32_t id = dialog.session().Screens.at(static_cast<size_t>(row)).StoreId;
    EXPECT_EQ(dialog.session().ShownScreenId, id);
    const QImage fetched(QString::fromStdString(WorkFolder() + std::to_string(id) + ".bmp"));
    EXPECT_EQ(dialog.ImageScreen->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              fetched.convertToFormat(QImage::Format_RGB32));
  }
  EXPECT_FALSE(dialog.DownloadScreen->isEnabled()) << "nothing is ticked";
  // Ticked, the screen shown stays, and Download is offered.
  dialog.CheckListPantallas->item(0)->setCheckState(Qt::Checked);
  EXPECT_FALSE(dialog.ImageScreen->pixmap().isNull());
  EXPECT_TRUE(dialog.DownloadScreen->isEnabled());
  dialog.close();
}

// Two downloads of one store had one name in the Windows menu and in the
// questions of File > Exit ("Events 50 Hz -- SD Card" twice): which of them
// was saved and which not, the user could not tell. The second is told apart
// by a number, in the menu and in Exit's question; one closed, the next
// download takes its name again.
TEST(ViewSeen, RegressionTwoDownloadsOfOneStoreHadOneName) {
  TourWindow w;
  view::TVen* first = w.DownloadStore(0);
  view::TVen* second = w.DownloadStore(0);
  ASSERT_TRUE(first && second);
  const std::string name = first->windowTitle().toStdString();
  EXPECT_EQ(second->windowTitle().toStdString(), name + " (2)");
  // The Windows menu's items, each its view's.
  std::vector<std::string> items;
  for (QAction* a : w.main().MenuWindows->actions())
    if (a->property("ownerView").value<QObject*>()) items.push_back(a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{name, name + " (2)"}));
  // File > Exit asks of each, from the bottom of the stack: No to the first
  // question, Cancel to the second (the program stays).
  std::vector<std::string> asked;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    asked.push_back(box->text().toStdString());
    box->button(asked.size() == 1 ? QMessageBox::No : QMessageBox::Cancel)->click();
  });
  answer.start(20);
  w.main().FileExit->trigger();
  QApplication::processEvents();
  answer.stop();
  const std::string question = texts::Tx(texts::Label::CadenaSaveChangesTo);
  const auto asking = [&](const std::string& caption) {
    std::string q = question;
    q.replace(q.find("%1"), 2, caption);
    return q;
  };
  EXPECT_EQ(asked, (std::vector<std::string>{asking(name), asking(name + " (2)")}));
  // The first closed, a third download takes the plain name.
  for (view::TVen* v : {first, second}) v->UnsavedChanges = false;
  first->parentWidget()->close();
  QApplication::processEvents();
  ASSERT_EQ(w.main().mdi()->subWindowList().size(), 1);
  view::TVen* third = w.DownloadStore(0);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->windowTitle().toStdString(), name);
  for (QMdiSubWindow* sub : w.main().mdi()->subWindowList())
    if (auto* v = qobject_cast<view::TVen*>(sub->widget())) v->UnsavedChanges = false;
}

// A progress that remembers what it was told and asks to stop when told.
struct RecordedProgress : WorkProgress {
  std::vector<std::string> steps;
  uint64_t total = 0, last = 0;
  int advances = 0;
  bool stop = false;
  void Begin(const std::string& step, uint64_t t, bool) override {
    steps.push_back(step);
    total = t;
  }
  void Advance(uint64_t done) override {
    ++advances;
    last = done;
  }
  bool StopRequested() const override { return stop; }
};

// Open, the import and drawing showed nothing for seconds: the loading
// notice had no step, no bar and no Cancel, and nothing repainted it.
TEST(ViewSeen, OpenTellsItsProgressAndStopsWhenAsked) {
  TestApp();
  KS_REQUIRE_DB_LIBRARY();  // run alone, nothing before it has loaded the record database
  const std::string demo = qEnvironmentVariable("KESTRUM_BUILD_DIR").toStdString() + "/demo/demo.hxqo";
  for (bool stop : {false, true}) {
    Measurement m;
    SilentDialogs dialogs;
    RecordedProgress progress;
    progress.stop = stop;
    file::OpenOptions options;
    options.progress = &progress;
    bool renamed = false;
    EXPECT_EQ(file::OpenMeasurementFile(demo, m, dialogs, options, renamed), !stop);
    EXPECT_TRUE(dialogs.notices.empty());  // a stop the user asked for is no failure to tell
    ASSERT_EQ(progress.steps.size(), 1u);
    EXPECT_GT(progress.total, kProgressBatch);
    EXPECT_GE(progress.advances, 1);
    if (!stop) {
      EXPECT_GT(progress.last, 0u);
    }
  }
  // The notice: its bar counts the step's units; Cancel asks the step to stop.
  shell::TFrmLoading notice(nullptr);
  notice.SetStep("Reading", 200, true);
  notice.SetDone(50);
  EXPECT_EQ(notice.Bar->value(), 250);
  EXPECT_TRUE(notice.BotonCancel->isVisibleTo(&notice));
  notice.BotonCancel->click();
  EXPECT_TRUE(notice.StopRequested());
  notice.SetStep("Drawing", 0, false);
  EXPECT_FALSE(notice.BotonCancel->isVisibleTo(&notice));
  EXPECT_EQ(notice.Bar->maximum(), 0);  // a busy bar
}

// The view's load tells the records it passed.
TEST(ViewSeen, LoadTellsTheRecordsItPassed) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  RecordedProgress progress;
  view::RunLoadPass(*v, &progress);
  EXPECT_GE(progress.advances, 1);
}

}  // namespace
}  // namespace ks::test
