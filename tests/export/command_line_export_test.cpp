// "kestrum FILE --export FORMAT --to FOLDER": the real program, started
// without a display, against what the export dialog, the waveform command and
// the report dialog's standards tab write of the same demonstration file in
// the main window: the same files under the same names, byte for byte, in
// English and in German; and what it says when there is nothing to write or
// the command line is wrong.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/export/tdlgexport.h"
#include "app/model/kestrum_db_binding.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/tvp.h"
#include "tests/export/export_fixture.h"
#include "tests/export/main_window_opening.h"
#include "tests/shell/qt_app.h"
#include "tests/support/german_locale.h"
#include "tests/support/program_language.h"

namespace ks::shell {
namespace {

// Only against a run that would never end.
constexpr int kEndsWithinMs = 300000;

QString Program() { return qEnvironmentVariable("KESTRUM_PROGRAM"); }
QString DemoPath(const std::string& name) {
  return qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/" + QString::fromStdString(name);
}

// The files of a folder: name and bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = exporting::test::ReadFile(entry.path().string());
  return files;
}

std::string FreshFolder(const std::string& name) {
  const std::string folder = exporting::test::TempFolder("command_line_export_" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

struct ProgramRun {
  int exitCode = -1;
  std::string standardError;
};

// The program as a script starts it: no display, no platform named.
ProgramRun RunProgram(const QStringList& args, const char* language = "en") {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL"}) env.remove(name);
  env.insert("KESTRUM_TAVIK_LANG", language);
  env.insert("LANG", std::string(language) == "de" ? "de_DE.UTF-8" : "C.UTF-8");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(Program(), args);
  ProgramRun run;
  if (!p.waitForStarted() || !p.waitForFinished(kEndsWithinMs)) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.standardError = p.readAllStandardError().toStdString();
  return run;
}

// Save As answered as its file dialog answers it: the name proposed, in the
// folder, with the filter's extension when the name has none.
class FolderChooser : public exporting::ExportFileChooser {
 public:
  explicit FolderChooser(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> ChooseSaveFile(const std::string& proposed, const std::string&, bool obrix) override {
    std::string name = proposed;
    if (QFileInfo(QString::fromStdString(name)).suffix().isEmpty()) name += obrix ? ".csv" : ".txt";
    return folder_ + "/" + name;
  }

 private:
  std::string folder_;
};

// What the main window's commands write of a demonstration file into folder,
// worked as a user works them; the texts it showed come back.
std::vector<std::string> ExportInTheMainWindow(const std::string& demo, const std::string& format,
                                               const std::string& folder) {
  exporting::test::MainWindowOpening opened(DemoPath(demo), QString::fromStdString(folder));
  TVP& main = opened.main;
  std::vector<std::string> said;
  if (format == "comtrade") {
    main.FileExportComtrade->trigger();
  } else if (format == "en50160" || format == "gost32145") {
    auto* dialog = main.findChild<reports::TDlgReport*>(QStringLiteral("TDlgReport"));
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return said;
    dialog->SetSaveFileChooser(
        [&folder](const std::string& stem, const std::string&) { return std::optional(folder + "/" + stem + ".rtf"); });
    dialog->SetJobStarter([](std::function<int32_t()> body, std::function<void(int32_t)> done) { done(body()); });
    // The templates the program finds beside itself (the test runs elsewhere).
    dialog->SetReportWriter([](const reports::ReportInputs& inputs, const std::string& path, int standard) {
      reports::ReportInputs beside = inputs;
      beside.templateFolder = qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/templates/";
      return reports::StandardsReportJob::DefaultWriter()(beside, path, standard);
    });
    dialog->SetMessageSink([&said](const std::string& text) { said.push_back(text); });
    QTimer::singleShot(0, dialog, [&] {
      if (!dialog->ReportTabs->isTabVisible(1)) {
        said.push_back("no standards tab");
        dialog->BotonCancelClick();
        return;
      }
      dialog->ReportTabs->setCurrentWidget(dialog->TabSheet2);
      (format == "gost32145" ? dialog->RB_Gost32145 : dialog->RB_EN50160)->click();
      dialog->RBSaveReport->click();
      dialog->BotonOKClick();
    });
    main.BotonPrintReportClick();
  } else {
    auto* dialog = main.findChild<exporting::TDlgExport*>(QStringLiteral("TDlgExport"));
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return said;
    FolderChooser chooser(folder);
    dialog->SetFileChooser(&chooser);
    QTimer::singleShot(0, dialog, [&] {
      QCheckBox* box = format == "obrix" ? dialog->chkObrix : dialog->CBEvents;
      const bool wanted = format != "text";
      if (wanted && !box->isEnabled()) {
        said.push_back(box->text().toStdString() + " disabled");
        dialog->BotonCancel->click();
        return;
      }
      if (box->isChecked() != wanted) box->click();
      if (format == "text") dialog->BotonAll->click();
      dialog->BotonBrowse->click();
      // A refusal (a box) leaves the dialog open and nothing running.
      if (!dialog->Exporting()) dialog->BotonCancel->click();
    });
    QTimer::singleShot(kEndsWithinMs, dialog, [&] {
      if (!dialog->isVisible()) return;
      said.push_back("stalled");
      dialog->done(QDialog::Rejected);
    });
    main.FileExport->trigger();
    dialog->SetFileChooser(nullptr);
  }
  for (const std::string& text : opened.seam.texts()) said.push_back(text);
  for (const QString& text : opened.notices) said.push_back(text.toStdString());
  return said;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  return all;
}

struct Case {
  const char* demo;
  const char* format;
  const char* language;
  bool written;  // whether the dialogs write anything of it
};

class CommandLineExport : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    ASSERT_TRUE(QFileInfo::exists(Program())) << Program().toStdString();
  }
};

TEST_P(CommandLineExport, WritesWhatTheDialogsWrite) {
  const Case& c = GetParam();
  ASSERT_TRUE(QFileInfo::exists(DemoPath(c.demo)));
  const std::string tag = std::string(c.format) + "_" + c.language + "_" + QFileInfo(c.demo).baseName().toStdString();
  const std::string byDialog = FreshFolder(tag + "_dialog");
  const std::string byCommand = FreshFolder(tag + "_command");

  std::vector<std::string> said;
  {
    const bool german = std::string(c.language) == "de";
    std::optional<test::GermanLocale> locale;
    if (german) {
      locale.emplace();
      if (!locale->available()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    test::ProgramLanguage language(c.language);
    said = ExportInTheMainWindow(c.demo, c.format, byDialog);
  }
  const std::map<std::string, std::string> expected = FolderFiles(byDialog);
  ASSERT_EQ(!expected.empty(), c.written) << Joined(said);

  const ProgramRun run =
      RunProgram({DemoPath(c.demo), "--export", c.format, "--to", QString::fromStdString(byCommand)}, c.language);
  const std::map<std::string, std::string> got = FolderFiles(byCommand);
  if (c.written) {
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
  } else {
    // Nothing written, and why on standard error.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("kestrum: "), std::string::npos) << run.standardError;
  }
  ASSERT_EQ(got.size(), expected.size()) << run.standardError;
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    const auto it = got.find(name);
    ASSERT_NE(it, got.end()) << "not written by the command line";
    EXPECT_EQ(it->second.size(), bytes.size());
    EXPECT_TRUE(it->second == bytes) << "the bytes differ";
  }
}

INSTANTIATE_TEST_SUITE_P(
    DemonstrationFiles, CommandLineExport,
    ::testing::Values(Case{"demo.hxqo", "text", "en", true}, Case{"demo.hxqo", "events", "en", true},
                      Case{"monitor.hxqo", "text", "en", true}, Case{"monitor.hxqo", "obrix", "en", true},
                      Case{"monitor.hxqo", "en50160", "en", true}, Case{"monitor.hxqo", "gost32145", "en", true},
                      Case{"waveform.hxqo", "comtrade", "en", true}, Case{"inrush.hxqo", "comtrade", "en", true},
                      Case{"powerwave.hxqo", "text", "en", false}, Case{"monitor.hxqo", "text", "de", true},
                      Case{"monitor.hxqo", "events", "de", true}, Case{"monitor.hxqo", "en50160", "de", true},
                      Case{"monitor.hxqo", "comtrade", "en", false}, Case{"demo.hxqo", "obrix", "en", false},
                      Case{"demo.hxqo", "en50160", "en", false}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.format) + "_" + info.param.language + "_" +
             QFileInfo(info.param.demo).baseName().toStdString();
    });

// A command line the program cannot follow: exit 1, nothing written, and the
// line that says why.
TEST(CommandLineExportRefusal, SaysWhyAndWritesNothing) {
  TestApp();
  ASSERT_TRUE(QFileInfo::exists(Program())) << Program().toStdString();
  const std::string folder = FreshFolder("refused");
  const QString to = QString::fromStdString(folder);
  const QString monitor = DemoPath("monitor.hxqo");
  struct Refusal {
    QStringList args;
    const char* language;
    const char* says;
  };
  const Refusal refusals[] = {
      {{monitor, "--export", "pdf", "--to", to}, "en", "pdf is no export format; the formats are text, events"},
      {{monitor, "--export", "text", "--to", to + "/missing"}, "en", "can not be reached: No such file or directory"},
      {{monitor, "--export", "text", "--to", monitor}, "en", "is no folder"},
      {{to + "/missing.hxqo", "--export", "text", "--to", to}, "en", "could not be opened: nothing was exported"},
      {{monitor, "--export", "text"}, "en", "--export needs --to FOLDER"},
      {{monitor, "--to", to}, "en", "--to needs --export FORMAT"},
      {{"--export", "text", "--to", to}, "en", "--export needs a file"},
      {{monitor, "--to", to, "--export"}, "en", "--export needs its value"},
      {{monitor, "--export", "pdf", "--to", to}, "de", "pdf ist kein Exportformat"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    const ProgramRun run = RunProgram(r.args, r.language);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find(r.says), std::string::npos) << run.standardError;
    EXPECT_TRUE(FolderFiles(folder).empty());
  }
}

}  // namespace
}  // namespace ks::shell
