// The export commands: the export dialog opened modally on the view in front,
// with the main window's export state and series boxes as its ExportShell;
// the waveform records of the view in front written as exchange files into a
// folder the user chooses; and an export run's files, written as those and
// the report dialog's standards tab write them.
#include <QCheckBox>
#include <QFileInfo>
#include <cstdio>

#include "app/export/comtrade_capture.h"
#include "app/export/tdlgexport.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_program.h"
#include "app/model/util_settings.h"
#include "app/reports/dialog/report_rules.h"
#include "app/reports/dialog/standards_job.h"
#include "app/shell/local_path.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

class MainWindowExportShell : public exporting::ExportShell {
 public:
  explicit MainWindowExportShell(TVP& main) : main_(main) {}
  bool ExportWaveformMode() const override { return main_.ExportWaveformMode; }
  void ClearExportWaveformMode() override { main_.ExportWaveformMode = false; }
  bool MaximumGraph() const override { return Ticked(main_.MaximumGraph); }
  bool AverageGraph() const override { return Ticked(main_.AverageGraph); }
  bool MinimumGraph() const override { return Ticked(main_.MinimumGraph); }

 private:
  static bool Ticked(const QCheckBox* box) { return box && box->isChecked(); }
  TVP& main_;
};

}  // namespace

void TVP::FileExportClick() {
  view::TVen* view = ActiveMeasurementView();
  auto* dialog = findChild<exporting::TDlgExport*>(QStringLiteral("TDlgExport"));
  if (!view || !dialog) {
    ExportWaveformMode = false;
    return;
  }
  MainWindowExportShell shell(*this);
  dialog->Exec(*view, shell);
}

namespace {

std::vector<exporting::comtrade::NamedRecording> WaveformRecordings(view::TVen& view) {
  return exporting::comtrade::MeasurementRecordings(view.measurement().records, view.measurement().config,
                                                    exporting::comtrade::RecordingStemOfCaption(view.ViewCaption()));
}

// What the dialogs and jobs of an export run would show in a box goes to
// standard error, and fails the run.
class MessagesToStandardError : public UiSeam {
 public:
  MessagesToStandardError() : previous_(CurrentUiSeam()) { InstallUiSeam(this); }
  ~MessagesToStandardError() override { InstallUiSeam(previous_); }
  MessagesToStandardError(const MessagesToStandardError&) = delete;
  MessagesToStandardError& operator=(const MessagesToStandardError&) = delete;
  void ShowMessage(const std::string& text, const std::string&, uint32_t) override { Say(text); }
  void ProcessPendingEvents() override {
    if (previous_) previous_->ProcessPendingEvents();
  }
  std::string ResultCodeText(int32_t result) override {
    return previous_ ? previous_->ResultCodeText(result) : std::string();
  }
  int Say(const std::string& text) {
    said_ = true;
    std::fprintf(stderr, "kestrum: %s\n", text.c_str());
    return 1;
  }
  bool said() const { return said_; }

 private:
  UiSeam* previous_;
  bool said_ = false;
};

}  // namespace

bool TVP::WriteWaveformFiles(view::TVen& view, const std::string& folder, size_t& written, std::string& message) {
  const std::vector<exporting::comtrade::NamedRecording> recordings = WaveformRecordings(view);
  written = 0;
  if (recordings.empty()) {
    message = texts::Translate("This measurement holds no waveform record to export.");
    return false;
  }
  std::vector<std::string> files;
  std::string error;
  const bool ok = exporting::comtrade::WriteRecordingFiles(recordings, folder, exporting::comtrade::DataFormat::Binary,
                                                           files, error);
  written = files.size();
  if (!ok)
    message = QString::fromStdString(texts::Translate("The waveform file can not be written: %1"))
                  .arg(QString::fromStdString(error))
                  .toStdString();
  return ok;
}

void TVP::FileExportComtradeClick() {
  view::TVen* view = ActiveMeasurementView();
  if (!view) return;
  const auto notify = [this](const QString& text) {
    if (services_.notify) services_.notify(text);
  };
  if (WaveformRecordings(*view).empty()) {
    notify(QString::fromStdString(texts::Translate("This measurement holds no waveform record to export.")));
    return;
  }
  if (!services_.folderDialog) return;
  FileDialogRequest request;
  request.initialFolder = QString::fromStdString(GetFolderSetting("Export"));
  const QString folder = services_.folderDialog(request);
  if (folder.isEmpty()) return;
  size_t written = 0;
  std::string message;
  if (!WriteWaveformFiles(*view, LocalPathBytes(folder), written, message)) {
    notify(QString::fromStdString(message));
    return;
  }
  SetFolderSetting("Export", LocalPathBytes(folder) + "/");
  notify(QString::fromStdString(texts::Translate("%1 COMTRADE files written to %2."))
             .arg(static_cast<qulonglong>(written))
             .arg(folder));
}

int TVP::ExportFromCommandLine(view::TVen& view, const QString& format, const QString& folder) {
  MessagesToStandardError messages;
  const std::string target = LocalPathBytes(folder);
  if (format == QLatin1String("comtrade")) {
    size_t written = 0;
    std::string message;
    return WriteWaveformFiles(view, target, written, message) ? 0 : messages.Say(message);
  }
  if (format == QLatin1String("en50160") || format == QLatin1String("gost32145")) {
    if (!reports::OffersStandardsReports(view.measurement()))
      return messages.Say(texts::Translate(
          "This measurement holds no EN 50160 monitor results: its standards reports can not be written."));
    // The standard of the report dialog's tab; the name its save dialog proposes.
    reports::StandardsJobSpec spec;
    spec.standard = reports::ReportStandardFor(format == QLatin1String("gost32145"), LanguageCode());
    spec.openMode = false;
    spec.savePath = target + "/" + reports::ProposedReportName(spec.standard) + ".rtf";
    const std::shared_ptr<void> hold = view.HoldForJob();
    reports::StandardsReportJob job(spec, view.ReportInputsSnapshot(), reports::StandardsReportJob::DefaultWriter(),
                                    {});
    return job.Run() == 0 ? 0 : messages.Say(job.reason());
  }
  auto* dialog = findChild<exporting::TDlgExport*>(QStringLiteral("TDlgExport"));
  if (!dialog) return messages.Say("The export dialog is missing.");
  // The dialog as it first shows on the view, then "All" (or "Only Events",
  // or the Obrix option) and "Save As" answered with the name it proposes.
  ExportWaveformMode = false;
  MainWindowExportShell shell(*this);
  dialog->FormShow(view, shell);
  const bool obrix = format == QLatin1String("obrix");
  if (obrix) {
    if (!dialog->chkObrix->isEnabled()) {
      dialog->FormClose();
      return messages.Say(texts::Translate(
          "This measurement can not be exported in the Obrix format: it takes measurements of the monitor mode "
          "in the wirings its readers know."));
    }
    dialog->chkObrix->setChecked(true);
    dialog->chkObrixClick();
  } else if (format == QLatin1String("events")) {
    if (!dialog->CBEvents->isEnabled()) {
      dialog->FormClose();
      return messages.Say(texts::Translate("This measurement holds no events to export."));
    }
    dialog->CBEvents->setChecked(true);
    dialog->CheckboxEventsClick();
  } else {
    dialog->CBEvents->setChecked(false);
    dialog->CheckboxEventsClick();
    dialog->LAllClick();
    bool anyTicked = false;
    for (const exporting::ListItem& item : dialog->Items()) anyTicked = anyTicked || item.ticked;
    if (!anyTicked) {
      dialog->FormClose();
      return messages.Say(texts::Translate("This measurement holds no parameter to export."));
    }
  }
  // The save dialog adds its filter's extension to a name without one.
  std::string name = exporting::ProposedExportName(std::string(), view.ViewCaption(), obrix);
  if (QFileInfo(QString::fromStdString(name)).suffix().isEmpty()) name += obrix ? ".csv" : ".txt";
  dialog->EditFilename->setText(QString::fromStdString(target + "/" + name));
  // The job runs to its end before the call returns: the run ends after it.
  bool ran = false, written = false;
  dialog->SetJobStarter([&ran, &written](std::function<int32_t()> body, std::function<void(bool)> done) {
    ran = true;
    written = body() == exporting::kJobWritten;
    done(written);
  });
  dialog->BotonOKClick();
  dialog->FormClose();
  return ran && written && !messages.said() ? 0 : 1;
}

void TVP::ConnectExportCommands() {
  // One connection each: the command opens the dialog once.
  connect(FileExportComtrade, &QAction::triggered, this, &TVP::FileExportComtradeClick);
  connect(FileExport, &QAction::triggered, this, &TVP::BotonExportClick);
  connect(BotonExport, &QToolButton::clicked, this, &TVP::BotonExportClick);
}

}  // namespace ks::shell
