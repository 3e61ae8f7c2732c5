// The File and Windows commands of the main window with scripted file
// dialogs: fake views for the window list, the program's own views where the
// file on disk matters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <filesystem>
#include <map>

#include "app/model/kestrum_db_binding.h"
#include "app/model/util_settings.h"
#include "app/model/work_folder.h"
#include "app/shell/local_path.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

// A view as the window list sees it: it lists itself and leaves the list when
// it closes, unless it refuses to close.
class FakeView : public QWidget {
 public:
  FakeView(TVP& main, const QString& caption) : main_(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    item = new QAction(this);
  }
  void closeEvent(QCloseEvent* e) override {
    if (refuse) {
      e->ignore();
      return;
    }
    main_.RemoveWindowMenuItem(item);
    e->accept();
  }
  QAction* item;
  bool refuse = false;
  bool unsaved = true;
  int build = 5300;

 private:
  TVP& main_;
};

// Scripted dialogs and fake file code; records what the commands asked.
struct Script {
  QStringList openAnswers, saveAnswers;
  QList<FileDialogRequest> openRequests, saveRequests;
  QStringList opened, saved, limitFiles, captions;
  QSet<QString> renameOffered;  // paths whose open renames the file first
  QSet<QString> failing;
  QStringList asked;   // the views whose close query ran, in order
  QSet<QString> kept;  // the views whose close query answers Cancel
  std::map<QString, int> builds;
  uint64_t estimate = 1000;
  bool saveOk = true;
  TVP* main = nullptr;
  QList<FakeView*> views;
};

ShellServices ScriptedServices(Script& s) {
  ShellServices v;
  v.openDialog = [&s](const FileDialogRequest& r) {
    s.openRequests << r;
    return s.openAnswers.isEmpty() ? QString() : s.openAnswers.takeFirst();
  };
  v.saveDialog = [&s](const FileDialogRequest& r) {
    s.saveRequests << r;
    return s.saveAnswers.isEmpty() ? QString() : s.saveAnswers.takeFirst();
  };
  v.openFile = [&s](QWidget* parent, const QString& path, bool, bool& renamed, QString&, QString&) -> QWidget* {
    s.opened << path;
    renamed = false;
    if (s.renameOffered.contains(path)) {
      renamed = true;
      return nullptr;
    }
    if (s.failing.contains(path)) return nullptr;
    auto* view = new FakeView(*s.main, QFileInfo(path).fileName());
    view->build = s.builds.count(path) ? s.builds[path] : 5300;
    auto* sub = static_cast<QMdiArea*>(parent)->addSubWindow(view);
    sub->showMaximized();
    s.main->AddWindowMenuItem(view, view->item, view->windowTitle());
    s.views << view;
    return view;
  };
  v.viewBuildNumber = [](QWidget* w) { return static_cast<FakeView*>(w)->build; };
  v.markOldFile = [](QWidget* w) { w->setProperty("old", true); };
  v.saveMeasurement = [&s](QWidget*, const QString& path) {
    s.saved << path;
    return s.saveOk;
  };
  v.estimatedBytes = [&s](QWidget*) { return s.estimate; };
  v.setViewCaption = [&s](QWidget* w, const QString& path) {
    s.captions << path;
    w->setWindowTitle(QFileInfo(path).fileName());
  };
  v.clearUnsavedChanges = [](QWidget* w) { static_cast<FakeView*>(w)->unsaved = false; };
  v.loadLimitFile = [&s](const QString& path) { s.limitFiles << path; };
  v.closeQuery = [&s](QWidget* w) {
    s.asked << w->windowTitle();
    return !s.kept.contains(w->windowTitle());
  };
  return v;
}

struct Window {
  Script script;
  std::unique_ptr<TVP> main;
  Window() {
    TestApp();
    main = std::make_unique<TVP>(QStringList{"kestrum"}, ScriptedServices(script));
    script.main = main.get();
    main->ShowSplashOnFirstShow = false;
    main->resize(1000, 700);
    main->show();
  }
  void Open(const QString& path) {
    script.openAnswers << path;
    main->BotonOpenFileClick();
  }
  int Views() const { return static_cast<int>(main->mdi()->subWindowList().size()); }
};

TEST(FileCommands, OpenChoosesByExtensionInAnyCase) {
  Window w;
  w.Open("/m/a.OBL");
  w.Open("/m/b.obl");
  w.Open("/m/x.txt");
  EXPECT_EQ(w.script.limitFiles, (QStringList{"/m/a.OBL", "/m/b.obl"}));
  EXPECT_TRUE(w.script.opened.isEmpty());
  EXPECT_EQ(w.Views(), 0);
  w.Open("/m/c.HXQO");
  w.Open("/m/d.hxq");
  EXPECT_EQ(w.script.opened, (QStringList{"/m/c.HXQO", "/m/d.hxq"}));
  EXPECT_EQ(w.Views(), 2);
  w.script.openAnswers.clear();
  w.main->BotonOpenFileClick();  // cancelled
  EXPECT_EQ(w.Views(), 2);
}

// The Open dialog offers every file the command opens, the limit files too.
TEST(FileCommands, OpenDialogsFilterHidTheLimitFilesItOpens) {
  Window w;
  w.Open("/m/a.obl");
  ASSERT_EQ(w.script.openRequests.size(), 1);
  for (const char* pattern : {"*.hxqo", "*.hxq", "*.obl", "*.OBL"})
    EXPECT_TRUE(w.script.openRequests[0].filter.contains(pattern)) << pattern;
}

TEST(FileCommands, RenameRetryReplacesOnlyTheFinalExtension) {
  Window w;
  w.script.renameOffered << "/d/x.HXQ/RUN.HXQ";
  w.Open("/d/x.HXQ/RUN.HXQ");
  EXPECT_EQ(w.script.opened, (QStringList{"/d/x.HXQ/RUN.HXQ", "/d/x.HXQ/RUN.hxqo"}));
  ASSERT_EQ(w.Views(), 1);
  EXPECT_EQ(w.script.views[0]->windowTitle(), "RUN.hxqo");
}

TEST(FileCommands, FailedOpenLeavesTheOtherViewsShown) {
  Window w;
  w.Open("/m/a.hxqo");
  w.script.failing << "/m/bad.hxqo";
  w.Open("/m/bad.hxqo");
  ASSERT_EQ(w.Views(), 1);
  EXPECT_TRUE(w.main->mdi()->subWindowList().front()->isVisible());
  EXPECT_TRUE(w.main->FileClose->isEnabled());
}

TEST(FileCommands, OldFileFlagBelowBuild3000) {
  Window w;
  w.script.builds = {{"/m/old.hxqo", 2999}, {"/m/new.hxqo", 3000}};
  w.Open("/m/old.hxqo");
  w.Open("/m/new.hxqo");
  ASSERT_EQ(w.script.views.size(), 2);
  EXPECT_TRUE(w.script.views[0]->property("old").toBool());
  EXPECT_FALSE(w.script.views[1]->property("old").isValid());
}

TEST(FileCommands, TheSecondFileBesideAViewShownNormalCascades) {
  Window w;
  w.Open("/m/a.hxqo");
  auto* first = w.main->mdi()->subWindowList().front();
  EXPECT_TRUE(first->isMaximized());
  first->showNormal();
  w.Open("/m/b.hxqo");
  auto list = w.main->mdi()->subWindowList();
  ASSERT_EQ(list.size(), 2);
  EXPECT_FALSE(list[0]->isMaximized());
  EXPECT_FALSE(list[1]->isMaximized());
  EXPECT_NE(list[0]->pos(), list[1]->pos());
}

// Every open un-maximised and cascaded every view: a user who worked on a
// maximised view lost it among the others.
TEST(FileCommands, TheSecondFileBesideAMaximisedViewOpensMaximisedAndLeavesTheOther) {
  Window w;
  w.Open("/m/a.hxqo");
  auto* first = w.main->mdi()->subWindowList().front();
  ASSERT_TRUE(first->isMaximized());
  w.Open("/m/b.hxqo");
  auto list = w.main->mdi()->subWindowList();
  ASSERT_EQ(list.size(), 2);
  EXPECT_TRUE(list[1]->isMaximized());
  EXPECT_EQ(w.main->mdi()->activeSubWindow(), list[1]);
  // Restored, the first is where it was: no cascade moved it.
  first->showNormal();
  EXPECT_EQ(first->pos(), QPoint(0, 0));
}

TEST(FileCommands, EachDialogStartsInTheFolderLastUsed) {
  Window w;
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("in");
  QDir(dir.path()).mkpath("out");
  w.Open(dir.filePath("in/a.hxqo"));
  w.Open(dir.filePath("in/b.hxqo"));
  ASSERT_EQ(w.script.openRequests.size(), 2);
  EXPECT_EQ(w.script.openRequests[1].initialFolder, dir.filePath("in") + "/");
  w.script.saveAnswers << dir.filePath("out/c.hxqo") << QString();
  w.main->BotonSaveFileClick();
  w.main->BotonSaveFileClick();
  ASSERT_EQ(w.script.saveRequests.size(), 2);
  EXPECT_EQ(w.script.saveRequests[1].initialFolder, dir.filePath("out") + "/");
  EXPECT_EQ(w.script.saveRequests[1].fileName, "c.hxqo");  // the caption the save gave
  EXPECT_EQ(w.script.openRequests[1].initialFolder, QString::fromStdString(GetFolderSetting("OpenHXQ")));
}

// A store title from the card is part of a downloaded view's caption; with a
// path in it ("../escape/T1") Save As proposed that path, and Return wrote
// the file outside the folder the dialog showed. It proposes the last
// component only, with nothing in it a name should not hold.
TEST(FileCommands, RegressionAStoreTitleWithAPathBecameTheSaveName) {
  struct Case {
    QString caption, proposed;
  } cases[] = {
      {"../escape/T1 -- SD Card", "T1 -- SD Card"},
      {"/etc/passwd -- COM1", "passwd -- COM1"},
      {"a\\b\tc -- SD Card", "a_b_c -- SD Card"},
      {"site/..", ""},
      {"plain.hxqo", "plain.hxqo"},
  };
  for (const Case& c : cases) {
    Window w;
    w.Open("/m/a.hxqo");
    w.script.views[0]->setWindowTitle(c.caption);
    w.main->BotonSaveFileClick();
    ASSERT_EQ(w.script.saveRequests.size(), 1);
    EXPECT_EQ(w.script.saveRequests[0].fileName, c.proposed) << c.caption.toStdString();
  }
}

TEST(FileCommands, LargeSaveNoticeAboveHalfAGigabyte) {
  struct Case {
    uint64_t estimate;
    QString target;
    size_t notices;
    int writes;
  } cases[] = {
      {524288000ull, "/m/s.hxqo", 0, 1},
      {524288001ull, "/m/s.HXQO", 1, 1},
      {524288001ull, "/m/s.txt", 1, 0},  // the notice comes first; nothing is written
      {10, "/m/s.txt", 0, 0},
  };
  for (const Case& c : cases) {
    Window w;
    RecordingSeam seam;
    w.Open("/m/a.hxqo");
    w.script.estimate = c.estimate;
    w.script.saveAnswers << c.target;
    w.main->BotonSaveFileClick();
    EXPECT_EQ(seam.messages.size(), c.notices) << c.estimate;
    if (c.notices) {
      EXPECT_EQ(seam.messages[0].caption, "Information");
      EXPECT_EQ(seam.messages[0].text.rfind("Due to the large file size", 0), 0u);
    }
    EXPECT_EQ(w.script.saved.size(), c.writes) << c.target.toStdString();
    EXPECT_EQ(w.script.views[0]->unsaved, c.writes == 0);
  }
}

TEST(FileCommands, FailedSaveKeepsUnsavedChangesAndCaption) {
  Window w;
  w.Open("/m/a.hxqo");
  w.script.saveOk = false;
  w.script.saveAnswers << "/m/out/b.hxqo";
  w.main->BotonSaveFileClick();
  EXPECT_EQ(w.script.saved, QStringList{"/m/out/b.hxqo"});
  EXPECT_TRUE(w.script.views[0]->unsaved);
  EXPECT_EQ(w.script.views[0]->windowTitle(), "a.hxqo");
}

// File > Exit and the close box ask every view's close query ("Save changes
// to ...?") before anything goes, from the bottom of the stack to the view in
// front as Close all closes them; the first view the user keeps stops the
// end: the program, every view and the work folder stay. A batch run asks
// nobody.
TEST(FileCommands, TheEndAsksEveryViewFromTheBottomAndAKeptViewStopsIt) {
  struct Case {
    const char* name;
    QSet<QString> kept;
    bool batch;
    QStringList asked;
    bool ends;
  } cases[] = {
      {"every view may go", {}, false, {"1.hxqo", "2.hxqo", "3.hxqo"}, true},
      {"the middle one is kept", {"2.hxqo"}, false, {"1.hxqo", "2.hxqo"}, false},
      {"a batch run", {"1.hxqo"}, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    for (const char* p : {"/m/1.hxqo", "/m/2.hxqo", "/m/3.hxqo"}) w.Open(p);
    w.script.kept = c.kept;
    w.main->BatchMode = c.batch;
    w.main->FileExitClick();
    EXPECT_EQ(w.script.asked.join(", ").toStdString(), c.asked.join(", ").toStdString());
    EXPECT_EQ(w.main->isVisible(), !c.ends);
    EXPECT_EQ(w.Views(), 3);
    EXPECT_EQ(QFileInfo(QString::fromStdString(ks::WorkFolder())).isDir(), !c.ends);
  }
}

TEST(WindowsMenu, OneCheckedItemAndAClickRaisesItsView) {
  Window w;
  for (const char* p : {"/m/1.hxqo", "/m/2.hxqo", "/m/3.hxqo"}) w.Open(p);
  ASSERT_EQ(w.script.views.size(), 3);
  auto checked = [&]() {
    QStringList names;
    for (FakeView* v : w.script.views)
      if (v->item->isChecked()) names << v->windowTitle();
    return names;
  };
  EXPECT_EQ(checked(), QStringList{"3.hxqo"});
  EXPECT_TRUE(w.main->MenuWindows->actions().contains(w.script.views[0]->item));
  w.script.views[0]->item->trigger();
  EXPECT_EQ(checked(), QStringList{"1.hxqo"});
  EXPECT_EQ(w.main->mdi()->currentSubWindow()->widget(), w.script.views[0]);
}

TEST(WindowsMenu, ClosingTheLastViewTurnsTheDataCommandsOff) {
  Window w;
  w.Open("/m/1.hxqo");
  w.Open("/m/2.hxqo");
  EXPECT_EQ(w.main->mdi()->currentSubWindow()->widget(), w.script.views[1]);
  w.main->WindowsToggleClick();  // the child at the bottom comes to the front
  EXPECT_EQ(w.main->mdi()->currentSubWindow()->widget(), w.script.views[0]);
  w.main->WindowsToggleClick();
  EXPECT_EQ(w.main->mdi()->currentSubWindow()->widget(), w.script.views[1]);
  w.main->FileCloseClick();
  QApplication::processEvents();
  ASSERT_EQ(w.Views(), 1);
  EXPECT_TRUE(w.main->FileClose->isEnabled());
  EXPECT_TRUE(w.main->GraphControlToolbar->isVisibleTo(w.main.get()));
  EXPECT_EQ(w.main->MenuWindows->actions().size(), 6);  // the commands, the separator, one view
  w.main->FileCloseClick();
  QApplication::processEvents();
  EXPECT_EQ(w.Views(), 0);
  EXPECT_FALSE(w.main->FileClose->isEnabled());
  EXPECT_FALSE(w.main->ChannelsToolbar->isEnabled());
  for (QToolBar* t :
       {w.main->ChannelsToolbar, w.main->GraphControlToolbar, w.main->EventsToolbar, w.main->TimeIntZoomToolbar})
    EXPECT_FALSE(t->isVisibleTo(w.main.get())) << t->objectName().toStdString();
}

TEST(WindowsMenu, CloseAllHidesTheChartToolbarsEvenWhenAViewRefuses) {
  Window w;
  w.Open("/m/1.hxqo");
  w.Open("/m/2.hxqo");
  w.script.views[0]->refuse = true;
  w.main->FileCloseAllClick();
  QApplication::processEvents();
  EXPECT_EQ(w.Views(), 1);
  for (QToolBar* t :
       {w.main->ChannelsToolbar, w.main->GraphControlToolbar, w.main->EventsToolbar, w.main->TimeIntZoomToolbar})
    EXPECT_FALSE(t->isVisibleTo(w.main.get())) << t->objectName().toStdString();
  for (QAction* a :
       {w.main->ToolbarsTimeIntZoom, w.main->ToolbarsEvents, w.main->ToolbarsGraphControl, w.main->ToolbarsChannels}) {
    EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(a->isEnabled());
  }
}

TEST(WindowsMenu, TilingFillsTheAreaInARowOrAColumn) {
  Window w;
  w.Open("/m/1.hxqo");
  w.Open("/m/2.hxqo");
  const QRect area = w.main->mdi()->viewport()->rect();
  w.main->WindowsTileHorizClick();
  auto list = w.main->mdi()->subWindowList();
  EXPECT_EQ(list[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
  EXPECT_EQ(list[1]->y(), area.height() / 2);
  w.main->WindowsTileVertClick();
  EXPECT_EQ(list[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
  EXPECT_EQ(list[1]->x(), area.width() / 2);
  list[0]->showMinimized();
  list[1]->showMinimized();
  w.main->WindowsArrangeClick();
  EXPECT_EQ(list[0]->geometry().bottom(), area.bottom());
  EXPECT_EQ(list[1]->x(), list[0]->width());
}

// What the data-command switch sets, control by control.
TEST(DataCommands, EachControlOnAndOff) {
  Window w;
  TVP& m = *w.main;
  struct Row {
    const char* name;
    std::function<bool()> state;
    bool on, off;
  };
  auto enabled = [](QObject* o) { return [o]() { return o->property("enabled").toBool(); }; };
  auto checked = [](QAction* a) { return [a]() { return a->isChecked(); }; };
  auto visible = [&m](QWidget* t) { return [t, &m]() { return t->isVisibleTo(&m); }; };
  std::vector<Row> rows = {
      {"BotonSaveFile", enabled(m.BotonSaveFile), true, false},
      {"BotonPrintPage", enabled(m.BotonPrintPage), true, false},
      {"BotonExport", enabled(m.BotonExport), true, false},
      {"BotonPrintReport", enabled(m.BotonPrintReport), true, false},
      {"FileSaveAs", enabled(m.FileSaveAs), true, false},
      {"FileExport", enabled(m.FileExport), true, false},
      {"FileClose", enabled(m.FileClose), true, false},
      {"FileCloseAll", enabled(m.FileCloseAll), true, false},
      {"FilePrintPage", enabled(m.FilePrintPage), true, false},
      {"FilePrintReport", enabled(m.FilePrintReport), true, false},
      {"EditCopy", enabled(m.EditCopy), true, false},
      {"SummaryCopy", enabled(m.SummaryCopy), true, false},
      {"EditColorPref", enabled(m.EditColorPref), true, false},
      {"MenuView", enabled(m.MenuView->menuAction()), true, false},
      {"ViewPages", enabled(m.ViewPages->menuAction()), true, false},
      {"ViewChannels", enabled(m.ViewChannels->menuAction()), true, false},
      {"ToolbarsTimeIntZoom", enabled(m.ToolbarsTimeIntZoom), true, false},
      {"ToolbarsTimeIntZoom checked", checked(m.ToolbarsTimeIntZoom), true, false},
      {"ToolbarsEvents checked", checked(m.ToolbarsEvents), true, false},
      {"ToolbarsGraphControl checked", checked(m.ToolbarsGraphControl), true, false},
      {"ToolbarsChannels checked", checked(m.ToolbarsChannels), true, false},
      {"ToolsFirstEvent", enabled(m.ToolsFirstEvent), true, false},
      {"ToolsLastEvent", enabled(m.ToolsLastEvent), true, false},
      {"ToolsZoomIn", enabled(m.ToolsZoomIn), true, false},
      {"ToolsRestoreZoom", enabled(m.ToolsRestoreZoom), true, false},
      {"WindowsTile", enabled(m.WindowsTile->menuAction()), true, false},
      {"WindowsCascade", enabled(m.WindowsCascade), true, false},
      {"WindowsToggle", enabled(m.WindowsToggle), true, false},
      {"WindowsArrange", enabled(m.WindowsArrange), true, false},
      {"DtpFromDate", enabled(m.DtpFromDate), true, false},
      {"DtpToTime", enabled(m.DtpToTime), true, false},
      {"BtnApplyTime", enabled(m.BtnApplyTime), true, false},
      // Switched off with the rest, left to the event commands when on.
      {"BotonPrimerEvento", enabled(m.BotonPrimerEvento), false, false},
      {"BotonUltimoEvento", enabled(m.BotonUltimoEvento), false, false},
      {"GraphControlToolbar visible", visible(m.GraphControlToolbar), true, false},
      {"MaximumGraph", enabled(m.MaximumGraph), true, false},
      {"EventsGraph", enabled(m.EventsGraph), true, false},
      // Not data commands.
      {"FileOpen", enabled(m.FileOpen), true, true},
      {"FileExit", enabled(m.FileExit), true, true},
      {"ToolbarsComm checked", checked(m.ToolbarsComm), true, true},
  };
  m.EnableDataCommands(false);
  m.EnableDataCommands(true);
  for (const Row& r : rows) EXPECT_EQ(r.state(), r.on) << r.name << " on";
  m.EnableDataCommands(false);
  for (const Row& r : rows) EXPECT_EQ(r.state(), r.off) << r.name << " off";
}

TEST(Controls, StartStateAndDesign) {
  Window w;
  TVP& m = *w.main;
  QStringList menus;
  for (QAction* a : m.menuBar()->actions())
    if (a->menu()) menus << a->menu()->objectName();
  EXPECT_EQ(menus,
            (QStringList{"MenuFile", "MenuEdit", "MenuView", "MenuSeries", "MenuTools", "MenuWindows", "MenuHelp"}));
  QStringList file;
  for (QAction* a : m.MenuFile->actions()) file << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(file,
            (QStringList{"FileDownload", "FileOpenSDCard", "FileOpenWifiSDCard", "FileTavikRemoteControl", "-",
                         "FileOpen", "FileSaveAs", "FileExport", "FileExportComtrade", "FileClose", "FileCloseAll", "-",
                         "FilePrintSetup", "FilePrintPage", "FilePrintReport", "-", "FileExit"}));
  EXPECT_EQ(m.FileCloseAll->shortcut(), QKeySequence("Ctrl+Alt+F4"));
  EXPECT_EQ(m.FileOpen->text(), "Open file");
  EXPECT_FALSE(m.FileSaveAs->isEnabled());
  EXPECT_TRUE(m.FileOpenWifiSDCard->isEnabled());  // the card's network is looked for when it is used
  EXPECT_EQ(m.BotonSaveFile->toolTip(), "Save file");
  // Six toolbars of the user's; the empty row that keeps the Channels
  // toolbar's place is none of them (it has no item to show it).
  QStringList bars;
  for (QToolBar* t : m.findChildren<QToolBar*>())
    if (t->toggleViewAction()->isVisible()) bars << t->objectName();
  EXPECT_EQ(bars.size(), 6) << bars.join(' ').toStdString();
  EXPECT_GE(m.ChannelsToolbar->width(), 769);
  EXPECT_GE(m.MainToolbar->width(), 114);
  QStringList popup;
  for (QAction* a : m.PopupMenuChart->actions()) popup << (a->isSeparator() ? "-" : a->objectName());
  EXPECT_EQ(popup, (QStringList{"PopupZoomIn", "PopupZoomOut", "PopupRestoreZoom", "-", "PopupLeftVertScale",
                                "PopupRightVertScale", "-", "PopupColorPref", "PopupSaveEMF", "PopupExportWaveform",
                                "-", "PopupCursors", "PopupLegend", "PopupMaxMin"}));
  EXPECT_FALSE(m.findChild<QAction*>("FileSave"));  // the old Save item is gone

  // Every toolbar shown, for a person to look at.
  m.EnableDataCommands(true);
  for (QToolBar* t : m.findChildren<QToolBar*>()) t->show();
  m.resize(1300, 300);
  QApplication::processEvents();
  m.grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/kestrum_toolbars.png");
}

// The program's own services: the file on disk is renamed and the view named
// after it; a save that cannot be written keeps the view's state.
class SilentYes : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::Yes; }
  void Notice(const std::string& t) override { notices.push_back(t); }
  std::vector<std::string> notices;
};

TEST(FileCommandsOnDisk, RenamedOlderFileAndAFailedSave) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
  ASSERT_TRUE(QFileInfo::exists(demo));
  QTemporaryDir dir;
  const QString old = dir.filePath("RUN.HXQ");
  ASSERT_TRUE(QFile::copy(demo, old));

  SilentYes dialogs;
  ShellServices services = MakeProgramServices(dialogs);
  QStringList answers{old};
  services.openDialog = [&](const FileDialogRequest&) { return answers.takeFirst(); };
  // A folder nobody can create files in, root included.
  services.saveDialog = [](const FileDialogRequest&) { return QStringLiteral("/proc/kestrum-test/out.hxqo"); };
  // The view's close query about its unsaved changes is answered No.
  services.askYesNoCancel = [](const QString&, const QString&) { return view::MainWindowPort::Answer::No; };
  TVP main({"kestrum"}, services);
  main.ShowSplashOnFirstShow = false;
  main.show();
  main.BotonOpenFileClick();
  ASSERT_EQ(main.mdi()->subWindowList().size(), 1);
  auto* view = qobject_cast<view::TVen*>(main.mdi()->subWindowList().front()->widget());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->windowTitle().endsWith("RUN.hxqo")) << view->windowTitle().toStdString();
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("RUN.hxqo")));
  EXPECT_FALSE(QFileInfo::exists(old));
  ASSERT_EQ(main.MenuWindows->actions().size(), 6);
  EXPECT_EQ(main.MenuWindows->actions().last()->text(), view->windowTitle());

  view->UnsavedChanges = true;
  const QString caption = view->windowTitle();
  main.BotonSaveFileClick();
  EXPECT_TRUE(view->UnsavedChanges);
  EXPECT_EQ(view->windowTitle(), caption);

  main.FileCloseClick();
  QApplication::processEvents();
  EXPECT_EQ(main.MenuWindows->actions().size(), 5);
  EXPECT_FALSE(main.FileClose->isEnabled());
}

// Opening a second file cascades the views; the cascade sizes each window to
// its size hint, and the view had none: every window shrank to a title bar.
TEST(FileCommandsOnDisk, RegressionCascadedViewsShrankToATitleBar) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
  ASSERT_TRUE(QFileInfo::exists(demo));
  SilentYes dialogs;
  ShellServices services = MakeProgramServices(dialogs);
  services.openDialog = [&](const FileDialogRequest&) { return demo; };
  TVP main({"kestrum"}, services);
  main.ShowSplashOnFirstShow = false;
  main.resize(1400, 1000);
  main.show();
  main.BotonOpenFileClick();
  // Beside a view shown normal the next one cascades.
  main.mdi()->subWindowList().front()->showNormal();
  main.BotonOpenFileClick();
  const auto subs = main.mdi()->subWindowList();
  ASSERT_EQ(subs.size(), 2);
  const QSize area = main.mdi()->viewport()->size();
  for (QMdiSubWindow* sub : subs) {
    EXPECT_FALSE(sub->isMaximized());
    const QSize view = sub->widget()->size();
    EXPECT_GE(view.width(), std::max(view::TVen::kMinimumHintWidth, area.width() * 2 / 3)) << area.width();
    EXPECT_GE(view.height(), std::max(view::TVen::kMinimumHintHeight, area.height() * 2 / 3)) << area.height();
  }
  EXPECT_NE(subs[0]->pos(), subs[1]->pos());  // cascaded, not stacked
  for (QMdiSubWindow* sub : subs) sub->close();
}

// A name's bytes survive the QString the shell keeps them in, whatever they
// are, and read as a person sees them with U+FFFD for a byte that is not UTF-8.
TEST(PathBytes, EveryNameComesBackByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
    QString shown;
  } cases[] = {
      {"plain", "/tmp/a b.hxqo", QStringLiteral("/tmp/a b.hxqo")},
      {"UTF-8", "/tmp/m\xc3\xa4ssung.hxqo", QStringLiteral(u"/tmp/m\u00e4ssung.hxqo")},
      {"beyond U+FFFF, its low half among the escapes' range", "/\xf0\x90\x82\x80", QString::fromUcs4(U"/\U00010080")},
      {"Latin-1", "/tmp/caf\xe9.hxqo", QStringLiteral(u"/tmp/caf\ufffd.hxqo")},
      {"overlong", "/\xc0\xaf", QStringLiteral(u"/\ufffd\ufffd")},
      {"a surrogate in UTF-8", "/\xed\xb2\x80", QStringLiteral(u"/\ufffd\ufffd\ufffd")},
      {"cut", "/x\xe2\x82", QStringLiteral(u"/x\ufffd\ufffd")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString kept = PathFromBytes(c.bytes);
    EXPECT_EQ(LocalPathBytes(kept), c.bytes);
    EXPECT_EQ(DisplayPath(kept), c.shown);
    EXPECT_EQ(LocalPathBytes(kept + "_test.hxqo"), c.bytes + "_test.hxqo");
  }
}

// A file whose name is not UTF-8 (Latin-1 from another system, say) reached
// the file code as the UTF-8 of the replacement characters Qt reads it with,
// and could never be opened; a save over it wrote another file beside it.
TEST(FileCommandsOnDisk, RegressionANameThatIsNotUtf8CouldNeverBeOpened) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
  QTemporaryDir dir;
  const std::string root = QFile::encodeName(dir.path()).toStdString();
  ASSERT_EQ(::mkdir((root + "/\xe9t\xe9").c_str(), 0700), 0);
  for (const std::string name : {"/m\xe4ssung.hxqo", "/\xe9t\xe9/juli.hxqo"}) {
    SCOPED_TRACE(name);
    const std::string raw = root + name;
    std::filesystem::copy_file(QFile::encodeName(demo).toStdString(), raw);
    const QString shown = QFile::decodeName(QByteArray::fromStdString(raw));
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    SilentYes dialogs;
    ShellServices services = MakeProgramServices(dialogs);
    services.openDialog = [&](const FileDialogRequest&) { return shown; };
    services.saveDialog = [&](const FileDialogRequest&) { return shown; };
    services.askYesNoCancel = [](const QString&, const QString&) { return view::MainWindowPort::Answer::No; };
    TVP main({"kestrum"}, services);
    main.ShowSplashOnFirstShow = false;
    main.show();
    main.BotonOpenFileClick();
    ASSERT_EQ(main.mdi()->subWindowList().size(), 1) << (dialogs.notices.empty() ? "" : dialogs.notices.front());
    ASSERT_EQ(::truncate(raw.c_str(), 10), 0);
    main.BotonSaveFileClick();  // over the file it came from
    EXPECT_TRUE(dialogs.notices.empty()) << dialogs.notices.front();
    struct stat st {};
    ASSERT_EQ(::stat(raw.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, QFileInfo(demo).size());
    EXPECT_FALSE(QFileInfo::exists(shown));
    main.FileCloseAllClick();
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace ks::shell
