// The report dialog "Report Writer Assistant": what the printed report holds
// (first tab) and the EN 50160 / GOST 32145 report (second tab), the logo
// settings, and the page printers of the Summary page and the event list.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/reports/dialog/page_frame.h"
#include "app/reports/dialog/report_job.h"
#include "app/reports/dialog/report_rules.h"
#include "app/reports/dialog/report_sections.h"
#include "app/reports/dialog/report_view.h"
#include "app/reports/dialog/standards_job.h"

namespace ks::reports {

// Where the printed report goes: the printer the user confirms in the print
// dialog (a PDF printer in tests); null when the dialog is cancelled or the
// printer is already printing a job.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual QPrinter* ChoosePrinter() = 0;
};

// What the printed report drives of its view: the run's host and the view of
// the sections (the measurement view's report host implements both).
class PrintedReportHost : public ReportHost, public SectionView {};

// Runs a job body on a worker thread and calls done(result) on the GUI thread
// after it; the program's is the shell's worker Thread.
using ReportJobStarter = std::function<void(std::function<int32_t()> body, std::function<void(int32_t)> done)>;

class TDlgReport : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgReport(QWidget* owner = nullptr);
  ~TDlgReport() override;

  // The view of the main window in front (null when none); read at each showing.
  void SetActiveViewSource(std::function<ReportView*()> source) { viewSource_ = std::move(source); }
  void SetJobStarter(ReportJobStarter starter) { starter_ = std::move(starter); }
  // The save dialog's question: the chosen file or nothing (a QFileDialog by default).
  void SetSaveFileChooser(
      std::function<std::optional<std::string>(const std::string& name, const std::string& folder)> c) {
    saveChooser_ = std::move(c);
  }
  void SetReportWriter(StandardsReportJob::Writer writer) { writer_ = std::move(writer); }
  // Opens a written report (QDesktopServices by default; called on the GUI thread).
  void SetDocumentOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }
  // An opener that tells when no viewer took the report: it calls failed
  // (on the GUI thread, at once or later) and returns false when it could not
  // even start. Used when no opener above is set.
  using WatchedOpener = std::function<bool(const std::string& path, std::function<void()> failed)>;
  void SetWatchedDocumentOpener(WatchedOpener opener) { watchedOpener_ = std::move(opener); }
  // A Yes/No question (a QMessageBox by default): true for Yes.
  void SetQuestion(std::function<bool(const std::string&)> ask) { question_ = std::move(ask); }
  // No viewer showed the written report at path, which lies in the work
  // folder that goes at exit: says so and offers to save it elsewhere.
  void ReportNotOpened(const std::string& path);
  // The printed report of the first tab; without one, OK there closes the dialog.
  void SetPrintReport(std::function<void(TDlgReport&, ReportView&)> print) { printReport_ = std::move(print); }
  // Messages (a QMessageBox by default).
  void SetMessageSink(std::function<void(const std::string&)> sink) { messages_ = std::move(sink); }
  void SetLanguage(std::string code) { language_ = std::move(code); }
  void SetWorkFolder(std::string folder) { workFolder_ = std::move(folder); }

  // Adapts the form to the active view (run by every showing).
  void FormShow();
  void BotonOKClick();
  void BotonCancelClick();
  void BotonBrowseClick();
  void CBLogoClick();
  void CBHarmonicsClick();
  void CBPowerHarmClick();
  void CBInitialDateChange();
  void CBFinalDateChange();
  void RB_EN50160_OnClick();
  void RB_Gost32145_OnClick();
  // The close query: cancels a running job, never vetoes.
  bool FormCloseQuery();

  // The page frame of a print job with the dialog's logo settings and texts.
  PageFrame MakeFrame(PrintJob& job, LogoLoader* loader);
  // The printed report of the first tab on the target's printer: the logo
  // check, the print dialog, the opening pages, the sections over the plan,
  // the end (whatever a filler throws: the job ends, the legend and the view
  // are restored, OK is enabled again and the error is shown). The dialog
  // stays open when the logo cannot be used.
  void PrintReport(ReportView& view, PrintedReportHost& host, PrintTarget& target);
  // The status label's text, painted at once (no input is taken meanwhile).
  void ShowStatus(const std::string& text);
  // What the first tab asks for, for the sections.
  SectionChoice ReportChoice() const;

  // The page printers (on a running job).
  void PrintSummaryPage(PageFrame& frame, ReportView& view);
  void PrintEventListPage(PageFrame& frame, ReportView& view);

  int ReportStandard = kStandardEN50160;
  std::string LogoPath;
  std::array<double, kGroupIntervalCount> ReportIntervals{};
  bool LogoPrinted = false;
  bool jobRunning() const { return job_ != nullptr; }

  QTabWidget* ReportTabs = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
  QGroupBox *GBSettings = nullptr, *GBParameters = nullptr, *GBInterval = nullptr, *GBOthers = nullptr;
  QGroupBox *GB_Standards = nullptr, *GroupBox1 = nullptr;
  QCheckBox *CBSummary = nullptr, *CBLogo = nullptr, *CBForceLimit = nullptr;
  QLabel *LabelFilename = nullptr, *LabelInitial = nullptr, *LabelFinal = nullptr, *GroupInterval = nullptr;
  QLineEdit* EditPathLogo = nullptr;
  QPushButton *BotonBrowse = nullptr, *BotonOK = nullptr, *BotonCancel = nullptr;
  QComboBox *CBInitialDate = nullptr, *CBInitialTime = nullptr, *CBFinalDate = nullptr, *CBFinalTime = nullptr;
  QComboBox *ComboVA = nullptr, *ComboHarm = nullptr, *ComboPowerHarm = nullptr;
  QCheckBox *CBVoltsAmps = nullptr, *CBHarmonics = nullptr, *CBFreqUnb = nullptr, *CBUnbalance = nullptr;
  QCheckBox *CBPower = nullptr, *CBFlicker = nullptr, *CBEnergy = nullptr, *CBEnergyLosses = nullptr;
  QCheckBox *CBMains = nullptr, *CBPowerHarm = nullptr, *CBDipsSwells = nullptr, *CBStatistics = nullptr;
  QCheckBox *CBEventProf = nullptr, *CBWaveforms = nullptr, *CBInrushCurrent = nullptr, *CBWEvents = nullptr;
  QCheckBox *CBRmsEvents = nullptr, *CBMotorAnalyzer = nullptr, *CBEventList = nullptr;
  QRadioButton *RB_EN50160 = nullptr, *RB_Gost32145 = nullptr, *RBOpenReport = nullptr, *RBSaveReport = nullptr;
  QLabel* lblStatus = nullptr;
  // Hidden texts, translated with the form.
  QLabel *CadenaNombreFichero = nullptr, *CadenaAggregInterval = nullptr;
  QPlainTextEdit* MemoMonitorStrings = nullptr;
  // A hidden text by its form name (the T_Print... progress texts too).
  std::string HiddenText(const char* name) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  // Asks where a report of the standard goes (".rtf" added when the name has
  // no suffix); nothing when the user cancels.
  std::optional<std::string> ChooseReportFile(const std::string& folderName, const std::string& stem);
  void BuildForm();
  void ReadSettings();
  void WriteSettings();
  void StartStandardsReport(ReportView& view);
  void ThreadReportTerminated(int32_t result);
  void Message(const std::string& text);
  static void SetBox(QCheckBox* box, bool on);
  void FillHours(QComboBox* list, const std::vector<int>& hours, bool selectLast);
  double DateOf(QComboBox* list) const;

  std::function<ReportView*()> viewSource_;
  ReportJobStarter starter_;
  std::function<std::optional<std::string>(const std::string&, const std::string&)> saveChooser_;
  StandardsReportJob::Writer writer_;
  std::function<void(const std::string&)> opener_;
  WatchedOpener watchedOpener_;
  std::function<bool(const std::string&)> question_;
  std::function<void(TDlgReport&, ReportView&)> printReport_;
  // Cleared by a printed report that keeps the dialog open.
  bool closeAfterPrint_ = true;
  std::function<void(const std::string&)> messages_;
  std::string language_;
  std::string workFolder_;
  std::optional<FirstLast> firstLast_;
  // The running job, shared with its worker; null when none runs or after a cancel.
  std::shared_ptr<StandardsReportJob> job_;
};

}  // namespace ks::reports
