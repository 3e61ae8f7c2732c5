// The program's dialogs and small forms, created once at start in a fixed
// order. Each is a form of its own class; the issues that build them grow them
// from here.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QWidget>

#include "app/export/tdlgexport.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/small_forms.h"

namespace ks::shell {

class TVP;

using exporting::TDlgExport;
using reports::TDlgReport;

// A form created at start-up and owned by the application.
class StartupForm : public QDialog {
  Q_OBJECT
 public:
  StartupForm(const char* formName, const QString& caption, QWidget* owner);
};

#define KS_STARTUP_FORM(Name, Caption)                                    \
  class Name : public StartupForm {                                       \
   public:                                                                \
    explicit Name(QWidget* owner) : StartupForm(#Name, Caption, owner) {} \
  };

KS_STARTUP_FORM(TPrefVoltsAmps, "Volts/Amps colors")
KS_STARTUP_FORM(TPrefFreqUnbal, "Frequency/Unbalance colors")
KS_STARTUP_FORM(TPrefPower, "Power colors")
KS_STARTUP_FORM(TPrefFlicker, "Flicker colors")
KS_STARTUP_FORM(TPrefEnergy, "Energy colors")
KS_STARTUP_FORM(TPrefMainsSign, "Mains signalling colors")
KS_STARTUP_FORM(TPrefEventProf, "Event profile colors")
KS_STARTUP_FORM(TPrefInrush, "Inrush colors")
KS_STARTUP_FORM(TDescargaVessor, "Download")
KS_STARTUP_FORM(TPrefWaveform, "Waveform colors")
KS_STARTUP_FORM(TPrefTransients, "Transients colors")
KS_STARTUP_FORM(TRemoteTavik, "Remote control")
KS_STARTUP_FORM(TPrefPowerUnbal, "Power unbalance colors")
KS_STARTUP_FORM(TPrefEnergyLosses, "Energy losses colors")
KS_STARTUP_FORM(TPrefWaveEvent, "Wave event colors")
KS_STARTUP_FORM(TPrefRMSEvent, "RMS event colors")
KS_STARTUP_FORM(TPrefMotAnalyzer, "Motor analyzer colors")

#undef KS_STARTUP_FORM

// The limit-sending form as the Open command sees it: one call with the
// chosen limit file. The instrument-control part fills in the sending.
class TObrixSendLimitFrm : public StartupForm {
  Q_OBJECT
 public:
  explicit TObrixSendLimitFrm(QWidget* owner) : StartupForm("TObrixSendLimitFrm", "Send limits", owner) {}
  virtual void LoadLimitFile(const QString& path) { LimitFile = path; }
  QString LimitFile;
};

// Creates the 24 forms that follow the main window, in their fixed order.
// Returns their object names in creation order.
QStringList CreateStartupForms(QWidget* owner);

}  // namespace ks::shell
