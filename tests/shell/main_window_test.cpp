// The main window with the demonstration measurement open, through the
// program's own services; saves a screenshot for a person to look at.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "app/charts/panel_tables.h"
#include "app/model/kestrum_db_binding.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using test::SilentDialogs;

TEST(MainWindow, OpensTheDemoMeasurementIntoAView) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
  ASSERT_TRUE(QFileInfo::exists(demo));
  SilentDialogs dialogs;
  TVP w({"kestrum", demo}, MakeProgramServices(dialogs));
  w.createdForms = CreateStartupForms(&w);  // the colour forms fill the trace colours
  w.ShowSplashOnFirstShow = false;
  w.resize(1200, 800);
  w.show();
  w.OpenFileFromCommandLine(QString());
  ASSERT_EQ(w.mdi()->subWindowList().size(), 1);
  auto* view = qobject_cast<view::TVen*>(w.mdi()->subWindowList().front()->widget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->windowTitle(), "Demo week -- demo.hxqo");
  EXPECT_GT(view->measurement().records.ItemCount(), 10000);
  EXPECT_TRUE(dialogs.notices.empty());
  // The demonstration holds something for these pages and nothing for the rest.
  using namespace ks::charts;
  for (int page : {kPageSummary, kPageVoltsAmps, kPageStatistics, kPageDipsSwells, kPageFreqUnbal, kPagePower,
                   kPagePowerUnbalance, kPageEnergy, kPageEnergyLosses, kPageFlicker, kPageScreens, kPageHarmonics,
                   kPageWaveEvent, kPageRMSEvent, kPageMotorAnalyzer, kPageSpreadsheet, kPageEventProfiles})
    EXPECT_TRUE(view->PageVisible(page)) << page;
  for (int page : {kPageTransients, kPageRVC, kPageWaveform, kPageInrush, kPagePowerWave})
    EXPECT_FALSE(view->PageVisible(page)) << page;
  EXPECT_EQ(view->Counts[CountTransitorio], 2);
  EXPECT_EQ(view->EventoVessorList.size(), 2u);
  EXPECT_EQ(view->ProfileList.size(), 2u);
  EXPECT_EQ(view->Counts[CountScreens], 3);
  EXPECT_GT(view->Counts[CountDip], 0);
  EXPECT_TRUE(view->PageBoxChecked("RB_Power"));
  EXPECT_TRUE(view->PageBoxChecked("CHB_Overload"));
  QApplication::processEvents();
  w.grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/kestrum_main.png");
  // For a person to look at: the main window on some of the view's pages.
  const QString shots = qEnvironmentVariable("KESTRUM_SHOT_DIR");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    for (int page : {kPageSummary, kPageVoltsAmps, kPagePower, kPageMotorAnalyzer, kPageHarmonics}) {
      view->Pages()->setCurrentIndex(page);
      view->AjustarTamanyoHojaP();
      QApplication::processEvents();
      w.grab().save(shots + QString("/view_page_%1.png").arg(page, 2, 10, QChar('0')));
      if (page == kPagePower) {
        EXPECT_EQ(w.Caption("Canal1"), "L1N(W)");
      }
    }
  }
}

TEST(MainWindow, ClosingTheLastViewDisablesTheDataCommands) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
  SilentDialogs dialogs;
  TVP w({"kestrum", demo}, MakeProgramServices(dialogs));
  w.ShowSplashOnFirstShow = false;
  w.OpenFileFromCommandLine(QString());
  ASSERT_EQ(w.mdi()->subWindowList().size(), 1);
  auto* save = w.FileSaveAs;
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(w.Visible("ChannelsToolbar"));
  EXPECT_EQ(w.WindowItems->actions().size(), 1);
  w.mdi()->subWindowList().front()->close();
  QApplication::processEvents();
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(w.Visible("ChannelsToolbar"));
  EXPECT_TRUE(w.WindowItems->actions().isEmpty());
}

TEST(MainWindow, AFileThatCannotBeReadLeavesNoView) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  SilentDialogs dialogs;
  QString bad = QDir::temp().filePath("broken.hxqo");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("File   HXQO V 5.4 and then nothing useful");
  f.close();
  TVP w({"kestrum", bad}, MakeProgramServices(dialogs));
  w.OpenFileFromCommandLine(QString());
  QApplication::processEvents();
  EXPECT_EQ(w.mdi()->subWindowList().size(), 0);
  EXPECT_EQ(dialogs.notices,
            std::vector<std::string>{"Can not read file.\n" + bad.toStdString() +
                                     "\nIts header is damaged, or it is no measurement file of this program."});
}

// The program's main window with its start-up forms (the loading notice among
// them) and the program's message boxes, whose Open dialog chooses `file`;
// the file is named on its command line too when asked.
struct MessageBoxWindow {
  explicit MessageBoxWindow(const QString& file, bool onTheCommandLine = false) {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    services = MakeProgramServices(boxes);
    services.openDialog = [file](const FileDialogRequest&) { return file; };
    main = std::make_unique<TVP>(onTheCommandLine ? QStringList{"kestrum", file} : QStringList{"kestrum"}, services);
    main->createdForms = CreateStartupForms(main.get());
    main->ShowSplashOnFirstShow = false;
    main->resize(1200, 800);
    main->show();
    QApplication::processEvents();
  }
  TFrmLoading& notice() { return *main->findChild<TFrmLoading*>(); }
  QtFileDialogs boxes;
  ShellServices services;
  std::unique_ptr<TVP> main;
};

QMessageBox* ShownMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

// A damaged file froze the whole program: "Can not read file." came up
// inside the loading notice, which took every input not aimed at itself, so
// OK, Return, Escape and the notice's Cancel did nothing. The notice steps
// aside for the message, the message says which file and why, and Return,
// pressed through the window system as a key comes, closes it; no view stays.
TEST(MainWindow, RegressionADamagedFileFrozeTheProgramBehindTheLoadingNotice) {
  QTemporaryDir dir;
  const QString cut = dir.filePath("cut.hxqo");
  {
    QFile whole(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/waveform.hxqo");
    QFile part(cut);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly));
    part.write(whole.read(40000));
  }
  for (const bool commandLine : {true, false}) {
    SCOPED_TRACE(commandLine ? "named on the command line" : "File, Open");
    MessageBoxWindow w(cut, commandLine);
    QString shown;
    bool noticeUnder = false, frozen = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QMessageBox* box = ShownMessageBox();
      if (!box || !shown.isEmpty()) return;
      shown = box->text();
      noticeUnder = w.notice().isVisible();
      QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    answer.start(10);
    QTimer::singleShot(10000, [&] {
      if (QMessageBox* box = ShownMessageBox()) {
        frozen = true;
        box->done(0);
      }
    });
    if (commandLine)
      w.main->OpenFileFromCommandLine(QString());
    else
      w.main->BotonOpenFileClick();
    answer.stop();
    EXPECT_FALSE(frozen) << "Return did not close the message";
    EXPECT_FALSE(noticeUnder) << "the notice stood over the message";
    EXPECT_TRUE(shown.contains(
        QRegularExpression("^Can not read file.\n" + QRegularExpression::escape(cut) +
                           "\nThe file ends inside record [0-9]+ of the [0-9]+ it holds: it is cut short.$")))
        << shown.toStdString();
    QApplication::processEvents();
    EXPECT_EQ(w.main->mdi()->subWindowList().size(), 0);
    EXPECT_FALSE(w.notice().isVisible());
  }
}

// A file handed over by a later start while the About box was up opened
// under it: the loading notice showed behind the box and took its input, so
// a click on the picture did nothing and Escape, meant to close the box,
// stopped the open instead. The notice stays aside while another modal window
// is up: Escape, pressed through the window system on the window with the
// keyboard focus, closes the box, and the file opens.
TEST(MainWindow, RegressionEscapeOnTheAboutBoxStoppedAFileHandedOverMeanwhile) {
  const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
  MessageBoxWindow w(demo);
  auto* about = w.main->findChild<TSplashScreen*>();
  ASSERT_NE(about, nullptr);
  bool escapePressed = false, noticeOverTheBox = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!about->isVisible() || !w.notice().Working()) return;
    if (w.notice().isVisible()) noticeOverTheBox = true;
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && !escapePressed) {
      escapePressed = true;
      QTest::keyClick(focus, Qt::Key_Escape);
    }
  });
  look.start(5);
  // The hand-over comes while the box waits for its answer.
  QTimer::singleShot(100, w.main.get(), [&] { w.main->ReceiveHandOver(demo); });
  QTimer::singleShot(0, w.main.get(), [&] { w.main->findChild<QAction*>(QStringLiteral("HelpAbout"))->trigger(); });
  ASSERT_TRUE(WaitUntil([&] { return w.main->mdi()->subWindowList().size() == 1 && !w.notice().Working(); }))
      << "the open was stopped";
  look.stop();
  EXPECT_TRUE(escapePressed) << "the file did not open under the box";
  EXPECT_FALSE(noticeOverTheBox);
  EXPECT_FALSE(about->isVisible()) << "Escape did not close the box";
  if (about->isVisible()) about->close();
}

// Cancel never stopped an open: the loading notice's filter took the input at
// the main window's window, before the window handed it to any widget, so
// Cancel was never even greyed and the view came all the same. Cancel,
// pressed through the window system as a mouse or a key gives it, while the
// file is read stops the open: no view, no message; and so it does again.
TEST(MainWindow, RegressionCancelNeverStoppedAnOpen) {
  enum class Press { Click, Escape };
  // One window: the second open's Cancel comes after the first was pressed.
  MessageBoxWindow w(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo");
  for (const Press press : {Press::Click, Press::Escape}) {
    SCOPED_TRACE(press == Press::Click ? "a click" : "Escape");
    bool pressed = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      QPushButton* cancel = w.notice().BotonCancel;
      if (pressed || !w.notice().isVisible() || !cancel->isVisible() || !cancel->isEnabled()) return;
      pressed = true;
      QWindow* window = w.main->windowHandle();
      const QPoint at = cancel->mapTo(w.main.get(), cancel->rect().center());
      switch (press) {
        case Press::Click: QTest::mouseClick(window, Qt::LeftButton, {}, at); break;
        case Press::Escape: QTest::keyClick(window, Qt::Key_Escape); break;
      }
    });
    look.start(5);
    w.main->BotonOpenFileClick();
    look.stop();
    ASSERT_TRUE(pressed) << "no Cancel while the file was read";
    QApplication::processEvents();
    EXPECT_EQ(w.main->mdi()->subWindowList().size(), 0) << "the open went on";
    EXPECT_EQ(ShownMessageBox(), nullptr);
  }
}

// A shown main window of the program's services whose open dialog always
// chooses the week's demonstration.
struct DemoChoosingWindow {
  DemoChoosingWindow() {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
    services = MakeProgramServices(dialogs);
    services.openDialog = [demo](const FileDialogRequest&) { return demo; };
    main = std::make_unique<TVP>(QStringList{"kestrum"}, services);
    main->ShowSplashOnFirstShow = false;
    main->resize(1200, 800);
    main->show();
  }
  SilentDialogs dialogs;
  ShellServices services;
  std::unique_ptr<TVP> main;
};

TEST(MainWindow, TwoCascadedViewsAndTheWindowsMenu) {
  DemoChoosingWindow window;
  TVP& w = *window.main;
  w.BotonOpenFileClick();
  // Beside a view shown normal the next one cascades.
  w.mdi()->subWindowList().front()->showNormal();
  w.BotonOpenFileClick();
  const auto list = w.mdi()->subWindowList();
  ASSERT_EQ(list.size(), 2);
  EXPECT_FALSE(list[0]->isMaximized());
  EXPECT_NE(list[0]->pos(), list[1]->pos());
  int checked = 0;
  for (QAction* a : w.MenuWindows->actions()) checked += a->isChecked();
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(w.GraphControlToolbar->isVisibleTo(&w));

  // The window with its Windows menu dropped down, put together in one picture.
  QApplication::processEvents();
  QImage shot = w.grab().toImage();
  const QRect item = w.menuBar()->actionGeometry(w.MenuWindows->menuAction());
  const QPoint at = w.menuBar()->mapTo(&w, item.bottomLeft());
  w.MenuWindows->popup(w.mapToGlobal(at));
  QApplication::processEvents();
  QPainter painter(&shot);
  painter.drawImage(at, w.MenuWindows->grab().toImage());
  painter.end();
  w.MenuWindows->hide();
  shot.save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/kestrum_cascade.png");
}

// A second file opened while the first view shows its cursors: the new view
// starts without cursors and both Cursors items are unticked.
TEST(MainWindow, OpeningAFileWithTheCursorsOnLeftTheCursorsItemChecked) {
  DemoChoosingWindow window;
  TVP& w = *window.main;
  w.BotonOpenFileClick();
  ASSERT_EQ(w.mdi()->subWindowList().size(), 1);
  w.ViewCursorsClick();
  ASSERT_TRUE(w.ViewCursors->isChecked());
  w.BotonOpenFileClick();
  ASSERT_EQ(w.mdi()->subWindowList().size(), 2);
  EXPECT_FALSE(w.ViewCursors->isChecked());
  EXPECT_FALSE(w.PopupCursors->isChecked());
}

// The main window started with a demonstration file on its command line;
// view is the file's view (nullptr when it did not open).
struct DemoOnTheCommandLine {
  explicit DemoOnTheCommandLine(const char* file) {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    const QString path = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/" + file;
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    main = std::make_unique<TVP>(QStringList{"kestrum", path}, MakeProgramServices(dialogs));
    main->ShowSplashOnFirstShow = false;
    main->resize(1200, 800);
    main->show();
    main->OpenFileFromCommandLine(QString());
    if (main->mdi()->subWindowList().size() == 1)
      view = qobject_cast<view::TVen*>(main->mdi()->subWindowList().front()->widget());
  }
  SilentDialogs dialogs;
  std::unique_ptr<TVP> main;
  view::TVen* view = nullptr;
};

// A monitor measurement shows a Harmonics tab: View > Pages has its item,
// which opens it and is ticked.
TEST(MainWindow, PagesMenuHadNoItemForTheHarmonicsTab) {
  DemoOnTheCommandLine demo("monitor.hxqo");
  ASSERT_NE(demo.view, nullptr);
  TVP& w = *demo.main;
  view::TVen* view = demo.view;
  ASSERT_TRUE(view->PageVisible(ks::charts::kPageHarmonics));
  ASSERT_NE(w.PagesHarmonics, nullptr);
  EXPECT_TRUE(w.PagesHarmonics->isVisible());
  w.PagesHarmonics->trigger();
  EXPECT_EQ(view->ActivePageIndex(), ks::charts::kPageHarmonics);
  EXPECT_TRUE(w.PagesHarmonics->isChecked());
}

// The commands reach a real view through its port: pages, channel boxes,
// the event combo on the Wave Event page and the Screens page's zoom.
TEST(MainWindow, ViewCommandsWorkOnTheDemoMeasurementsView) {
  DemoOnTheCommandLine demo("demo.hxqo");
  ASSERT_NE(demo.view, nullptr);
  TVP& w = *demo.main;
  view::TVen* view = demo.view;
  ASSERT_EQ(w.ActiveWindowPort(), view);
  using namespace ks::charts;
  w.PagesPower->trigger();
  EXPECT_EQ(view->ActivePageIndex(), kPagePower);
  EXPECT_TRUE(w.PagesPower->isChecked());
  w.PagesVoltsAmps->trigger();
  ASSERT_EQ(view->ActivePageIndex(), kPageVoltsAmps);
  auto* canal2 = w.findChild<QCheckBox*>("Canal2");
  const bool before = view->Panels[1].shown[1];
  canal2->click();
  EXPECT_NE(view->Panels[1].shown[1], before);
  EXPECT_EQ(w.ViewChannels2->isChecked(), canal2->isChecked());

  w.PagesWaveEvent->trigger();
  ASSERT_EQ(view->ActivePageIndex(), kPageWaveEvent);
  ASSERT_EQ(w.CBNumGrafica->count(), 2);
  w.CBNumGrafica->setCurrentIndex(1);
  w.CBNumGraficaChange();
  EXPECT_EQ(view->CurrentWaveEvent, 1);
  EXPECT_TRUE(w.BotonPrimerEvento->isEnabled());
  EXPECT_FALSE(w.BotonUltimoEvento->isEnabled());

  w.PagesScreens->trigger();
  ASSERT_EQ(view->ActivePageIndex(), kPageScreens);
  w.ZoomScreen(1);
  EXPECT_EQ(view->ScreenZoom, 2);
  w.ZoomScreen(0);
  EXPECT_EQ(view->ScreenZoom, 1);
}

}  // namespace
}  // namespace ks::shell
