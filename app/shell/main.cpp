// Entry point of the program: one instance per user and display, the forms in their fixed
// order, the message loop; "-batch" opens a file, saves a copy and ends, and "--export"
// writes a file's export into a folder and ends, with or without a display, and neither
// hands its file over.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/charts/kit/chart_painter.h"
#include "app/download/dialog/background_call.h"
#include "app/model/texts/translation.h"
#include "app/model/util_program.h"
#include "app/model/work_folder.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/shell/command_line.h"
#include "app/shell/forms.h"
#include "app/shell/local_path.h"
#include "app/shell/program_end.h"
#include "app/shell/program_services.h"
#include "app/shell/qt_ui_seam.h"
#include "app/shell/quit_on_signals.h"
#include "app/shell/settings_notice.h"
#include "app/shell/sheet_page_hooks.h"
#include "app/shell/shell_env.h"
#include "app/shell/single_instance.h"
#include "app/shell/start_up.h"
#include "app/shell/tvp.h"
#include "app/shell/user_environment.h"

namespace {

// Exceptions that reach the event loop are dropped, as the main window's
// handler does; their message goes to stderr.
class KestrumApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "unknown exception\n");
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A file that would grow beyond the limit on file sizes (ulimit -f) fails
  // its write with EFBIG, which the program says, instead of the signal
  // ending the program with whatever it had not saved.
  std::signal(SIGXFSZ, SIG_IGN);
  // What the user's environment is, before the program sets anything in it:
  // the programs it starts for the user get it.
  ks::shell::KeepUserEnvironment();
  // "--help" and "--version" need no display, no window and no other instance.
  if (const int answered = ks::shell::AnswerInformationRequest(argc, argv); answered >= 0) return answered;
  // A batch or export run needs no display (cron, ssh): it is settled before Qt picks a
  // platform (offscreen where the one named can not be reached).
  const QStringList commandLine = ks::shell::CommandLineArguments(argc, argv);
  if (ks::shell::IsBatchStart(commandLine)) ks::shell::PrepareBatchStart();
  // Without a display: one line that says so and how to run without one, exit 1.
  ks::shell::WatchForNoDisplay();
  KestrumApplication app(argc, argv);
  ks::shell::DisplayOpened();
  // The chart kit's labels, read-outs and number texts follow the user's
  // locale, measured with the real fonts.
  ks::charts::InstallQtChartEnvironment();
  QApplication::setApplicationName("Kestrum");
  QGuiApplication::setDesktopFileName("kestrum");
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/shell/kestrum.svg")));
  // One instance per user and display (ClaimInstance).
  const QString display = ks::shell::DisplayKey(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                                                qEnvironmentVariable("WAYLAND_DISPLAY"));
  // Each argument byte for byte (a name that is not UTF-8 too), without Qt's own options.
  QStringList args = ks::shell::CommandLineArguments(argc, argv);
  ks::texts::SetUpTranslation(ks::DataPath("locale"));
  ks::shell::InstallQtTranslation(QString::fromStdString(ks::texts::TranslationLanguage()));
  // An argument that is no option is said; a batch run without a file to
  // open, and an export run whose format, file or folder is wrong, end there.
  const ks::shell::CommandLine command = ks::shell::ReadCommandLine(args);
  if (const std::string problems = ks::shell::CommandLineProblems(command); !problems.empty()) {
    std::fputs(problems.c_str(), stderr);
    if (command.Unattended()) return 1;
  }
  ks::shell::InstanceClaim claim = ks::shell::ClaimInstance(display, args, ks::shell::PrivateFolderPath());
  if (claim.handedOver) return claim.handOverTaken ? 0 : 1;
  if (!claim.instance && claim.privateFolder) ks::RemoveWorkFoldersOfEndedProcesses();
  ks::SetWorkFolderScope(claim.workFolderScope);
  ks::shell::QtUiSeam uiSeam;
  ks::InstallUiSeam(&uiSeam);
  // Settings that cannot be read whole or written are said once.
  ks::shell::InstallSettingsProblemNotice(ks::shell::IsBatchStart(commandLine));
  // The instrument's line is worked off the GUI thread: the windows answer meanwhile.
  ks::download::BackgroundCall::SetEnabled(true);
  ks::statpage::InstallStatisticsPage(ks::view::InstalledPageServices());

  // SIGTERM, SIGINT and SIGHUP end the program through its normal close.
  ks::shell::QuitOnSignals quitOnSignals;

  int exitCode = 0;
  try {
    ks::shell::QtFileDialogs fileDialogs;
    ks::shell::TVP main(args, ks::shell::MakeProgramServices(fileDialogs));
    main.createdForms = ks::shell::CreateStartupForms(&main);
    ks::shell::InstallSpreadsheetPage(&main);
    if (claim.instance) main.AcceptHandOvers(*claim.instance);
    main.showMaximized();
    // A signal during the set-up: the loop is not entered, the close runs.
    if (!quitOnSignals.requested()) exitCode = app.exec();
    // A signal that ended the loops before the main window closed (during the
    // set-up, or over a box that kept its window): its close runs now.
    if (main.isVisible()) main.close();
    if (command.Unattended()) exitCode = main.BatchExitCode();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    exitCode = 1;
  }
  // The lock goes first; then the private folder, when nothing else is in it
  // (never one that was refused as another user's).
  claim.instance.reset();
  if (claim.privateFolder) ks::RemovePrivateFolderIfEmpty();
  ks::shell::EndNowIfAnInstrumentCallRuns(exitCode);
  return exitCode;
}
