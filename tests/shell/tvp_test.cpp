#include "app/shell/tvp.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <optional>

#include "app/model/util_program.h"
#include "app/reports/standards/rtf_report.h"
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
  // Only the English manual there: a German user gets it too.
  const QString english = ProgramFolder() + "manuals/Kestrum-en.pdf";
  ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "manuals"));
  {
    QFile f(english);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
  }
  for (const char* language : {"de_DE", "en"}) {
    qputenv("KESTRUM_TAVIK_LANG", language);
    QStringList opened, saved;
    TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
    EXPECT_EQ(w.ManualPath().toStdString(), english.toStdString()) << language;
  }
  QFile::remove(english);
  QDir().rmdir(ProgramFolder() + "manuals");
  qputenv("KESTRUM_TAVIK_LANG", "en");
  ks::ReadLanguageCode();
  qunsetenv("KESTRUM_TAVIK_LANG");
}

// Help > License Agreement on a system that left the program's licence text
// out said the documentation was missing, though every Debian system keeps
// the same licence: it opens the system's copy then, and the program's own
// text wherever it is there.
TEST(TVP, RegressionTheLicenceFailedWithoutItsOwnTextThoughTheSystemHasIt) {
  TestApp();
  if (!QFileInfo(QString::fromLatin1(TVP::kSystemLicenseText)).isReadable())
    GTEST_SKIP() << "this system keeps no " << TVP::kSystemLicenseText;
  const QString own = ProgramFolder() + "license/EULA_en.txt";
  ASSERT_FALSE(QFileInfo::exists(own)) << "the test binary's folder has no licence";
  QStringList opened, saved;
  {
    TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
    EXPECT_EQ(w.LicensePath().toStdString(), TVP::kSystemLicenseText);
  }
  ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "license"));
  {
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("GNU GENERAL PUBLIC LICENSE\n");
  }
  {
    TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
    EXPECT_EQ(w.LicensePath().toStdString(), own.toStdString());
  }
  QFile::remove(own);
  QDir().rmdir(ProgramFolder() + "license");
}

// The message box that tells of a help file that was not shown, answered
// when it shows: its title and text are kept, and it is closed with OK or
// with its "Save a Copy..." button.
class HelpBoxAnswer {
 public:
  explicit HelpBoxAnswer(bool saveCopy = false) {
    QObject::connect(&timer_, &QTimer::timeout, [this, saveCopy] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->objectName() != QLatin1String("HelpFileNotShown")) continue;
        titles << box->windowTitle();
        // As the user reads it.
        QTextDocument doc;
        if (box->textFormat() == Qt::RichText)
          doc.setHtml(box->text());
        else
          doc.setPlainText(box->text());
        texts << doc.toPlainText();
        shown << Shown{box->text(), box->textFormat() == Qt::RichText, box->font()};
        // What the user copies of it: the whole text selected, Ctrl+C.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
          QGuiApplication::clipboard()->clear();
          label->setSelection(0, static_cast<int>(doc.toPlainText().size()));
          QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
          QApplication::sendEvent(label, &copy);
          copied << QGuiApplication::clipboard()->text();
        }
        QAbstractButton* button =
            saveCopy ? box->findChild<QPushButton*>(QStringLiteral("SaveCopy")) : box->button(QMessageBox::Ok);
        ASSERT_NE(button, nullptr);
        button->click();
      }
    });
    timer_.start(10);
  }
  QStringList titles, texts, copied;
  // Each box's text as it holds it, and how its label lays it out.
  struct Shown {
    QString text;
    bool rich = false;
    QFont font;
  };
  QList<Shown> shown;

 private:
  QTimer timer_;
};

// The lines a label of that font and width breaks the text into.
QStringList LinesAtWidth(const HelpBoxAnswer::Shown& shown, int width) {
  QTextDocument doc;
  doc.setDefaultFont(shown.font);
  doc.setDocumentMargin(0);
  if (shown.rich)
    doc.setHtml(shown.text);
  else
    doc.setPlainText(shown.text);
  doc.setTextWidth(width);
  doc.documentLayout()->documentSize();
  QStringList lines;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; layout && i < layout->lineCount(); ++i)
      lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()).trimmed();
  }
  return lines;
}

// Writes a small file, its folder made first.
void PutFile(const QString& path, const QByteArray& bytes = "%PDF-1.4\n") {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Help > Manual did nothing when the manual was missing or no viewer opened
// it: a missing manual is named in a message; one that is there but that
// nothing showed is told by the box of a help file not shown.
TEST(TVP, RegressionManualThatNothingOpenedGaveNoMessage) {
  TestApp();
  const QString folder = ProgramFolder() + "manuals";
  const QString manual = folder + "/Kestrum-en.pdf";
  ASSERT_FALSE(QFileInfo::exists(manual)) << "the test binary's folder has no manuals";
  struct Case {
    bool fileThere, viewerOpens;
    int tries;
    bool message, box;
  } cases[] = {{false, true, 0, true, false}, {true, false, 1, false, true}, {true, true, 1, false, false}};
  for (const Case& c : cases) {
    if (c.fileThere) PutFile(manual);
    QStringList opened, saved, tried;
    ShellServices services = FakeServices(&opened, &saved, true, true);
    services.openExternal = [&](const QString& target) {
      tried << target;
      return c.viewerOpens;
    };
    RecordingSeam seam;
    HelpBoxAnswer answer;
    TVP w({"kestrum"}, services);
    w.Manual1Click();
    EXPECT_EQ(tried.size(), c.tries);
    ASSERT_EQ(seam.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(seam.messages[0].text,
                "The documentation is not installed on this system: " + w.ManualPath().toStdString() + " is missing.");
      EXPECT_NE(seam.messages[0].text.find("Kestrum-"), std::string::npos);
    }
    ASSERT_EQ(answer.texts.size(), c.box ? 1 : 0);
    QFile::remove(manual);
    QDir().rmdir(folder);
  }
}

// Help > Manual stayed silent when the desktop's opener started but no viewer
// took the file: the opener's late answer is told too.
TEST(TVP, RegressionManualThatNoViewerOpenedGaveNoMessage) {
  TestApp();
  const QString folder = ProgramFolder() + "manuals";
  const QString manual = folder + "/Kestrum-en.pdf";
  PutFile(manual);
  struct Case {
    bool started, failsLater;
    int boxes;
  } cases[] = {{false, false, 1}, {true, true, 1}, {true, false, 0}};
  for (const Case& c : cases) {
    QStringList opened, saved;
    ShellServices services = FakeServices(&opened, &saved, true, true);
    std::function<void(NotShown)> later;
    services.openDocument = [&](const QString&, std::function<void(NotShown)> notShown) {
      later = std::move(notShown);
      return c.started;
    };
    RecordingSeam seam;
    HelpBoxAnswer answer;
    TVP w({"kestrum"}, services);
    w.Manual1Click();
    if (c.failsLater && later) later(NotShown::NoViewer);
    EXPECT_TRUE(seam.messages.empty());
    ASSERT_EQ(answer.texts.size(), c.boxes);
    if (c.boxes) {
      EXPECT_TRUE(answer.texts[0].contains(w.ManualPath())) << answer.texts[0].toStdString();
    }
  }
  QFile::remove(manual);
  QDir().rmdir(folder);
}

// Without xdg-open, the message broke its line inside the package's name
// ("... aus dem Paket xdg-" / "utils)"), which names no package a user could
// install: at every width of the box, a program's or a package's name stays
// on one line.
TEST(TVP, RegressionTheMessageWithoutAnOpenerBrokeALineInsideThePackagesName) {
  TestApp();
  const QString manual = ProgramFolder() + "manuals/Kestrum-en.pdf";
  PutFile(manual);
  QStringList opened, saved;
  ShellServices services = FakeServices(&opened, &saved, true, true);
  services.openDocument = [](const QString&, std::function<void(NotShown)>) { return false; };
  RecordingSeam seam;
  HelpBoxAnswer answer;
  TVP w({"kestrum"}, services);
  w.Manual1Click();
  ASSERT_EQ(answer.shown.size(), 1);
  int broken = 0;
  for (int width = 100; width <= 700; ++width) {
    for (const QString& line : LinesAtWidth(answer.shown[0], width)) {
      if (line.endsWith(QLatin1String("xdg-")) && ++broken <= 3)
        ADD_FAILURE() << "at " << width << " px a line ends in \"" << line.toStdString() << "\"";
    }
  }
  EXPECT_EQ(broken, 0);
  EXPECT_TRUE(answer.texts[0].startsWith(
      "The program that opens documents is not installed. This command installs it:\nsudo apt install xdg-utils\n"))
      << answer.texts[0].toStdString();
  QFile::remove(manual);
  QDir().rmdir(ProgramFolder() + "manuals");
}

// The message without an opener kept "xdg-utils" on one line with a word
// joiner (U+2060) after the hyphen: the text a user copied from it gave
// `apt install xdg-utils` a name apt does not find. What is copied of the
// message holds the command as it is typed, and nothing but what it shows.
TEST(TVP, RegressionAnXdgUtilsCopiedFromTheMessageWithoutAnOpenerWasNoPackagesName) {
  TestApp();
  const QString manual = ProgramFolder() + "manuals/Kestrum-en.pdf";
  PutFile(manual);
  QStringList opened, saved;
  ShellServices services = FakeServices(&opened, &saved, true, true);
  services.openDocument = [](const QString&, std::function<void(NotShown)>) { return false; };
  RecordingSeam seam;
  HelpBoxAnswer answer;
  TVP w({"kestrum"}, services);
  w.Manual1Click();
  ASSERT_EQ(answer.copied.size(), 1);
  const QString& copied = answer.copied[0];
  EXPECT_TRUE(copied.split('\n').contains(QStringLiteral("sudo apt install xdg-utils"))) << copied.toStdString();
  for (const QChar c : copied)
    EXPECT_TRUE(c == '\n' || c.isPrint() && c.category() != QChar::Other_Format)
        << "U+" << QString::number(c.unicode(), 16).toStdString() << " in " << copied.toStdString();
  EXPECT_EQ(copied, answer.texts[0]) << "the copy is not what the box shows";
  QFile::remove(manual);
  QDir().rmdir(ProgramFolder() + "manuals");
}

// Help > Manual (Readme, License Agreement) on a system with no viewer said
// "Cannot open file: ...", although the file was there, and the reason went
// to standard error alone. The box says that no program to show PDF (or
// text) files is installed, or that the viewer failed, names the file so it
// can be opened by hand, is titled with the item, and saves a copy of the
// file where the user chooses.
TEST(TVP, RegressionHelpSaidItCouldNotOpenAFileThatWasThereWhenNoViewerShowedIt) {
  TestApp();
  QTemporaryDir copies;
  const QString manual = ProgramFolder() + "manuals/Kestrum-en.pdf";
  const QString readme = ProgramFolder() + "Readme.txt";
  PutFile(manual);
  PutFile(readme, "read me\n");
  struct Case {
    const char* item;
    const char* caption;
    bool started;
    std::optional<NotShown> later;
    const char* reason;  // the box's first line, or nullptr: no box
    bool saveCopy;
    const char* target;  // the copy's name in `copies`, or nullptr: the Save dialog cancelled
  } cases[] = {
      // Nothing started: the desktop's opener is missing, not a viewer.
      {"Manual1",
       "Manual",
       false,
       {},
       "The program that opens documents is not installed. This command installs it:\nsudo apt install xdg-utils",
       false,
       nullptr},
      {"Manual1", "Manual", true, NotShown::NoViewer, "No program to show PDF files is installed.", true, "manual.pdf"},
      {"HelpContents", "Readme", true, NotShown::NoViewer, "No program to show text files is installed.", true,
       nullptr},
      {"HelpContents", "Readme", true, NotShown::ViewerFailed, "The program that shows the file ended with an error.",
       true, "readme.txt"},
      {"Manual1", "Manual", true, NotShown::Failed, "Cannot open file.", false, nullptr},
      {"Manual1", "Manual", true, std::nullopt, nullptr, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + (c.reason ? c.reason : "shown"));
    QStringList opened, saved;
    ShellServices services = FakeServices(&opened, &saved, true, true);
    services.openDocument = [&](const QString&, std::function<void(NotShown)> notShown) {
      if (c.started && c.later) notShown(*c.later);
      return c.started;
    };
    QStringList asked;
    services.saveDialog = [&](const FileDialogRequest& r) {
      asked << r.fileName;
      return c.target ? copies.filePath(c.target) : QString();
    };
    RecordingSeam seam;
    HelpBoxAnswer answer(c.saveCopy);
    TVP w({"kestrum"}, services);
    if (QLatin1String(c.item) == QLatin1String("Manual1"))
      w.Manual1Click();
    else
      w.HelpContentsClick(c.item);
    EXPECT_TRUE(seam.messages.empty());
    if (!c.reason) {
      EXPECT_TRUE(answer.texts.isEmpty());
      continue;
    }
    ASSERT_EQ(answer.texts.size(), 1);
    const QString file = QLatin1String(c.item) == QLatin1String("Manual1") ? manual : readme;
    EXPECT_EQ(answer.titles[0], c.caption);
    EXPECT_TRUE(answer.texts[0].startsWith(QString(c.reason) + "\n")) << answer.texts[0].toStdString();
    EXPECT_TRUE(answer.texts[0].contains(file)) << answer.texts[0].toStdString();
    EXPECT_FALSE(answer.texts[0].contains("Cannot open file:")) << answer.texts[0].toStdString();
    EXPECT_EQ(asked, c.saveCopy ? QStringList{QFileInfo(file).fileName()} : QStringList());
    if (c.target) {
      QFile copy(copies.filePath(c.target)), original(file);
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      ASSERT_TRUE(original.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.readAll(), original.readAll());
    }
  }
  // A copy that cannot be written says so, with the target and the reason.
  QStringList opened, saved;
  ShellServices services = FakeServices(&opened, &saved, true, true);
  services.openDocument = [](const QString&, std::function<void(NotShown)>) { return false; };
  services.saveDialog = [&](const FileDialogRequest&) { return copies.filePath("no/such/folder/manual.pdf"); };
  RecordingSeam seam;
  HelpBoxAnswer answer(true);
  TVP w({"kestrum"}, services);
  w.Manual1Click();
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_EQ(seam.messages[0].text.rfind(
                "Can not write file. " + copies.filePath("no/such/folder/manual.pdf").toStdString() + ": ", 0),
            0u)
      << seam.messages[0].text;
  QFile::remove(manual);
  QFile::remove(readme);
  QDir().rmdir(ProgramFolder() + "manuals");
}

// Help > Zelvo Website did nothing, silently, with no address set: the item
// is there only when MakerWebSiteAddress holds an address it opens.
TEST(TVP, RegressionTheWebsiteItemDidNothingWithoutAnAddress) {
  TestApp();
  QStringList opened, saved, tried;
  ShellServices services = FakeServices(&opened, &saved, true, true);
  services.openExternal = [&](const QString& target) {
    tried << target;
    return true;
  };
  TVP w({"kestrum"}, services);
  auto* website = w.findChild<QAction*>(QStringLiteral("ZelvoWebsite"));
  auto* help = w.findChild<QMenu*>(QStringLiteral("MenuHelp"));
  ASSERT_NE(website, nullptr);
  ASSERT_NE(help, nullptr);
  struct Case {
    const char* address;
    bool shown;
  } cases[] = {{"", false}, {"ftp://www.zelvo.example/", false}, {"https://www.zelvo.example/", true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    WriteStringSetting("MakerWebSiteAddress", c.address);
    // Read again each time the menu opens.
    QMetaObject::invokeMethod(help, "aboutToShow");
    EXPECT_EQ(website->isVisible(), c.shown);
  }
  WriteStringSetting("MakerWebSiteAddress", "https://www.zelvo.example/");
  w.HelpContentsClick("ZelvoWebsite");
  EXPECT_EQ(tried, QStringList{"https://www.zelvo.example/"});
  WriteStringSetting("MakerWebSiteAddress", "");
}

// The desktop hands over a measurement file it knows by its first bytes
// although its name has no extension: the program opened nothing and said
// nothing. Such a file opens; a file that is no measurement is said, and a
// batch run of one ends 1.
TEST(TVP, RegressionAMeasurementFileWithoutItsExtensionOpenedNothingAndSaidNothing) {
  TestApp();
  QTemporaryDir dir;
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no such file
    bool batch;
    bool opens;
    const char* said;  // the message's start, or nullptr
  } cases[] = {
      {"measurement", "File   HXQO V 5.4 ...", false, true, nullptr},
      {"older", "Fichero HXQ V 4.0 ...", false, true, nullptr},
      {"notes", "Meeting at ten.", false, false, " is not a measurement file."},
      {"gone", nullptr, false, false, "Cannot open file: "},
      {"notes", "Meeting at ten.", true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.batch ? " -batch" : ""));
    const QString path = dir.filePath(c.name);
    if (c.bytes) PutFile(path, c.bytes);
    QStringList opened, saved;
    RecordingSeam seam;
    QStringList args{"kestrum", path};
    if (c.batch) args << "-batch";
    TVP w(args, FakeServices(&opened, &saved, true, true));
    w.OpenFileFromCommandLine(QString());
    EXPECT_EQ(opened, c.opens ? QStringList{path} : QStringList{});
    ASSERT_EQ(seam.messages.size(), c.said ? 1u : 0u);
    if (c.said) EXPECT_NE(seam.messages[0].text.find(c.said), std::string::npos) << seam.messages[0].text;
    if (c.batch) EXPECT_EQ(w.BatchExitCode(), 1);
  }
}

// Help's readme and licence opened nothing, silently, when their file was
// missing, and the licence of a German user was EULA_de.txt, which is not
// shipped: the licence is the user's language's when there is one, else the
// English one, and a file that is not there is named in a message, as the
// manual's is. A German user got the English readme although a German one
// was there: the readme is Readme-<language>.txt, then of the language's
// first two letters, then Readme.txt.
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
  } cases[] = {
      {"HelpContents", "en", nullptr, nullptr},
      {"HelpContents", "en", "Readme.txt", "Readme.txt"},
      {"HelpContents", "de_DE", "Readme.txt", "Readme.txt"},
      {"HelpContents", "de_DE", "Readme-de.txt", "Readme-de.txt"},
      {"HelpContents", "de_DE", "Readme-de_DE.txt", "Readme-de_DE.txt"},
      {"HelpContents", "en", "Readme-de.txt", nullptr},
      // Without its own licence text, the system's copy of the same licence.
      {"LicenseAgreement", "en", nullptr, TVP::kSystemLicenseText},
      {"LicenseAgreement", "en", "license/EULA_en.txt", "license/EULA_en.txt"},
      {"LicenseAgreement", "de_DE", "license/EULA_en.txt", "license/EULA_en.txt"},
      {"LicenseAgreement", "de_DE", "license/EULA_de.txt", "license/EULA_de.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.language + " " + (c.present ? c.present : "-"));
    if (c.present) PutFile(folder + c.present, "text\n");
    qputenv("KESTRUM_TAVIK_LANG", c.language);
    QStringList opened, saved, tried;
    ShellServices services = FakeServices(&opened, &saved, true, true);
    services.openExternal = [&](const QString& target) {
      tried << target;
      return true;
    };
    RecordingSeam seam;
    TVP w({"kestrum"}, services);
    w.HelpContentsClick(c.item);
    const bool systemsCopy = c.opened == TVP::kSystemLicenseText;
    if (systemsCopy && !QFileInfo(QString::fromLatin1(TVP::kSystemLicenseText)).isReadable()) continue;
    if (c.opened) {
      EXPECT_EQ(tried, QStringList{systemsCopy ? QString::fromLatin1(c.opened) : folder + c.opened});
      EXPECT_TRUE(seam.messages.empty());
    } else {
      EXPECT_TRUE(tried.isEmpty());
      ASSERT_EQ(seam.messages.size(), 1u);
      EXPECT_EQ(
          seam.messages[0].text.rfind("The documentation is not installed on this system: " + folder.toStdString(), 0),
          0u)
          << seam.messages[0].text;
    }
    if (c.present) QFile::remove(folder + c.present);
    QDir().rmdir(folder + "license");
  }
  qputenv("KESTRUM_TAVIK_LANG", "en");
  ks::ReadLanguageCode();
  qunsetenv("KESTRUM_TAVIK_LANG");
}

// Without the documentation (a system that leaves out /usr/share/doc), a
// German user was told in German that the English manual and readme were
// missing: the message names the file of the user's own language.
TEST(TVP, RegressionAGermanUserWithoutTheDocumentationWasToldTheEnglishFilesWereMissing) {
  TestApp();
  const QString folder = ProgramFolder();
  struct Case {
    const char* language;
    const char* manual;
    const char* readme;
  } const cases[] = {
      {"de_DE", "manuals/Kestrum-de.pdf", "Readme-de.txt"},
      {"en", "manuals/Kestrum-en.pdf", "Readme.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    qputenv("KESTRUM_TAVIK_LANG", c.language);
    QStringList opened, saved;
    TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
    EXPECT_EQ(w.ManualPath().toStdString(), (folder + c.manual).toStdString());
    EXPECT_EQ(w.ReadmePath().toStdString(), (folder + c.readme).toStdString());
  }
  qputenv("KESTRUM_TAVIK_LANG", "en");
  ks::ReadLanguageCode();
  qunsetenv("KESTRUM_TAVIK_LANG");
}

// A German user (LANG=de_DE.UTF-8) saw the interface in German but got the
// English manual and report templates: their language came from
// KESTRUM_TAVIK_LANG alone. It follows the user's locale as the interface
// does; the variable still wins when it is set.
TEST(TVP, RegressionAGermanUserGotTheEnglishManualAndReportTemplates) {
  TestApp();
  const QString folder = ProgramFolder() + "manuals";
  ASSERT_FALSE(QFileInfo::exists(folder)) << "the test binary's folder has no manuals";
  QDir().mkpath(folder);
  for (const char* name : {"Kestrum-en.pdf", "Kestrum-de.pdf"}) {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
  }
  const std::string templates = qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/templates/";
  const char* const names[] = {"KESTRUM_TAVIK_LANG", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<QByteArray> before;
  for (const char* name : names) before.push_back(qgetenv(name));
  struct Case {
    const char* chosen;  // KESTRUM_TAVIK_LANG, or nullptr: unset
    const char* lcAll;
    const char* lang;
    const char* manual;     // its language
    const char* templates;  // theirs ("default": the English ones)
  } cases[] = {
      {nullptr, "", "de_DE.UTF-8", "de", "de"},   {nullptr, "de_DE.UTF-8", "C", "de", "de"},
      {nullptr, "", "C", "en", "default"},        {nullptr, "", "", "en", "default"},
      {"en", "", "de_DE.UTF-8", "en", "default"}, {"de", "", "C.UTF-8", "de", "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen ? c.chosen : "-") + " " + c.lcAll + " " + c.lang);
    if (c.chosen)
      qputenv("KESTRUM_TAVIK_LANG", c.chosen);
    else
      qunsetenv("KESTRUM_TAVIK_LANG");
    qputenv("LC_ALL", c.lcAll);
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", c.lang);
    QStringList opened, saved;
    TVP w({"kestrum"}, FakeServices(&opened, &saved, true, true));
    EXPECT_EQ(w.ManualPath().toStdString(), (folder + "/Kestrum-" + c.manual + ".pdf").toStdString());
    for (const char* stem : {"50160", "32145"})
      EXPECT_EQ(reports::ChooseTemplate(templates, stem, LanguageCode()),
                templates + "Template-" + stem + "-" + c.templates + ".rtf");
  }
  for (size_t i = 0; i < std::size(names); ++i) {
    if (before[i].isNull())
      qunsetenv(names[i]);
    else
      qputenv(names[i], before[i]);
  }
  ReadLanguageCode();
  QDir(folder).removeRecursively();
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
