// The download dialog's jobs and their two chains, without widgets: selecting
// a measurement (device information, trend-index counts, overview, event
// list) and downloading it (trend, power wave or events, setup, for a monitor
// store the limits and both reports, the screens), then the hand-over to the
// main window. Each job runs on a worker through a JobRunner with a snapshot
// of its arguments taken on the GUI thread; its completion handler runs on
// the GUI thread. The dialog drives it; tests and the benchmark drive it
// headless.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/download/decoder_common.h"
#include "app/download/download_target.h"
#include "app/download/transfer_plan.h"

namespace ks::download {

enum DownloadJob : int32_t {
  JobEventList = 1,
  JobEvent = 2,
  JobOverview = 3,
  JobTrend = 4,
  JobPowerWave = 5,
  JobDirectSetup = 6,
  Job50160Report = 7,
  Job32145Report = 8,
  JobBackupStore = 9,
  JobRestoreStore = 10,
  JobDirectLimits = 11,
};

// The progress label of a job (its Cadena caption).
std::string JobCaption(DownloadJob job);

// A library warning (a store index that is damaged, a store that ends
// early) as a warning box: its text, the caption "Kestrum - Warning -
// Download" in the user's language (the library function that warned,
// operation, is no word for a user).
void ShowLibraryWarning(const std::string& text, const std::string& operation);
// Whether a store list failed (its message shown, as CheckDllResult does):
// false for 0, and for the warning that the store index is damaged, which is
// shown first; the list then holds what the folder has.
bool StoreListFailed(int32_t result, const std::string& operation = "QueryStoreList");

// What a job's worker gets: every argument copied on the GUI thread before
// it starts, and the buffer it fills.
struct JobArgs {
  DownloadJob job = JobOverview;
  int32_t storeId = 0;
  std::string folder, file;
  uint64_t start = 0;
  uint32_t count = 0;
  uint8_t detailed = 0;
  int64_t powerWaveStart = 0, powerWaveEnd = 0;
  std::vector<uint8_t> buffer;  // setup (6000 bytes) or limits (532 bytes)
};

// The snapshot of a job from the session (GUI thread).
JobArgs SnapshotJobArgs(DownloadJob job, DownloadSession& session);
// The worker's body: the job's export through its forwarder; its result code.
int32_t RunDownloadJob(JobArgs& args);

// Runs a job's body off the GUI thread and its completion on the GUI thread.
// done is attached before the body starts.
class JobRunner {
 public:
  virtual ~JobRunner() = default;
  virtual void Start(DownloadJob job, std::function<int32_t()> body, std::function<void(int32_t result)> done) = 0;
  // A job has been started and its completion has not run yet.
  virtual bool Running() const = 0;
  // Asks the running job to stop (it ends when its export returns).
  virtual void Terminate() = 0;
};

// The progress of the running job: the bar and the status text.
struct Progress {
  uint32_t position = 0, maximum = 0;
  std::string text;
};
// caption + "1,024 KB / 4,096 KB" (thousands grouped by separator); the bar at
// received / 2 of (received + to do) / 2.
Progress ProgressOf(const std::string& caption, uint32_t received, uint32_t toDo, char separator = ',');
// The progress of a transfer over the line at lineRate bits per second: the
// bytes received as they arrive ("1,024 KB / 4,096 KB" and the time left at
// the line's rate, or "1,024 KB" while the bytes to come are not known); a
// line silent for kSilentLineMs or longer says how long instead of the time
// left, which stands still meanwhile.
Progress LineProgressOf(const std::string& caption, uint32_t received, uint32_t toDo, uint32_t lineRate,
                        uint64_t silenceMs, char separator = ',');
// The progress of a whole download over the line as its plan sees it: the
// bytes come and to come of the download, not of the running query, and its
// time left ("at least" while a part of unknown size is still to come), or on
// a silent line how long it has been silent.
Progress PlannedProgressOf(const std::string& caption, const TransferLook& look, uint64_t silenceMs,
                           char separator = ',');
// "25 s", "2 min 5 s": a time left, in whole seconds rounded up.
std::string TimeLeftText(uint64_t seconds);
// Milliseconds of silence on the line after which the progress says how long
// the instrument has not answered.
inline constexpr uint64_t kSilentLineMs = 4000;
// " - no answer from the instrument for 23 s" after that silence; empty before.
std::string SilenceText(uint64_t silenceMs);
// A whole number with its thousands grouped.
std::string GroupThousands(uint64_t value, char separator = ',');

// The file name proposed for a task's backup: its list text without path
// separators and control characters, + ".dat".
std::string ProposedBackupName(const std::string& listText);
// A name in folder that no file has yet, for a backup written before it
// replaces target (".<target name>.part-<n>").
std::string TemporaryBackupName(const std::string& folder, const std::string& targetName);

// The read-only fields of the measurement page.
enum class InfoEdit {
  EditInstrument,
  EditConfiguration,
  EditAppMode,
  EditInterval,
  EditNoEvents,
  EditNoScreens,
  EditDuration,
  EditStartTime,
  EditEndTime
};

// What the chains need of the dialog beyond the decoders' share.
class ChainUi : public DownloadUi {
 public:
  virtual void SetProgress(uint32_t position, uint32_t maximum) = 0;
  virtual void SetTimerEnabled(bool on) = 0;
  virtual void SetEdit(InfoEdit edit, const std::string& text) = 0;
  // Hour-glass off, page control and measurement list enabled.
  virtual void EnableSelection() = 0;
  virtual void SetSelectionEnabled(bool enabled, bool monitor) = 0;
  // No data: both download buttons, the pickers and the three boxes disabled.
  virtual void DisableDownloadControls() = 0;
  virtual void SetDownloadEnabled(bool on) = 0;
  // The overview was read: the window pickers filled, first and last chosen.
  virtual void FillWindowLists() = 0;
  // The event list was read: the window's ends chosen and the estimate run.
  virtual void SelectWholeWindow() = 0;
  // The dialog is asked to close (its close handler cancels what runs).
  virtual void RequestClose() = 0;
  // Hidden while the main window imports; shown again after.
  virtual void SetDialogHidden(bool hidden) = 0;
  // "c" (short date, long time) of a date-time.
  virtual std::string DateTimeText(DateTime t) = 0;
  // A screen file was fetched for the preview (empty: clear the image).
  virtual void ShowScreenImage(const std::string& path) = 0;
  // The overview was read and the event list started: the scratch bar at 0,
  // its maximum the available virtual memory (its low 32 bits).
  virtual void ResetScratchBar() = 0;
  // A call of the library that may wait on the line (device information,
  // pixel information, screens, store lists, a card folder). The dialog runs
  // it off the GUI thread and keeps its window answering; by default it runs
  // in place. The call gets copies of what it needs and touches no widget.
  virtual int32_t RunCall(const std::function<int32_t()>& call) { return call(); }
  // The store ends early (text says how much of it is whole, caption names
  // the query): true to keep what is whole and go on with the download, false
  // to stop it.
  virtual bool KeepWhatIsWhole(const std::string& text, const std::string& caption) = 0;
};

// What the user reads of a store that ends early: the memo line of what ended
// early with the whole and the promised count, or (question) the question
// whether to keep what is whole of it; empty for an unknown kind or a kind
// without a question.
// A trend that goes back or has a damaged index entry also names its step:
// %3 the trend file, %4 the time of its first record, %5 the time of the
// latest record before it, as the user reads them.
struct TrendStepTexts {
  std::string file, at, after;
  std::string erased;  // beside a step: the first file of an erased index entry
};
std::string StoreEndsEarlyText(uint32_t kind, uint32_t whole, uint32_t promised, char separator = ',',
                               bool question = false, const TrendStepTexts& step = {});

// What the main window does at the end of a download.
class DownloadHandOver {
 public:
  virtual ~DownloadHandOver() = default;
  // A new view window for the download; nullptr when none could be made.
  virtual DownloadTarget* NewDownloadView() = 0;
  // Imports the download into the view and loads it. Throws on failure, and
  // DecodeStopped when the user stopped it (nothing to tell).
  virtual void ImportInto(DownloadTarget& view, DecoderContext& context) = 0;
  // Closes the view without asking to save it.
  virtual void CloseDownloadView(DownloadTarget& view) = 0;
};

class DownloadChain {
 public:
  DownloadChain(DownloadSession& session, ChainUi& ui, DecoderState& state, JobRunner& runner);

  void SetHandOver(DownloadHandOver* handOver) { handOver_ = handOver; }
  DecoderContext& context() { return context_; }

  // Makes every result-file name of the selected measurement anew.
  void MakeResultFileNames();
  // The selection chain, after a measurement was clicked.
  void QueryDeviceAndPixelInfo();
  void ShowNoData();
  // The Download button on the measurement page.
  void Download();
  // The Download button on the screens page: each checked screen, then the hand-over.
  void DownloadCheckedScreens();
  // Fetches one screen into the work folder and shows it; its result code.
  // Shows a screen in the preview, fetched first unless this screen list's
  // fetch brought it already; the download of the checked screens takes the
  // same way, so each screen is asked once.
  int32_t PreviewScreen(int32_t screenId);
  void DownloadAllScreens();
  void DownloadAllScreensFromCard();
  void FinishDownload();
  // The task store's backup of the selected task, and its restore, from
  // the session's BackupFolder and BackupFileName.
  void BackupTask();
  void RestoreTask();
  // The timer's handler (500 ms while a job runs).
  void UpdateProgress();
  // The close handler's share: cancels the library and a running job; what
  // the chain was doing stops without a word, and no view opens.
  void Cancel();
  // The dialog opens anew: nothing is cancelled.
  void Resume() { cancelled_ = false; }
  bool Cancelled() const { return cancelled_; }
  bool JobRunning() const { return runner_.Running(); }
  // The line's rate (bits per second; 0 for a card): the time left of a
  // transfer follows from it.
  void SetLineRate(uint32_t bitsPerSecond) { lineRate_ = bitsPerSecond; }

  // Every job started, in order (for the tests and the log).
  const std::vector<DownloadJob>& JobsStarted() const { return started_; }
  void ClearJobLog() { started_.clear(); }
  // The group separator of the progress text.
  void SetGroupSeparator(char separator) { separator_ = separator; }

  // True when the chain stops: cancelled (silently) or failed (its message shown).
  // A store that ends early stops nothing by itself: the overview and the
  // event list say so, the trend, the events and the power wave ask whether
  // to keep what is whole.
  bool JobFinished(int32_t result, const std::string& operation, int32_t accepted = 0);

 private:
  void StartJob(DownloadJob job);
  void Completed(DownloadJob job, int32_t result, JobArgs& args);
  void OverviewDone(int32_t result);
  void EventListDone(int32_t result);
  void TrendDone(int32_t result);
  void SetupDone(int32_t result);
  void BackupDone(int32_t result);
  void RestoreDone(int32_t result);
  void ScreensThenFinish();
  // The trend file and times of a trend's step, for a kind that has one.
  TrendStepTexts TrendStep(uint32_t kind);
  // The store ended early: asks whether to keep what is whole (ask) or tells
  // it (once for the selection: the overview says again what the pixel
  // information said); true when the chain stops.
  bool StoreEndedEarly(const std::string& operation, bool ask);
  bool Monitor();
  void StopChain();
  // The events the download fetches after the trend (0: none, or not asked for).
  int32_t EventsToDownload(const InfoMedida& e) const;
  // Over the cable, before the download starts: every query and screen it
  // will run, planned by the library (no plan when a query cannot be planned).
  void PlanDownload();
  void PlanScreens(const std::vector<int32_t>& ids);
  // A part of the plan begins (the library's counters still tell the call
  // before it), or the running one ended: what its call brought.
  void PartBegins(uint32_t key);
  void PartEnded();
  // One screen into the work folder, its call's caption shown; its result code.
  int32_t FetchScreen(const std::string& caption, int32_t id);
  // A library call through the dialog's RunCall, its caption shown with the
  // progress while it runs.
  int32_t Call(const std::string& caption, const std::function<int32_t()>& call);
  // The screens of the session into the work folder (those not come yet);
  // false when cancelled.
  bool FetchScreens();
  // The screen came whole since its list was read (session FetchedScreens).
  bool Fetched(int32_t id) const;

  DownloadSession& session_;
  ChainUi& ui_;
  DecoderContext context_;
  JobRunner& runner_;
  DownloadHandOver* handOver_ = nullptr;
  // The file the running backup writes, kept apart from the session's folder
  // and file name (the dialog's close empties them before the job ends).
  std::string backupWritten_;
  DownloadJob running_ = JobOverview;
  std::string caption_;  // of what runs now, for the progress
  std::vector<DownloadJob> started_;
  char separator_ = ',';
  bool cancelled_ = false;
  uint32_t lineRate_ = 0;
  // What the selection's queries told of a store that ends early.
  std::vector<uint32_t> toldShortfall_;
  // The progress last seen, and when it last moved (a silent line).
  uint32_t lastReceived_ = 0;
  uint32_t lastMovedMs_ = 0;
  TransferPlan plan_;  // of the download that runs over the cable
};

// A runner that runs the body and then its completion at once, on the
// calling thread (the headless chain, the benchmark).
class InlineJobRunner : public JobRunner {
 public:
  void Start(DownloadJob job, std::function<int32_t()> body, std::function<void(int32_t)> done) override;
  bool Running() const override { return running_; }
  void Terminate() override {}

 private:
  bool running_ = false;
};

}  // namespace ks::download
