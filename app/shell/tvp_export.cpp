// The export command: the export dialog opened modally on the view in front,
// with the main window's export state and series boxes as its ExportShell.
#include <QCheckBox>

#include "app/export/tdlgexport.h"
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

void TVP::ConnectExportCommands() {
  // One connection each: the command opens the dialog once.
  connect(FileExport, &QAction::triggered, this, &TVP::BotonExportClick);
  connect(BotonExport, &QToolButton::clicked, this, &TVP::BotonExportClick);
}

}  // namespace ks::shell
