#include "app/shell/forms.h"

#include <QShortcut>

#include "app/export/obrix_export.h"
#include "app/model/util_program.h"
#include "app/model/util_settings.h"
#include "app/shell/pref_host.h"
#include "app/shell/thread.h"
#include "app/shell/tvp.h"
#include "app/shell/tvp_download.h"
#include "app/shell/tvp_print_report.h"
#include "app/view/tven.h"

namespace ks::shell {

StartupForm::StartupForm(const char* formName, const QString& caption, QWidget* owner) : QDialog(owner) {
  setObjectName(QString::fromLatin1(formName));
  setWindowTitle(caption);
}

// The export dialog runs its jobs on the program's worker thread.
static TDlgExport* NewExportDialog(QWidget* owner) {
  exporting::InstallObrixExport();
  auto* dialog = new TDlgExport(owner);
  dialog->SetJobStarter([](std::function<int32_t()> body, std::function<void(bool)> done) {
    new Thread([body](void*) { return body(); }, nullptr, [done](Thread* t) { done(t->succeeded()); });
  });
  return dialog;
}

// The download dialog runs its jobs on the program's worker threads and
// hands a finished download to the main window (TVP::OpenDownloadedData);
// the main window's instrument and card commands reach it, and its port
// selector is listed once it is there.
static TDescargaVessor* NewDownloadDialog(QWidget* owner, TVP* main) {
  auto* runner = new ThreadJobRunner(owner);
  auto* dialog = new TDescargaVessor(owner, runner);
  // The firmware message names the maker's download page only where one is set.
  dialog->FirmwarePage = RegReadString("FirmwarePage");
  if (main) {
    dialog->SetHandOver(main);
    main->DownloadDialog = new VessorDialogPort(*dialog);
    main->RefreshComPortList();
    // Ctrl+Q ends the program from the dialog too, as from the main window
    // (a download under way is asked about first).
    auto* exit = new QShortcut(main->FileExit->shortcut(), dialog);
    QObject::connect(exit, &QShortcut::activated, main, &TVP::FileExitClick);
    dialog->RemoteControl = [main] {
      if (auto* remote = main->findChild<TRemoteTavik*>()) remote->exec();
    };
  }
  return dialog;
}

// The limit form sends on the port chosen in the main window.
static TObrixSendLimitFrm* NewLimitForm(QWidget* owner, TVP* main) {
  auto* form = new TObrixSendLimitFrm(owner);
  if (main)
    form->SelectedPortEntry = [main]() -> std::string {
      QComboBox* ports = main->ComPortSelector;
      return ports && ports->currentIndex() >= 0 ? ports->currentText().toStdString() : std::string();
    };
  return form;
}

// The report dialog works on the view in front and runs its job on the
// program's worker thread.
static TDlgReport* NewReportDialog(QWidget* owner) {
  auto* dialog = new TDlgReport(owner);
  auto* main = qobject_cast<TVP*>(owner);
  dialog->SetActiveViewSource(
      [main]() -> reports::ReportView* { return main ? main->ActiveMeasurementView() : nullptr; });
  dialog->SetJobStarter([](std::function<int32_t()> body, std::function<void(int32_t)> done) {
    new Thread([body](void*) { return body(); }, nullptr, [done](Thread* t) { done(t->resultCode()); });
  });
  // OK on the "Print Report" tab prints the report on the program's printer.
  InstallPrintReport(*dialog, main);
  // A written report opens as the manual does: the desktop's opener, watched.
  if (main) dialog->SetWatchedDocumentOpener(main->DocumentOpener());
  return dialog;
}

QStringList CreateStartupForms(QWidget* owner) {
  auto* main = qobject_cast<TVP*>(owner);
  // The colour forms fill the main window's colour table as they are made.
  if (main) InstallColourPreferences(main);
  const QString libraryVersion = QString::fromStdString(FileVersionText("libZelvo_Tavik.so"));
  QList<QDialog*> forms = {
      new TFrmSpreadFilter(owner, main ? &main->ParameterNames : nullptr),
      new TDialogoGraficos(owner),
      new TPrefVoltsAmps(owner),
      new TPrefFreqUnbal(owner),
      new TPrefPower(owner),
      new TPrefFlicker(owner),
      new TPrefEnergy(owner),
      new TPrefMainsSign(owner),
      new TPrefEventProf(owner),
      NewExportDialog(owner),
      NewReportDialog(owner),
      new TPrefInrush(owner),
      NewDownloadDialog(owner, main),
      new TPrefWaveform(owner),
      new TPrefTransients(owner),
      new TRemoteTavik(owner),
      new TPrefPowerUnbal(owner),
      new TPrefEnergyLosses(owner),
      new TPrefWaveEvent(owner),
      new TPrefRMSEvent(owner),
      new TFrmLoading(owner),
      new TSplashScreen(owner, libraryVersion, main && main->WifiCardSeen),
      NewLimitForm(owner, main),
      new TPrefMotAnalyzer(owner),
  };
  QStringList names;
  for (QDialog* f : forms) names << f->objectName();
  return names;
}

}  // namespace ks::shell
