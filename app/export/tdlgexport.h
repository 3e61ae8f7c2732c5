// The export dialog "Export Assistant": the parameters a view's measurement
// holds, the series, status and events choices, the Obrix option and the
// target file; "Save As" accepted starts the job on a worker thread, a GUI
// timer shows its progress, Cancel (Esc, the close box) stops it.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/export/export_job.h"
#include "app/export/export_view.h"
#include "app/export/param_list.h"
#include "app/export/snapshot.h"
#include "app/export/text_export.h"
#include "app/model/measurement.h"

namespace ks::exporting {

// The Save As question; tests answer it.
class ExportFileChooser {
 public:
  virtual ~ExportFileChooser() = default;
  // The chosen file, or nothing when the user cancelled.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& proposedName, const std::string& folder,
                                                    bool obrix) = 0;
};

// Runs a job body on a worker thread and calls done(succeeded) on the GUI
// thread after it; the program's is the shell's worker Thread.
using JobStarter = std::function<void(std::function<int32_t()> body, std::function<void(bool succeeded)> done)>;

class TDlgExport : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgExport(QWidget* owner);
  ~TDlgExport() override;

  void SetJobStarter(JobStarter starter) { starter_ = std::move(starter); }
  void SetFileChooser(ExportFileChooser* chooser) { chooser_ = chooser; }
  // The writers of the text job (the program's by default).
  void SetWriters(const ExportWriters* writers) { writers_ = writers; }
  // Where the job's bytes go (a temporary file renamed at success by default).
  void SetSinkFactory(SinkFactory sinks) { sinks_ = std::move(sinks); }

  // Sets every control for the view and builds the parameter list; then the
  // dialog is shown modally (Exec) or modelessly by tests.
  void FormShow(ExportView& view, ExportShell& shell);
  int Exec(ExportView& view, ExportShell& shell);

  void CheckboxEventsClick();
  void BotonBrowseClick();
  void BotonOKClick();
  void BotonCancelClick();
  void LAllClick();
  void LNoneClick();
  void chkObrixClick();
  void EnableGroups(bool on);
  void FormClose();
  ChannelFlags PowerChannelFlags() const;

  // The items of CLBParams as the dialog holds them (ticks read from the list).
  std::vector<ListItem> Items() const;
  void SetItemTicked(int row, bool ticked);
  bool Exporting() const { return control_ != nullptr; }
  // The snapshot the last OK handed to its job (for tests).
  const ExportSnapshot* LastSnapshot() const { return lastSnapshot_.get(); }

  // The form's controls.
  QGroupBox* GBParameters;
  QListWidget* CLBParams;
  QPushButton* BotonAll;
  QPushButton* BotonNone;
  QGroupBox* GBSeries;
  QCheckBox* CBMax;
  QCheckBox* CBAvg;
  QCheckBox* CBMin;
  QGroupBox* GBEvents;
  QCheckBox* CBEvents;
  QGroupBox* GBStatus;
  QCheckBox* CheckStatus;
  QGroupBox* GroupBox1;
  QCheckBox* chkObrix;
  QGroupBox* GBFile;
  QLabel* LabelFilename;
  QLineEdit* EditFilename;
  QPushButton* BotonBrowse;
  QPushButton* BotonCancel;
  QProgressBar* ProgressExport;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  // Sets a box's tick and, when it changed, runs its click handler (the
  // class library's rule the form relies on).
  void SetCheckedAndRun(QCheckBox* box, bool checked, void (TDlgExport::*handler)());
  void SetAllItems(bool ticked);
  void WidenParameterList(int passesLeft);
  std::unique_ptr<ExportSnapshot> TakeSnapshot() const;
  void ThreadExportTerminated(bool succeeded);
  void PollProgress();
  bool ObrixChosen() const { return chkObrix->isChecked() && chkObrix->isEnabled(); }

  ExportView* view_ = nullptr;
  ExportShell* shell_ = nullptr;
  ExportFileChooser* chooser_ = nullptr;
  std::unique_ptr<ExportFileChooser> defaultChooser_;
  const ExportWriters* writers_ = nullptr;
  SinkFactory sinks_;
  JobStarter starter_;
  std::vector<Param> itemParams_;
  std::shared_ptr<JobControl> control_;
  std::shared_ptr<ExportJob> job_;
  std::unique_ptr<ExportSnapshot> lastSnapshot_;
  bool cancelled_ = false;
  bool closeWhenDone_ = false;
  QTimer progressTimer_;
};

// The proposed file name of Save As: the file-name text, else the view's
// caption (separators and control characters removed; for Obrix without
// ".hxqo", or ".hxq"), with ".txt" (or "_trend") appended when it is missing.
std::string ProposedExportName(const std::string& editText, const std::string& caption, bool obrix);

}  // namespace ks::exporting
