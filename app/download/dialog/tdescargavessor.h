// The download dialog TDescargaVessor: three pages (Measurements, Screens,
// Tasks), the store lists, the preview chart and the window pickers, the
// option boxes and memory bars, the status bar with its progress bar and the
// progress timer. Its logic lives in the Qt-free chain (download_chain.h),
// window (download_window.h) and estimate (memory_estimate.h); the form only
// calls them and implements their ChainUi.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/charts/kit/chart.h"
#include "app/download/download_chain.h"
#include "app/download/download_window.h"
#include "app/download/memory_estimate.h"

namespace ks::charts {
class ChartWidget;
}

namespace ks::download {

// A date-time as the dialog's start and end fields show it (FormatDateTime
// "c"): the locale's short date, then its long time with seconds (without a
// time-zone part), the time left out at 0:00:00.
std::string ShortDateLongTimeText(DateTime t, const QLocale& locale);

class TDescargaVessor : public QDialog, public ChainUi {
  Q_OBJECT

 public:
  // runner: the worker of the jobs (the main window's Thread); nullptr runs them inline.
  TDescargaVessor(QWidget* owner, JobRunner* runner = nullptr);
  ~TDescargaVessor() override;

  // ---- what the main window uses
  bool CardMode = false;
  bool WifiMode = false;
  std::string ComPortName;
  // Set by the main window for its remote-control command; RemoteControl then runs instead of the lists.
  bool RemoteControlRequested = false;
  std::function<void()> RemoteControl;
  // The text of the main window's selected port entry (keep-probed-rate when it begins with "COM").
  std::string SelectedPortText;
  // The main window's instrument-model and firmware texts after a connection.
  std::function<void(const std::string& model, const std::string& firmware)> OnIdentified;
  // The address that the firmware message names (the setting FirmwarePage; none when empty).
  std::string FirmwarePage;
  // The Tasks page's file questions: the chosen path, empty when cancelled.
  // The save question gets the start folder and the proposed name and asks
  // before overwriting; the open question gets the start folder. Tests
  // script them; by default they are QFileDialogs for "*.dat".
  std::function<std::string(const std::string& folder, const std::string& proposed)> AskBackupFile;
  std::function<std::string(const std::string& folder)> AskRestoreFile;
  // Asked instead of the Yes/No box when a store ends early (tests); true keeps what is whole.
  std::function<bool(const std::string& text)> AskKeepWhatIsWhole;
  // How the dialog is shown modally (tests show it without blocking).
  std::function<void(TDescargaVessor&)> ShowModal;
  // Where the decoders' step texts go while a download is imported (the
  // main window's loading notice); none: nowhere.
  std::function<void(const std::string& text)> LoadingText;

  // Always 0. Neither starts while a call of the dialog is still on its way
  // back (a cancelled one returning): the chain it belongs to would go on as
  // this one's.
  int32_t ConnectInstrument();
  void OpenCardFolder(const std::string& pathOrUrl, bool wifi);
  // The program ends: the chain is cancelled, the waiting notice goes.
  void CancelWork();
  void SetHandOver(DownloadHandOver* handOver) { chain_.SetHandOver(handOver); }
  // Fills list with the ports to offer (main window's ComPortSelector).
  static void ListComPorts(QComboBox& selector, const std::string& instrumentHardwareId);
  // Closes the dialog (Cancel, Button6, Button8); cancels what runs.
  void BotonCancelClick();

  DownloadSession& session() { return session_; }
  DownloadChain& chain() { return chain_; }
  charts::TChart& previewChart() { return chartPreview_; }

  // ---- the form's controls, by their names
  QTabWidget* Pestanyas;
  QWidget *TabMeasurements, *TabScreens, *Tasks;
  QListWidget *ListaMedidas, *ListaParametros, *CheckListPantallas, *ListaTasks;
  QLineEdit *EditInstrument, *EditConfiguration, *EditAppMode, *EditInterval, *EditNoEvents, *EditNoScreens,
      *EditDuration, *EditStartTime, *EditEndTime;
  charts::ChartWidget* ChartPreview;
  QComboBox *SelFechaIni2, *SelHoraIni2, *SelFechaFin2, *SelHoraFin2;
  QCheckBox *CBEvents, *CBDetailedEvents, *CBAllScreens;
  QRadioButton *RB_L1, *RB_L2, *RB_L3, *RB_N, *RB_Max, *RB_Avg, *RB_Min;
  QLabel *CadenaChannels, *CadenaSeries, *imgRangeError, *LabelSelectInterval, *MensajeBrenn_II;
  QProgressBar *BarraMemoria, *virtualMemoryBar;
  QLabel *BarMemMax, *BarMemDash, *BarMemZero, *virtMemBarMax, *virtBarMemDash, *virtBarMemZero, *LabelMemoryWIN;
  QPushButton *BotonDownload, *BotonCancel, *DownloadScreen, *Button6, *BotonBackup, *BotonRestore, *Button8;
  QPushButton* CheckAll;
  QLabel *ImageScreen, *LabelZeroScreens;
  QStatusBar* StatusBar;
  QProgressBar* ProgressBar;
  QTimer* TimerDownload;
  // Shown while the line is worked before the dialog opens (the scan, the
  // connection, the store lists, a WiFi card), with its Cancel.
  QProgressDialog* Waiting = nullptr;

  // ---- handlers (public for the tests, which click by code)
  void FormShow();
  void PestanyasChange(int page);
  void ListaMedidasClick();
  void ListaParametrosClick();
  void DrawPreview();
  void CambioColorBand();
  void SelFechaIni2Change();
  void SelFechaFin2Change();
  void SelHoraIni2Change();
  void SelHoraFin2Change();
  void UpdateWindowStart();
  void UpdateWindowEnd();
  void ShowWindowWarning(WindowWarning warning);
  void UpdateMemoryEstimate();
  void DrawMemoryDisplay();
  // A line selected or ticked: the ticks taken, the selected screen shown.
  void CheckListPantallasClick();
  // The ticks into the session, DownloadScreen and CheckAll's caption.
  void ScreenChecksChanged();
  void CheckAllClick();
  void CBEventsClick();
  void CBDetailedEventsClick();
  void CBAllScreensClick();
  void BotonDownloadClick();
  void BotonBackupClick();
  void BotonRestoreClick();
  // BackupFolder (with its final "/") and BackupFileName of a chosen path.
  void SplitBackupPath(const std::string& path);
  // Sets a check box and runs its click handler, as the old form's setter did.
  void SetCheckedAndClick(QCheckBox* box, bool checked);
  int32_t ReopenStoreList(StoreKind kind);
  int32_t ReadScreenList();
  int32_t ReadTaskList();
  int32_t ReadDataList();
  // Bytes that the open views' records take (the scratch budget's share used); set by the main window.
  std::function<uint64_t()> UsedByViews;

  // ---- ChainUi
  void SetStatusText(const std::string& text) override;
  void SetLoadingText(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void ClearList(ListControl list) override;
  void AddListLine(ListControl list, const std::string& text, int32_t item) override;
  void SetConfigurationText(const std::string& text) override;
  void SetAppModeText(const std::string& text) override;
  void ShowMonitorPreviewNotice() override;
  void SelectFirstParameter() override;
  bool Checked(CheckBox box) const override;
  void SetCheckBox(CheckBox box, bool checked, bool enabled) override;
  void SetProgress(uint32_t position, uint32_t maximum) override;
  void SetTimerEnabled(bool on) override;
  void SetEdit(InfoEdit edit, const std::string& text) override;
  void EnableSelection() override;
  void SetSelectionEnabled(bool enabled, bool monitor) override;
  void DisableDownloadControls() override;
  void SetDownloadEnabled(bool on) override;
  void FillWindowLists() override;
  void SelectWholeWindow() override;
  void RequestClose() override;
  void SetDialogHidden(bool hidden) override;
  std::string DateTimeText(DateTime t) override;
  void ShowScreenImage(const std::string& path) override;
  void ResetScratchBar() override;
  bool KeepWhatIsWhole(const std::string& text, const std::string& caption) override;
  // Off the GUI thread while the window answers; only Cancel can be used meanwhile.
  int32_t RunCall(const std::function<int32_t()>& call) override;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  void FormCloseQuery();
  bool Monitor() const;
  QListWidget* ListOf(ListControl list) const;
  QCheckBox* BoxOf(CheckBox box) const;
  void FillStartTimes(bool selectFirst);
  void FillEndTimes(bool selectLast);
  std::vector<TimeEntry> TimesFor(QComboBox* dateList) const;
  // The times of the date and time lists (see WindowTimes).
  std::vector<DateTime> WindowRecordTimes() const;
  DateTime ListDateTime(QComboBox* dateList, QComboBox* timeList) const;
  int32_t ReadCardList(StoreKind kind);
  int32_t ReadStoreLists();
  bool InitCommunicationScan();
  void ShowModally();
  void ShowWaiting(const std::string& text);
  void HideWaiting();
  // A job that a closed opening cancelled ends first.
  void WaitForEndOfJob();
  // The last measurement selected and clicked, once the dialog shows.
  void SelectLastMeasurementWhenShown();
  void SetRadioButtonsEnabled(bool on);

  DownloadSession session_;
  DecoderState state_;
  InlineJobRunner inlineRunner_;
  DownloadChain chain_;
  charts::TChart chartPreview_;
  std::vector<int64_t> days_;
  std::vector<TimeEntry> startTimes_, endTimes_;
  bool radioHandlersOn_ = true;
  bool scratchError_ = false;
  bool closing_ = false;
  bool cardUnreachable_ = false;  // the last card folder's address answered nothing
};

}  // namespace ks::download
