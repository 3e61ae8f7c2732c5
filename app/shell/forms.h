// The program's dialogs and small forms, created once at start in a fixed
// order. Each is a form of its own class; the issues that build them grow them
// from here.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QWidget>

#include "app/download/dialog/tdescargavessor.h"
#include "app/export/tdlgexport.h"
#include "app/prefs/pref_form.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/shell/small_forms.h"
#include "app/shell/tobrix_send_limit.h"
#include "app/shell/tremote_tavik.h"

namespace ks::shell {

class TVP;

using download::TDescargaVessor;
using exporting::TDlgExport;
using prefs::TPrefEnergy;
using prefs::TPrefEnergyLosses;
using prefs::TPrefEventProf;
using prefs::TPrefFlicker;
using prefs::TPrefFreqUnbal;
using prefs::TPrefInrush;
using prefs::TPrefMainsSign;
using prefs::TPrefMotAnalyzer;
using prefs::TPrefPower;
using prefs::TPrefPowerUnbal;
using prefs::TPrefRMSEvent;
using prefs::TPrefTransients;
using prefs::TPrefVoltsAmps;
using prefs::TPrefWaveEvent;
using prefs::TPrefWaveform;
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

#undef KS_STARTUP_FORM

// Creates the 24 forms that follow the main window, in their fixed order.
// Returns their object names in creation order.
QStringList CreateStartupForms(QWidget* owner);

}  // namespace ks::shell
