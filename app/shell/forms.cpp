#include "app/shell/forms.h"

#include "app/export/obrix_export.h"
#include "app/model/util_program.h"
#include "app/shell/thread.h"
#include "app/shell/tvp.h"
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
  return dialog;
}

QStringList CreateStartupForms(QWidget* owner) {
  auto* main = qobject_cast<TVP*>(owner);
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
      new TDescargaVessor(owner),
      new TPrefWaveform(owner),
      new TPrefTransients(owner),
      new TRemoteTavik(owner),
      new TPrefPowerUnbal(owner),
      new TPrefEnergyLosses(owner),
      new TPrefWaveEvent(owner),
      new TPrefRMSEvent(owner),
      new TFrmLoading(owner),
      new TSplashScreen(owner, libraryVersion, main && main->WifiCardSeen),
      new TObrixSendLimitFrm(owner),
      new TPrefMotAnalyzer(owner),
  };
  QStringList names;
  for (QDialog* f : forms) names << f->objectName();
  return names;
}

}  // namespace ks::shell
