// The program's main window as a user starts it, with a file opened through
// File > Open, for the tests that export what that view shows.
#pragma once

#include <QString>
#include <QStringList>

#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/fake_seam.h"

namespace ks::exporting::test {

class MainWindowOpening {
 public:
  // file: what File > Open's dialog answers; folder: what a folder dialog
  // answers. The program's notices are kept in notices.
  explicit MainWindowOpening(const QString& file, const QString& folder = QString())
      : services_(ServicesOpening(dialogs, file, folder, notices)), main(QStringList{"kestrum"}, services_) {
    main.createdForms = shell::CreateStartupForms(&main);
    main.ShowSplashOnFirstShow = false;
    main.resize(1200, 800);
    main.show();
    main.BotonOpenFileClick();
  }

  ::RecordingSeam seam;  // the messages the program gave
  ks::test::SilentDialogs dialogs;
  QStringList notices;

 private:
  static shell::ShellServices ServicesOpening(ks::test::SilentDialogs& dialogs, const QString& file,
                                              const QString& folder, QStringList& notices) {
    shell::ShellServices services = shell::MakeProgramServices(dialogs);
    services.openDialog = [file](const shell::FileDialogRequest&) { return file; };
    services.folderDialog = [folder](const shell::FileDialogRequest&) { return folder; };
    services.notify = [&notices](const QString& text) { notices << text; };
    return services;
  }
  shell::ShellServices services_;

 public:
  shell::TVP main;
};

}  // namespace ks::exporting::test
