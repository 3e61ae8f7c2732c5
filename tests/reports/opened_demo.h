// The main window with one demonstration measurement of the build open, as
// the printing tests start from: the program's services, the start-up
// forms (the report dialog's logo the program's own), the file chosen in the
// open dialog, the view in front.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/model/kestrum_db_binding.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::test {

struct OpenedDemo {
  // file: a name in build/demo; beforeOpen runs after the start-up forms
  // are made (to install a page).
  explicit OpenedDemo(const char* file, const std::function<void(shell::TVP&)>& beforeOpen = {}) {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/" + file;
    services = shell::MakeProgramServices(dialogs);
    services.openDialog = [demo](const shell::FileDialogRequest&) { return demo; };
    main = std::make_unique<shell::TVP>(QStringList{"kestrum"}, services);
    main->createdForms = shell::CreateStartupForms(main.get());
    // The report dialog's default logo, as the program finds it beside itself
    // (the tests run from another folder); every printed page frames it.
    if (auto* report = main->findChild<reports::TDlgReport*>())
      report->EditPathLogo->setText(qEnvironmentVariable("KESTRUM_BIN_DIR") + "/templates/Zelvo-800x235.jpg");
    if (beforeOpen) beforeOpen(*main);
    main->ShowSplashOnFirstShow = false;
    main->resize(1200, 800);
    main->show();
    main->BotonOpenFileClick();
    view = main->ActiveMeasurementView();
  }

  SilentDialogs dialogs;
  shell::ShellServices services;
  std::unique_ptr<shell::TVP> main;
  view::TVen* view = nullptr;
};

}  // namespace ks::test
