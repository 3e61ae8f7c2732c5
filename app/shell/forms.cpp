#include "app/shell/forms.h"

#include <QVBoxLayout>

namespace ks::shell {

StartupForm::StartupForm(const char* formName, const QString& caption, QWidget* owner) : QDialog(owner) {
  setObjectName(QString::fromLatin1(formName));
  setWindowTitle(caption);
}

TFrmLoading::TFrmLoading(QWidget* owner) : StartupForm("TFrmLoading", "Loading", owner) {
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  status_->setObjectName("LabelStatus");
  layout->addWidget(status_);
}

void TFrmLoading::SetStatus(const QString& text) { status_->setText(text); }

TSplashScreen::TSplashScreen(QWidget* owner) : StartupForm("TSplashScreen", "About Kestrum", owner) {
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Kestrum 5.3"), this);
  title->setObjectName("LabelProduct");
  auto* build = new QLabel(QStringLiteral("Build 5300"), this);
  build->setObjectName("LabelBuild");
  layout->addWidget(title);
  layout->addWidget(build);
}

QStringList CreateStartupForms(QWidget* owner) {
  QList<QDialog*> forms = {
      new TFrmSpreadFilter(owner), new TDialogoGraficos(owner),   new TPrefVoltsAmps(owner),
      new TPrefFreqUnbal(owner),   new TPrefPower(owner),         new TPrefFlicker(owner),
      new TPrefEnergy(owner),      new TPrefMainsSign(owner),     new TPrefEventProf(owner),
      new TDlgExport(owner),       new TDlgReport(owner),         new TPrefInrush(owner),
      new TDescargaVessor(owner),  new TPrefWaveform(owner),      new TPrefTransients(owner),
      new TRemoteTavik(owner),     new TPrefPowerUnbal(owner),    new TPrefEnergyLosses(owner),
      new TPrefWaveEvent(owner),   new TPrefRMSEvent(owner),      new TFrmLoading(owner),
      new TSplashScreen(owner),    new TObrixSendLimitFrm(owner), new TPrefMotAnalyzer(owner),
  };
  QStringList names;
  for (QDialog* f : forms) names << f->objectName();
  return names;
}

}  // namespace ks::shell
