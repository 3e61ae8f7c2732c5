// The shell's small forms: the spreadsheet filter, the loading notice, the
// splash screen and the vertical-scale dialog of a chart.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>

#include "app/charts/graficos_panel.h"
#include "app/charts/kit/tracked.h"
#include "app/model/texts/parameter_names.h"
#include "app/model/work_progress.h"

namespace ks::shell {

// Translates a form's captions, hints and texts with gettext, widget by widget.
void TranslateForm(QWidget* form);

// What the filter dialog needs of the view whose spreadsheet it filters.
class SpreadsheetFilterView {
 public:
  virtual ~SpreadsheetFilterView() = default;
  // Type code -> that parameter's rows are listed.
  virtual std::map<uint8_t, bool>& SheetFilter() = 0;
  // The demand load current typed on the view; empty when none was entered.
  virtual QString LoadCurrentText() const = 0;
  // The image of the spreadsheet's Filter button: 0 all listed, 1 filtered.
  virtual void SetFilterImageIndex(int index) = 0;
};

// "Spreadsheet Filter": which parameters the spreadsheet lists.
class TFrmSpreadFilter : public QDialog {
  Q_OBJECT
 public:
  // names: the main window's parameter names (TVP::ParameterNames).
  TFrmSpreadFilter(QWidget* owner, const texts::ParameterNameMap* names);

  // The view the dialog works on; set by the spreadsheet before it opens it.
  SpreadsheetFilterView* View = nullptr;

  QGroupBox* GBParameters;
  QListWidget* CLBParams;
  QLabel *LblAll, *LblNone;
  QPushButton *BtnFilter, *BtnCancel;
  QLabel* LabelNoFunction;

  void FormShow();
  void LblAllClick();
  void LblNoneClick();
  void BtnFilterClick();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  const texts::ParameterNameMap* names_;
};

class TSplashScreen;

// The notice shown while a view loads and draws, a panel over the main
// window's views: its step, a bar of the step's part done and, while the step
// can stop, Cancel (Escape too). While shown it takes the user's input alone
// (the rest of the program waits). A message or a question goes before it: a
// modal window that shows meanwhile makes it step aside until the next step
// after that window; while any other modal window is up, however it came, the
// notice takes no input and does not show. Not translated: the texts written
// into it are translated ones.
class TFrmLoading : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmLoading(QWidget* owner);
  void SetStatus(const QString& text);
  // A new step: the bar counts total units (0: unknown, a busy bar). A notice
  // that stepped aside for a message shows again once the message is gone.
  void SetStep(const QString& text, uint64_t total, bool stoppable);
  void SetDone(uint64_t done);
  bool StopRequested() const { return stopRequested_ || endRequested_; }
  // The program ends: the load stops at its next step, whether its step
  // offers Cancel or not.
  // A new load does not undo it.
  void StopForTheEnd() { endRequested_ = true; }
  // The key (the program's Exit) that is not held while the notice shows:
  // it runs end instead.
  void LetTheEndThrough(const QKeySequence& key, std::function<void()> end) {
    endKey_ = key;
    end_ = std::move(end);
  }
  // A new load begins: nothing asked it to stop yet. A Cancel pressed at any
  // moment of the load holds until the next one begins, also where the
  // notice hides and shows again meanwhile.
  void BeginLoad();
  // A load begins: the notice shows, or waits behind the start's splash
  // screen while that shows the steps.
  void Present();
  // Shown, or waiting behind a window in front of it: a load is on.
  bool Working() const { return isVisible() || steppedAside_; }
  // The load is over: hidden, and it shows again only when shown.
  void Dismiss();
  // The start's splash screen, in front while the start's file opens: the
  // notice waits behind it and the splash shows the steps; the splash ends
  // its display when the load is over. nullptr once it is gone: a load still
  // on shows the notice.
  void SetSplashInFront(TSplashScreen* splash);

  QLabel* LblStatus;
  QLabel* Image1;
  QProgressBar* Bar;
  QPushButton* BotonCancel;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Escape and Return never close it: they are the user's, not a dialog's.
  void reject() override {}

 private:
  void setFrameLine();
  // Cancel, when the step can stop.
  void RequestStop();
  uint64_t total_ = 0;
  bool stopRequested_ = false;
  bool endRequested_ = false;
  QKeySequence endKey_;
  std::function<void()> end_;
  // Hidden while front (a message, the start's splash) takes the input.
  void StepAside(QWidget* front);
  // Shown again once what it stepped aside for is gone, unless another
  // modal window is in front then.
  void ReturnIfAsideGone();
  // The modal window in front of the program other than the notice (a
  // message, a question, the splash); nullptr when there is none.
  QWidget* ModalInFront() const;

  // The modal window it stepped aside for.
  QPointer<QWidget> aside_;
  bool steppedAside_ = false;
  QPointer<TSplashScreen> splash_;
};

// The notice as the progress of long work on the GUI thread: it repaints the
// notice and lets the program paint (no socket or hand-over work meanwhile)
// at most every kRepaintMs, so the steps between two reports keep short.
class LoadingNoticeProgress : public WorkProgress {
 public:
  static constexpr int kRepaintMs = 100;
  explicit LoadingNoticeProgress(TFrmLoading& notice) : notice_(notice) {}
  void Begin(const std::string& step, uint64_t total, bool stoppable) override;
  void Advance(uint64_t done) override;
  bool StopRequested() const override { return notice_.StopRequested(); }

 private:
  void Paint();
  TFrmLoading& notice_;
  QElapsedTimer sincePaint_;
};

// The picture with the version line, at start and as the About box.
class TSplashScreen : public QDialog {
  Q_OBJECT
 public:
  // libraryVersion: the instrument library's version text; wifiCardSeen: the
  // WiFi SD card's network was found at start.
  TSplashScreen(QWidget* owner, const QString& libraryVersion, bool wifiCardSeen);

  static QString VersionLine(const QString& libraryVersion, bool wifiCardSeen);

  QLabel* Image;
  QLineEdit* MemoVersion;
  QTimer* Timer;
  // The step of the start's work and its bar, over the foot of the picture;
  // hidden while nothing works behind the splash.
  QLabel* LblStep;
  QProgressBar* StepBar;

  void TimerTimer();
  void ImageClick() { TimerTimer(); }
  // A step of the work behind the splash: its text and its part done in
  // thousandths (-1: not counted, a busy bar).
  void ShowStep(const QString& text, int permille);
  // The work behind it is over: the step line goes, and so does a display
  // that was waiting for its tick (a click or the tick end it as before).
  void EndSteps();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  bool ticked_ = false;  // the timer's tick came
  bool shown_ = false;   // shown at least once
};

// "Vertical Scale": automatic or manual limits of one vertical axis of a
// chart of a panel, or of the same axis of its group of four charts.
class TDialogoGraficos : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogoGraficos(QWidget* owner);

  QWidget* PanelVertScale;
  QGroupBox* GBVertScale;
  QCheckBox* CBApplyToAll;
  QRadioButton *RBAutomatic, *RBManual;
  QLineEdit *EscalaSup, *EscalaInf;
  QLabel *LabelTo, *LabelFrom;
  QPushButton *BotonOK, *BotonCancel;
  QLabel *LabelMaxMustBe, *LabelMaxInvFormat, *LabelMinInvFormat;

  // What is edited, set by whoever opens the dialog: the left or the right
  // vertical axis of DialogAxisChart, the position of DialogChart in
  // DialogPanel. The charts are tracked: a chart destroyed by a refill reads
  // null and is never touched.
  charts::TrackedPtr<charts::TChart> DialogAxisChart;
  bool DialogAxisRight = false;
  int32_t DialogChartIndex = 0;
  charts::TrackedPtr<charts::TChart> DialogChart;
  charts::GraficosPanel* DialogPanel = nullptr;

  // The main window's "Max/Min values" view: whether it is on, and its
  // switch, which removes or rebuilds the markers. Filled by the markers.
  std::function<bool()> MaxMinShown;
  std::function<void(bool on)> SwitchMaxMin;

  // The axis edited, nullptr when its chart is gone.
  charts::TChartAxis* DialogAxis() const;

  void FormShow();
  void RBAutomaticClick();
  void RBManualClick();
  void EscalaInfExit();
  void EscalaSupExit();
  void BotonOKClick();
  void BotonCancelClick() { reject(); }

  // "0.###" in the user's locale.
  static QString FormatLimit(double value);

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Checks both edits after one was left (minimum: EscalaInf); resets the
  // edit left and tells why when they do not hold two numbers, minimum first.
  bool ValidateLimits(bool minimumEdit);
  void ApplyTo(int position, double maximum, double minimum);
  bool validating_ = false;
};

}  // namespace ks::shell
