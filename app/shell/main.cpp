// Entry point of the program: one instance per user and display, the forms in their fixed
// order, the message loop; "-batch" opens a file, saves a copy and ends.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/charts/kit/chart_painter.h"
#include "app/download/dialog/background_call.h"
#include "app/model/texts/translation.h"
#include "app/model/util_program.h"
#include "app/model/work_folder.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/qt_ui_seam.h"
#include "app/shell/quit_on_signals.h"
#include "app/shell/sheet_page_hooks.h"
#include "app/shell/shell_env.h"
#include "app/shell/single_instance.h"
#include "app/shell/tvp.h"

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
  KestrumApplication app(argc, argv);
  // The chart kit's labels, read-outs and number texts follow the user's
  // locale, measured with the real fonts.
  ks::charts::InstallQtChartEnvironment();
  QApplication::setApplicationName("Kestrum");
  // One instance per user and display; a start without a display (offscreen,
  // CI) is one of its own, with a work folder of its own.
  const QString display = ks::shell::DisplayKey(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                                                qEnvironmentVariable("WAYLAND_DISPLAY"));
  const bool privateFolder = ks::EnsurePrivateFolder(ks::PrivateTempFolder());
  if (display.isEmpty() && privateFolder) ks::RemoveWorkFoldersOfEndedProcesses();
  ks::SetWorkFolderScope(display.isEmpty() ? ks::ProcessWorkFolderScope() : display.toStdString());
  QStringList args = QCoreApplication::arguments();
  ks::texts::SetUpTranslation(ks::AppRelativePath("locale"));
  ks::shell::QtUiSeam uiSeam;
  ks::InstallUiSeam(&uiSeam);
  // The instrument's line is worked off the GUI thread: the windows answer meanwhile.
  ks::download::BackgroundCall::SetEnabled(true);
  ks::statpage::InstallStatisticsPage(ks::view::InstalledPageServices());

  std::unique_ptr<ks::shell::SingleInstance> instance;
  if (!display.isEmpty()) {
    const QString runtime = ks::shell::RuntimeFolder();
    instance = std::make_unique<ks::shell::SingleInstance>(
        "KESTRUM-" + display, runtime.isEmpty() ? ks::shell::PrivateFolderPath() : runtime, runtime);
    if (!instance->TryBecomePrimary()) {
      // Another instance runs on this display: raise it and hand it an
      // existing file, then end.
      QString path = args.size() >= 2 ? args.at(1) : QString();
      bool send = ks::shell::SingleInstance::AcceptableHandOverPath(path);
      instance->HandOver(send ? QFileInfo(path).absoluteFilePath() : QString());
      return 0;
    }
  }
  // SIGTERM, SIGINT and SIGHUP end the program through its normal close.
  ks::shell::QuitOnSignals quitOnSignals;

  int exitCode = 0;
  try {
    ks::shell::QtFileDialogs fileDialogs;
    ks::shell::TVP main(args, ks::shell::MakeProgramServices(fileDialogs));
    main.createdForms = ks::shell::CreateStartupForms(&main);
    ks::shell::InstallSpreadsheetPage(&main);
    if (instance) main.AcceptHandOvers(*instance);
    main.showMaximized();
    // A signal during the set-up: the loop is not entered, the close runs.
    if (!quitOnSignals.requested()) exitCode = app.exec();
    bool batch = args.size() >= 3 && args.at(2) == QLatin1String("-batch");
    if (batch) exitCode = main.BatchExitCode();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    exitCode = 1;
  }
  return exitCode;
}
