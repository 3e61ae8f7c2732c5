// The export commands: the export dialog opened modally on the view in front,
// with the main window's export state and series boxes as its ExportShell;
// and the waveform records of the view in front written as exchange files
// into a folder the user chooses.
#include <QCheckBox>

#include "app/export/comtrade_capture.h"
#include "app/export/tdlgexport.h"
#include "app/model/texts/translation.h"
#include "app/model/util_settings.h"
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

void TVP::FileExportComtradeClick() {
  view::TVen* view = ActiveMeasurementView();
  if (!view) return;
  const auto notify = [this](const QString& text) {
    if (services_.notify) services_.notify(text);
  };
  const std::vector<exporting::comtrade::NamedRecording> recordings =
      exporting::comtrade::MeasurementRecordings(view->measurement().records, view->measurement().config,
                                                 exporting::comtrade::RecordingStemOfCaption(view->ViewCaption()));
  if (recordings.empty()) {
    notify(QString::fromStdString(texts::Translate("This measurement holds no waveform record to export.")));
    return;
  }
  if (!services_.folderDialog) return;
  FileDialogRequest request;
  request.initialFolder = QString::fromStdString(GetFolderSetting("Export"));
  const QString folder = services_.folderDialog(request);
  if (folder.isEmpty()) return;
  std::vector<std::string> written;
  std::string error;
  if (!exporting::comtrade::WriteRecordingFiles(recordings, LocalPathBytes(folder),
                                                exporting::comtrade::DataFormat::Binary, written, error)) {
    notify(QString::fromStdString(texts::Translate("The waveform file can not be written: %1"))
               .arg(QString::fromStdString(error)));
    return;
  }
  SetFolderSetting("Export", LocalPathBytes(folder) + "/");
  notify(QString::fromStdString(texts::Translate("%1 COMTRADE files written to %2."))
             .arg(static_cast<qulonglong>(written.size()))
             .arg(folder));
}

void TVP::ConnectExportCommands() {
  // One connection each: the command opens the dialog once.
  connect(FileExportComtrade, &QAction::triggered, this, &TVP::FileExportComtradeClick);
  connect(FileExport, &QAction::triggered, this, &TVP::BotonExportClick);
  connect(BotonExport, &QToolButton::clicked, this, &TVP::BotonExportClick);
}

}  // namespace ks::shell
