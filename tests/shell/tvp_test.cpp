#include "app/shell/tvp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>

#include "app/model/util_program.h"
#include "app/shell/forms.h"
#include "app/shell/shell_env.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

ShellServices FakeServices(QStringList* opened, QStringList* saved, bool openOk, bool saveOk) {
  ShellServices s;
  s.openFile = [=](QWidget* parent, const QString& path, bool, bool& renamed, QString&, QString&) -> QWidget* {
    renamed = false;
    opened->append(path);
    if (!openOk) return nullptr;
    auto* mdi = static_cast<QMdiArea*>(parent);
    auto* w = new QLabel("view");
    mdi->addSubWindow(w);
    return w;
  };
  s.saveFile = [=](QWidget*, const QString& path) {
    saved->append(path);
    return saveOk;
  };
  s.listNetworks = [] { return QList<VisibleNetwork>{{"Zelvo Tavik 01", false}, {"Zelvo", true}}; };
  return s;
}

TEST(TVP, CreatesTheFormsInOrderAndSetsUpTheWindow) {
  TestApp();
  QStringList opened, saved;
  TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
  w.createdForms = CreateStartupForms(&w);
  ASSERT_EQ(w.createdForms.size(), 24);
  EXPECT_EQ(w.createdForms.front(), "TFrmSpreadFilter");
  EXPECT_EQ(w.createdForms.at(20), "TFrmLoading");
  EXPECT_EQ(w.createdForms.back(), "TPrefMotAnalyzer");
  EXPECT_EQ(w.windowTitle(), "Kestrum 5.3");
  EXPECT_FALSE(w.UpdateAvailable->isVisible());
  EXPECT_TRUE(w.WifiCardSeen);  // "Zelvo Tavik 01" contains the default fragment
  EXPECT_TRUE(QDir(WorkFolderPath()).exists());
}

// View > Pages names every page once: the power-wave page is "Power Wave",
// beside the Waveform page's "Waveform".
TEST(TVP, PagesMenuShowedTwoWaveformItems) {
  TestApp();
  QStringList opened, saved;
  TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
  ASSERT_NE(w.PagesPowerWave, nullptr);
  EXPECT_EQ(w.PagesPowerWave->text().toStdString(), "Power Wave");
  EXPECT_EQ(w.PagesWaveform->text().toStdString(), "Waveform");
  QStringList texts;
  for (QAction* a : w.ViewPages->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts.count("Waveform"), 1);
  EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(", ").toStdString();
}

TEST(TVP, WifiProbeNeedsTheWholeFragment) {
  auto lister = [] { return QList<VisibleNetwork>{{"Zelvo Tav", false}, {"", true}}; };
  EXPECT_EQ(FindWifiCard("Zelvo Tavik ", lister), 0);
  auto connected = [] { return QList<VisibleNetwork>{{"x Zelvo Tavik 7", true}}; };
  EXPECT_EQ(FindWifiCard("Zelvo Tavik ", connected), 2);
}

TEST(TVP, BatchRunSavesACopyAndReportsBothSteps) {
  TestApp();
  QTemporaryDir dir;
  QString file = dir.filePath("x.hxq/run.hxqo");
  struct Case {
    bool openOk, saveOk;
    int exit;
    int saves;
  } cases[] = {{true, true, 0, 1}, {true, false, 1, 1}, {false, true, 1, 0}};
  for (auto& c : cases) {
    QStringList opened, saved;
    TVP w({"kestrum", file, "-batch"}, FakeServices(&opened, &saved, c.openOk, c.saveOk));
    w.OpenFileFromCommandLine(QString());
    EXPECT_TRUE(w.BatchMode);
    EXPECT_EQ(w.BatchExitCode(), c.exit);
    ASSERT_EQ(saved.size(), c.saves);
    if (c.saves) {
      EXPECT_EQ(saved.front(), dir.filePath("x.hxq/run_test.hxqo"));  // only the final extension
    }
  }
}

TEST(TVP, CommandLineSwitchesAndExtensions) {
  TestApp();
  QStringList opened, saved;
  {
    TVP w({"kestrum", "-wifi"}, FakeServices(&opened, &saved, true, true));
    w.OpenFileFromCommandLine(QString());
    EXPECT_TRUE(w.FileOpenWifiSDCard->isEnabled());
  }
  for (const char* arg : {"-batch", "notes.txt", "noext"}) {
    TVP w({"kestrum", arg}, FakeServices(&opened, &saved, true, true));
    w.OpenFileFromCommandLine(QString());
  }
  EXPECT_TRUE(opened.isEmpty());
  TVP w({"kestrum", "/m/a.HXQ"}, FakeServices(&opened, &saved, true, true));
  w.OpenFileFromCommandLine(QString());
  EXPECT_EQ(opened, QStringList{"/m/a.HXQ"});
  EXPECT_FALSE(w.BatchMode);
}

TEST(TVP, ManualFallsBackByLanguage) {
  TestApp();
  QStringList opened, saved;
  TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
  EXPECT_TRUE(w.ManualPath().endsWith("manuals/Kestrum-en.pdf"));
}

// Help > Manual did nothing when the manual was missing or no viewer opened
// it: the message names the file.
TEST(TVP, RegressionManualThatNothingOpenedGaveNoMessage) {
  TestApp();
  const QString folder = ProgramFolder() + "manuals";
  const QString manual = folder + "/Kestrum-en.pdf";
  ASSERT_FALSE(QFileInfo::exists(manual)) << "the test binary's folder has no manuals";
  struct Case {
    bool fileThere, viewerOpens;
    int tries;
    bool message;
  } cases[] = {{false, true, 0, true}, {true, false, 1, true}, {true, true, 1, false}};
  for (const Case& c : cases) {
    if (c.fileThere) {
      QDir().mkpath(folder);
      QFile f(manual);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("%PDF-1.4\n");
    }
    QStringList opened, saved, tried;
    ShellServices services = FakeServices(&opened, &saved, true, true);
    services.openExternal = [&](const QString& target) {
      tried << target;
      return c.viewerOpens;
    };
    RecordingSeam seam;
    TVP w({"kestrum"}, services);
    w.Manual1Click();
    EXPECT_EQ(tried.size(), c.tries);
    ASSERT_EQ(seam.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(seam.messages[0].text, "Cannot open file: " + w.ManualPath().toStdString());
      EXPECT_NE(seam.messages[0].text.find("Kestrum-"), std::string::npos);
    }
    QFile::remove(manual);
    QDir().rmdir(folder);
  }
}

// Help > Manual stayed silent when the desktop's opener started but no viewer
// took the file: the opener's late failure names the file too.
TEST(TVP, RegressionManualThatNoViewerOpenedGaveNoMessage) {
  TestApp();
  const QString folder = ProgramFolder() + "manuals";
  const QString manual = folder + "/Kestrum-en.pdf";
  QDir().mkpath(folder);
  {
    QFile f(manual);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
  }
  struct Case {
    bool started, failsLater;
    size_t messages;
  } cases[] = {{false, false, 1}, {true, true, 1}, {true, false, 0}};
  for (const Case& c : cases) {
    QStringList opened, saved;
    ShellServices services = FakeServices(&opened, &saved, true, true);
    std::function<void()> later;
    services.openDocument = [&](const QString&, std::function<void()> failed) {
      later = std::move(failed);
      return c.started;
    };
    RecordingSeam seam;
    TVP w({"kestrum"}, services);
    w.Manual1Click();
    if (c.failsLater && later) later();
    ASSERT_EQ(seam.messages.size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(seam.messages[0].text, "Cannot open file: " + w.ManualPath().toStdString());
    }
  }
  QFile::remove(manual);
  QDir().rmdir(folder);
}

// Help's readme and licence opened nothing, silently, when their file was
// missing, and the licence of a German user was EULA_de.txt, which is not
// shipped: the licence is the user's language's when there is one, else the
// English one, and a file that is not there (or that no viewer takes) is
// named in a message, as the manual's is.
TEST(TVP, RegressionReadmeAndLicenceThatWereMissingOpenedNothingSilently) {
  TestApp();
  const QString folder = ProgramFolder();
  const QString english = folder + "license/EULA_en.txt";
  ASSERT_FALSE(QFileInfo::exists(english)) << "the test binary's folder has no licence";
  struct Case {
    const char* item;
    const char* language;
    const char* present;  // the file put beside the program, or nullptr
    const char* opened;   // the file opened, or nullptr (a message names it)
    bool viewerTakesIt;
  } cases[] = {
      {"HelpContents", "en", nullptr, nullptr, true},
      {"HelpContents", "en", "Readme.txt", "Readme.txt", true},
      {"HelpContents", "en", "Readme.txt", nullptr, false},
      {"LicenseAgreement", "en", nullptr, nullptr, true},
      {"LicenseAgreement", "en", "license/EULA_en.txt", "license/EULA_en.txt", true},
      {"LicenseAgreement", "de_DE", "license/EULA_en.txt", "license/EULA_en.txt", true},
      {"LicenseAgreement", "de_DE", "license/EULA_de.txt", "license/EULA_de.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.language + " " + (c.present ? c.present : "-"));
    if (c.present) {
      QDir().mkpath(QFileInfo(folder + c.present).path());
      QFile f(folder + c.present);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("text\n");
    }
    qputenv("KESTRUM_TAVIK_LANG", c.language);
    QStringList opened, saved, tried;
    ShellServices services = FakeServices(&opened, &saved, true, true);
    // The desktop's opener starts whether the file is there or not.
    services.openExternal = [&](const QString& target) {
      tried << target;
      return c.viewerTakesIt;
    };
    RecordingSeam seam;
    TVP w({"kestrum"}, services);
    w.HelpContentsClick(c.item);
    if (c.opened) {
      EXPECT_EQ(tried, QStringList{folder + c.opened});
      EXPECT_TRUE(seam.messages.empty());
    } else {
      ASSERT_EQ(seam.messages.size(), 1u);
      EXPECT_EQ(seam.messages[0].text.rfind("Cannot open file: " + folder.toStdString(), 0), 0u)
          << seam.messages[0].text;
    }
    if (c.present) QFile::remove(folder + c.present);
    QDir().rmdir(folder + "license");
  }
  qputenv("KESTRUM_TAVIK_LANG", "en");
  ks::ReadLanguageCode();
  qunsetenv("KESTRUM_TAVIK_LANG");
}

// A batch run that answered a question of the open itself (its text went to
// stderr) saved its copy but ends non-zero.
TEST(TVP, RegressionABatchRunThatAnsweredAQuestionItselfEndedZero) {
  TestApp();
  QTemporaryDir dir;
  QStringList opened, saved;
  ShellServices services = FakeServices(&opened, &saved, true, true);
  auto open = services.openFile;
  services.openFile = [open](QWidget* parent, const QString& path, bool batch, bool& renamed, QString& newPath,
                             QString& error) {
    QWidget* view = open(parent, path, batch, renamed, newPath, error);
    error = "Change file extension: ... (a batch run answers No)";
    return view;
  };
  TVP w({"kestrum", dir.filePath("run.hxq"), "-batch"}, services);
  w.OpenFileFromCommandLine(QString());
  EXPECT_EQ(saved, QStringList{dir.filePath("run_test.hxqo")});
  EXPECT_EQ(w.BatchExitCode(), 1);
}

}  // namespace
}  // namespace ks::shell

namespace ks::shell {
namespace {

TEST(TVP, DroppedFilesOpenUntilOneFailsAndNeverMoreThanFive) {
  TestApp();
  QStringList opened, saved, notices;
  auto services = FakeServices(&opened, &saved, true, true);
  services.notify = [&](const QString& t) { notices << t; };
  int marked = 0;
  services.viewBuildNumber = [](QWidget*) { return 2500; };
  services.markOldFile = [&](QWidget*) { ++marked; };
  TVP w({"kestrum"}, services);
  w.FilesDropped({"/a.hxqo", "/b.txt", "/c.HXQ"});
  EXPECT_EQ(opened, (QStringList{"/a.hxqo", "/c.HXQ"}));
  EXPECT_EQ(marked, 2);  // written before build 3000
  EXPECT_TRUE(notices.isEmpty());
  opened.clear();
  w.FilesDropped({"/1.hxqo", "/2.hxqo", "/3.hxqo", "/4.hxqo", "/5.hxqo", "/6.hxqo"});
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(notices, QStringList{"There is a limit of 5 dropped files at the same time"});

  QStringList opened2;
  TVP failing({"kestrum"}, FakeServices(&opened2, &saved, false, true));
  failing.FilesDropped({"/x.hxqo", "/y.hxqo"});
  EXPECT_EQ(opened2, QStringList{"/x.hxqo"});  // the failure stops the rest
}

}  // namespace
}  // namespace ks::shell
