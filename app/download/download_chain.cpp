/*
 * Carries out the dialog's library work as a chain: a job's arguments are copied out of the
 * session, the query runs on the job runner, and Completed picks the next job from the result. A
 * selected measurement goes through device information, pixel counts, overview and event list. A
 * download goes through trend, then power wave or events, then setup, for monitor measurements
 * also limits and two reports, then the screens, and ends by handing the session to a new view.
 * Result file names must be in the session before a job starts, because the snapshot copies them.
 * Short queries go through Call instead, and their callers look at cancelled_ before touching the
 * dialog again.
 */
#include "app/download/download_chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>

#include "app/download/call_values.h"
#include "app/download/download_texts.h"
#include "app/download/download_window.h"
#include "app/download/event_decoder.h"
#include "app/download/instrument_library.h"
#include "app/download/overview_decoder.h"
#include "app/download/setup_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/ui_seam.h"
#include "app/model/util_files.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "kestrum/result_code.h"

namespace ks::download {

namespace zt = ks::zelvotavik;
using texts::Label;
using texts::Tx;

// The result of a report query for a store without that report: not a failure.
constexpr int32_t kNoSuchReport = 9;

std::string JobCaption(DownloadJob job) {
  switch (job) {
    case JobEventList: return Dx(DialogLabel::CadenaReadMeasEventList);
    case JobEvent: return Dx(DialogLabel::CadenaReadMeasEvent);
    case JobOverview: return Dx(DialogLabel::CadenaQueryMeasOverview);
    case JobTrend: return Dx(DialogLabel::CadenaReadMeasTrend);
    case JobPowerWave: return Dx(DialogLabel::CadenaReadPowerWave);
    case JobDirectSetup: return Dx(DialogLabel::CadenaReadSetup);
    case Job50160Report: return Dx(DialogLabel::CadenaReadEN50160);
    case Job32145Report: return Dx(DialogLabel::CadenaReadGR32145);
    case JobBackupStore: return Dx(DialogLabel::CadenaBackupStore);
    case JobRestoreStore: return Dx(DialogLabel::CadenaRestoreStore);
    case JobDirectLimits: return Dx(DialogLabel::CadenaReadLimits);
  }
  return {};
}

// The second parameter, the operation's name, is accepted so that calls look like those of
// CheckDllResult, but it does not appear in the box.
void ShowLibraryWarning(const std::string& text, const std::string&) {
  ShowMessageBox(text, Dx(DialogLabel::CadenaDownloadWarning), kMbIconWarning);
}

// True tells the caller to stop. A damaged store index is a warning and yields false, so the
// caller still decodes the list file that the query wrote; other results are left to
// CheckDllResult.
bool StoreListFailed(int32_t result, const std::string& operation) {
  if (result == zelvo::ZLV_STORE_INDEX_DAMAGED) {
    ShowLibraryWarning(DownloadTexts().ResultCodeText(result), operation);
    return false;
  }
  return CheckDllResult(result, operation);
}

// Copies what a job needs, so that its body can run on the worker without reading the session
// while the dialog changes it. The store id is that of the selected measurement and the folder is
// the work folder, unless the job's case below replaces them.
JobArgs SnapshotJobArgs(DownloadJob job, DownloadSession& s) {
  JobArgs a;
  a.job = job;
  if (const InfoMedida* e = s.Selected()) a.storeId = e->StoreId;
  a.folder = WorkFolder();
  a.count = static_cast<uint32_t>(s.RecordCount);
  switch (job) {
    case JobEventList: a.file = s.EventListFile; break;
    case JobEvent:
      a.start = s.EventQueryStart;
      a.detailed = s.DetailedEvents;
      a.file = s.EventFile;
      break;
    case JobOverview: a.file = s.OverviewFile; break;
    case JobTrend:
      a.start = s.TrendQueryStart;
      a.file = s.TrendFile;
      break;
    case JobPowerWave:
      a.powerWaveStart = s.PowerWaveStart;
      a.powerWaveEnd = s.PowerWaveEnd;
      a.file = s.PowerWaveFile;
      break;
    case JobDirectSetup: a.buffer.assign(kSetupBufferBytes, 0); break;  // byte 12 (the validity mark) cleared
    case JobDirectLimits: a.buffer.assign(kLimitsBufferBytes, 0); break;
    case Job50160Report: a.file = s.Report50160File; break;
    case Job32145Report: a.file = s.Report32145File; break;
    case JobBackupStore:
      // A backup takes its id from the task list, not from the selected measurement. The index is
      // checked at both ends, so no selection (negative) or a list that has become shorter gives
      // id 0 instead of a read outside Tasks.
      a.storeId = s.SelectedTask >= 0 && static_cast<size_t>(s.SelectedTask) < s.Tasks.size()
                      ? s.Tasks[static_cast<size_t>(s.SelectedTask)].StoreId
                      : 0;
      // Backup and restore share the user's folder and file name in place of the work folder. The
      // restore keeps the measurement's id in storeId, but RunDownloadJob passes 0 for it.
      [[fallthrough]];
    case JobRestoreStore:
      a.folder = s.BackupFolder;
      a.file = s.BackupFileName;
      break;
  }
  return a;
}

// Works on the arguments alone. The setup and limits queries write into a.buffer, so that buffer
// must have its full size before the call and must outlive it; SnapshotJobArgs sizes it and
// StartJob keeps it alive.
int32_t RunDownloadJob(JobArgs& a) {
  switch (a.job) {
    case JobEventList: return zt::QueryMeasurementEventList(a.storeId, a.folder, a.file);
    case JobEvent: return zt::QueryMeasurementEvent(a.storeId, a.start, a.count, a.detailed, a.folder, a.file);
    case JobOverview: return zt::QueryMeasurementOverview(a.storeId, a.folder, a.file);
    case JobTrend: return zt::QueryMeasurementTrend(a.storeId, a.start, a.count, a.folder, a.file);
    case JobPowerWave: return zt::QueryPowerWave(a.storeId, a.powerWaveStart, a.powerWaveEnd, a.folder, a.file);
    case JobDirectSetup: return zt::QueryDirectSetup(a.storeId, a.buffer.data());
    case JobDirectLimits: return zt::QueryDirectLimits(a.storeId, a.buffer.data());
    case Job50160Report: return zt::Query50160Report(a.storeId, a.folder, a.file);
    case Job32145Report: return zt::Query32145Report(a.storeId, a.folder, a.file);
    case JobBackupStore: return zt::BackupStore(kStoreTasks, a.storeId, a.folder, a.file);
    case JobRestoreStore: return zt::RestoreStore(kStoreTasks, 0, a.folder, a.file);
  }
  // A job value without a case above ends as if the library were missing, and so not as a success.
  return zt::kLibraryMissingResult;
}

// Puts the separator between groups of three digits, counted from the right: 1234567 with ','
// becomes "1,234,567".
std::string GroupThousands(uint64_t value, char separator) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // The digits still to come, not those already written, decide the place: with seven digits the
    // separator goes before index 1 and index 4. The test for 0 keeps "123456" from starting with
    // one.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

// With 3145728 bytes received and 1048576 to do, the total is 4194304: the maximum becomes
// 2097152, the position 1572864, and the text ends in "3,072 kB / 4,096 kB" for a comma as
// separator.
Progress ProgressOf(const std::string& caption, uint32_t received, uint32_t toDo, char separator) {
  Progress p;
  const uint32_t total = received + toDo;  // 32-bit, as the library counts
  // Both bar values are halved together, which keeps their ratio and holds them in the range of a
  // signed 32-bit integer: the largest total, 4294967295, gives 2147483647.
  p.maximum = total >> 1;
  p.position = received >> 1;
  p.text =
      caption + GroupThousands(received >> 10, separator) + " kB / " + GroupThousands(total >> 10, separator) + " kB";
  return p;
}

// Two units at most: 59 gives "59 s", 125 gives "2 min 5 s", and 7384 gives "2 h 3 min", the odd 4
// seconds dropped.
std::string TimeLeftText(uint64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600) return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

namespace {

// ", about 2 min 5 s left" as one text, so a language puts its words where
// it puts them (", noch etwa 2 min 5 s").
std::string TimeLeftPhrase(DialogLabel label, uint64_t seconds) {
  std::string text = Dx(label);
  // A translation without the mark is used as it stands.
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, TimeLeftText(seconds));
  return text;
}

}  // namespace

// Empty below the threshold, so the progress functions can append it without a test. The time is
// cut to whole seconds.
std::string SilenceText(uint64_t silenceMs) {
  if (silenceMs < kSilentLineMs) return {};
  std::string text = Dx(DialogLabel::CadenaNoAnswerFor);
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, TimeLeftText(silenceMs / 1000));
  return text;
}

// Progress of the current query alone, for when no plan covers the transfer. A time left needs a
// known line rate and a line that is not silent; the silence text starts at the same limit, so the
// two do not appear together.
Progress LineProgressOf(const std::string& caption, uint32_t received, uint32_t toDo, uint32_t lineRate,
                        uint64_t silenceMs, char separator) {
  Progress p = ProgressOf(caption, received, toDo, separator);
  if (toDo == 0) {
    // The bytes to come are not known: the bytes come so far, and no bar
    // that would pass for a finished transfer.
    p.text = caption + GroupThousands(received >> 10, separator) + " kB";
    p.position = p.maximum = 0;
  } else if (lineRate > 0 && silenceMs < kSilentLineMs) {
    // Ten bits a byte on the line (start, eight data, stop).
    const uint64_t seconds = (uint64_t{toDo} * 10 + lineRate - 1) / lineRate;
    // The division above rounds up, so a remainder of any size still shows at least 1 s: 1000
    // bytes at 9600 are 10000 bits and give 2 s. It is done in 64 bits because ten times a 32-bit
    // byte count can exceed 32 bits.
    p.text += TimeLeftPhrase(DialogLabel::CadenaTimeLeftAbout, seconds);
  }
  p.text += SilenceText(silenceMs);
  return p;
}

// The counterpart of LineProgressOf for an active plan: bytes and seconds come from the plan's
// view of the whole download, not from the query that is running.
Progress PlannedProgressOf(const std::string& caption, const TransferLook& look, uint64_t silenceMs, char separator) {
  // Each count is capped at 2147483647, so that the sum ProgressOf forms in 32 bits, at most
  // 4294967294, cannot wrap round to a small total.
  const auto narrow = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX / 2)); };
  Progress p = ProgressOf(caption, narrow(look.came), narrow(look.toCome), separator);
  if (look.toCome == 0) {
    // Nothing known to come: the bytes come so far, and no finished bar.
    p.text = caption + GroupThousands(look.came >> 10, separator) + " kB";
    p.position = p.maximum = 0;
  } else if (silenceMs < kSilentLineMs) {
    // The plan marks its seconds as a lower bound through atLeast, and the wording follows that.
    p.text += TimeLeftPhrase(look.atLeast ? DialogLabel::CadenaTimeLeftAtLeast : DialogLabel::CadenaTimeLeftAbout,
                             look.secondsLeft);
  }
  p.text += SilenceText(silenceMs);
  return p;
}

// Runs the body on the calling thread and reports before returning. Since done may start the next
// job, later links of the chain run nested inside the first Start, and code after a StartJob call
// can find that its job has already ended.
void InlineJobRunner::Start(DownloadJob, std::function<int32_t()> body, std::function<void(int32_t)> done) {
  running_ = true;
  const int32_t result = body();
  // Cleared before done, so that the completion handler, and a Call made from it, see no job
  // running.
  running_ = false;
  done(result);
}

DownloadChain::DownloadChain(DownloadSession& session, ChainUi& ui, DecoderState& state, JobRunner& runner)
    : session_(session), ui_(ui), context_{session, ui, state}, runner_(runner) {}

bool DownloadChain::Monitor() {
  const InfoMedida* e = session_.Selected();
  return e && e->AppMode == kAppMonitor;
}

// Gives the session a fresh name for each of these results. The names for the device information
// and the store lists are made where those queries are started.
void DownloadChain::MakeResultFileNames() {
  DownloadSession& s = session_;
  s.OverviewFile = NewResultFileName("MeasOver", "dat");
  s.TrendFile = NewResultFileName("MeasTrend", "dat");
  s.EventFile = NewResultFileName("MeasEvent", "dat");
  s.EventListFile = NewResultFileName("MeasEventList", "dat");
  s.ScreenFile = NewResultFileName("Screen", "bmp");
  s.SetupFile = NewResultFileName("Setup", "dat");
  s.PowerWaveFile = NewResultFileName("PowerWave", "dat");
  s.Report50160File = NewResultFileName("fileReport50160", "dat");
  s.Report32145File = NewResultFileName("fileReport32145", "dat");
}

// Everything the completion relies on, running_ and the plan's part included, is set before the
// runner starts, because an inline runner calls Completed before Start returns. The silence clock
// starts here too, so an earlier job's quiet time is not carried over.
void DownloadChain::StartJob(DownloadJob job) {
  ui_.SetProgress(0, 100);
  caption_ = JobCaption(job);
  lastReceived_ = 0;
  lastMovedMs_ = TickCount();
  ui_.SetTimerEnabled(true);
  running_ = job;
  started_.push_back(job);
  PartBegins(TransferPlan::JobKey(job));
  // Both lambdas share one JobArgs: the body fills its buffer and the completion takes the buffer
  // from the same object, which lives until the last of the two lambdas is gone.
  auto args = std::make_shared<JobArgs>(SnapshotJobArgs(job, session_));
  runner_.Start(
      job, [args] { return RunDownloadJob(*args); },
      [this, job, args](int32_t result) { Completed(job, result, *args); });
}

// Common end of a job; true means that the chain must not go on. The report jobs pass their "no
// such report" code as accepted, so that a measurement without the report still reaches the next
// step.
bool DownloadChain::JobFinished(int32_t result, const std::string& operation, int32_t accepted) {
  ui_.SetTimerEnabled(false);
  // Looked at before the result, so that whatever code a cancelled job returns is not shown as an
  // error. The request is used up here and does not stop a later job.
  if (session_.CancelRequested) {
    session_.CancelRequested = false;
    return true;
  }
  // running_ still names the job that has just ended, and the choice between asking and telling
  // below depends on that.
  if (result == 0) return false;
  // What the download keeps is asked; the selection's overview and event list are only told.
  if (result == zelvo::ZLV_STORE_ENDS_EARLY)
    return StoreEndedEarly(operation, running_ == JobTrend || running_ == JobEvent || running_ == JobPowerWave);
  return CheckDllResult(result, operation, accepted);
}

// Builds the notice, or the question, for a store with fewer whole entries than promised. An empty
// result means there is no text for this kind, and StoreEndedEarly then falls back to something
// else.
std::string StoreEndsEarlyText(uint32_t kind, uint32_t whole, uint32_t promised, char separator, bool question,
                               const TrendStepTexts& step) {
  const DownloadTextTable& t = DownloadTexts();
  // In the memo the questions lie kStoreEndsEarlyQuestionLine lines after the notices of the same
  // kind. A kind at or above that offset would pick a question's line as a notice, so it gets no
  // text.
  if (kind == zelvo::kShortfallNone || kind >= kStoreEndsEarlyQuestionLine) return {};
  std::string text = t.Line(DialogMemo::MemoStoreEndsEarly, question ? kStoreEndsEarlyQuestionLine + kind : kind);
  const std::pair<const char*, std::string> fields[] = {{"%1", GroupThousands(whole, separator)},
                                                        {"%2", GroupThousands(promised, separator)},
                                                        {"%3", step.file},
                                                        {"%4", step.at},
                                                        {"%5", step.after}};
  // The marks are searched for by name, so a translation can order them as it likes or leave some
  // out.
  for (const auto& [mark, value] : fields)
    if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
  // A step beside an erased entry: both are said, before the counts of both.
  if (!step.erased.empty() && kind != zelvo::kShortfallTrendIndexEntryErased) {
    std::string erased = t.Line(DialogMemo::MemoStoreEndsEarly, kStoreEndsEarlyErasedBesideStepLine);
    if (size_t at = erased.find("%3"); at != std::string::npos) erased.replace(at, 2, step.erased);
    text = erased + " " + text;
  }
  return text;
}

// Fills in file name and times for the four trend kinds listed here. For other kinds, or when the
// query fails, the texts stay empty, and StoreEndedEarly takes an empty file as "no step to tell".
TrendStepTexts DownloadChain::TrendStep(uint32_t kind) {
  TrendStepTexts texts;
  if (kind != zelvo::kShortfallTrendTimeBack && kind != zelvo::kShortfallTrendIndexDamaged &&
      kind != zelvo::kShortfallTrendOutsideTheStore && kind != zelvo::kShortfallTrendIndexEntryErased)
    return texts;
  uint32_t file = 0;
  uint64_t at = 0, after = 0;
  if (zt::QueryTrendTimeStep(&file, &at, &after) != zelvo::ZLV_NO_ERROR) return texts;
  char name[16];
  // File 7 becomes "TRD00007.DAT": twelve characters and the terminator, within the 16 of the
  // buffer, and snprintf cuts whatever would not fit.
  std::snprintf(name, sizeof name, "TRD%05u.DAT", file);
  texts.file = name;
  texts.at = ui_.DateTimeText(InstrumentTimeToDateTime(at));
  texts.after = ui_.DateTimeText(InstrumentTimeToDateTime(after));
  // 0xFFFF means that no entry is erased. As the starting value it also covers a query that
  // succeeds without setting the number.
  uint32_t erased = 0xFFFF;
  if (kind != zelvo::kShortfallTrendIndexEntryErased && zt::QueryTrendErasedEntry(&erased) == zelvo::ZLV_NO_ERROR &&
      erased != 0xFFFF) {
    std::snprintf(name, sizeof name, "TRD%05u.DAT", erased);
    texts.erased = name;
  }
  return texts;
}

// True stops the chain. With ask the user decides whether to keep the whole part; without it the
// shortfall is told and the chain goes on. A kind that has no question text is told even when ask
// is set.
bool DownloadChain::StoreEndedEarly(const std::string& operation, bool ask) {
  uint32_t kind = 0, whole = 0, promised = 0;
  // If the details cannot be had, the chain stops, as there is nothing to ask or tell with.
  if (CheckDllResult(zt::QueryStoreShortfall(&kind, &whole, &promised), "QueryStoreShortfall")) return true;
  const std::string caption = Dx(DialogLabel::CadenaDownloadWarning);
  const TrendStepTexts step = TrendStep(kind);
  if (ask) {
    std::string question = StoreEndsEarlyText(kind, whole, promised, separator_, true, step);
    // KeepWhatIsWhole answers true for keeping, while this method answers true for stopping, hence
    // the negation.
    if (!question.empty()) return !ui_.KeepWhatIsWhole(question, caption);
  }
  // A trend's step is said where the download asks (its trend job), not at
  // the selection before.
  if (!ask && !step.file.empty()) return false;
  const std::vector<uint32_t> told = {kind, whole, promised};
  // Pixel counts, overview and event list of one selection can all meet the same shortfall; equal
  // kind and counts are told once. QueryDeviceAndPixelInfo clears the memory, so the next
  // selection is told afresh.
  if (!ask && told == toldShortfall_) return false;
  toldShortfall_ = told;
  std::string text = StoreEndsEarlyText(kind, whole, promised, separator_, false, step);
  // Without a text for this kind, the general text of the result code is shown, so the box is not
  // empty.
  if (text.empty()) text = DownloadTexts().ResultCodeText(zelvo::ZLV_STORE_ENDS_EARLY);
  ShowLibraryWarning(text, operation);
  return false;
}

// The common way out after a failure, a refusal or a cancelled job: the plan must go, or later
// queries would be reckoned as parts of a download that no longer runs.
void DownloadChain::StopChain() {
  plan_.Clear();
  ui_.EnableSelection();
}

// Gives the plan the library's byte counters as they stand before a part starts, so this must come
// before the query itself. A failed counter query counts as zero and does not hold up the job.
void DownloadChain::PartBegins(uint32_t key) {
  if (!plan_.Active()) return;
  int32_t received = 0, toDo = 0;
  if (zt::QueryBytesReceivedToDo(&received, &toDo) != 0) received = toDo = 0;
  plan_.Begin(key, TickCount(), static_cast<uint32_t>(received), static_cast<uint32_t>(toDo));
}

// Closes the part that PartBegins opened, with the bytes that came and the time. It belongs after
// the query and before the next PartBegins.
void DownloadChain::PartEnded() {
  if (!plan_.Active()) return;
  int32_t received = 0, toDo = 0;
  if (zt::QueryBytesReceivedToDo(&received, &toDo) != 0) received = 0;
  plan_.End(static_cast<uint32_t>(received), TickCount());
}

// PlanDownload and TrendDone both use this count, so the plan holds an event part exactly when the
// chain will run the event job. With StopMs at 10000 and events ending at 4000, 9000 and 12000,
// the loop counts two and the last event adds one: 3.
int32_t DownloadChain::EventsToDownload(const InfoMedida& e) const {
  const DownloadSession& s = session_;
  if (!ui_.Checked(CheckBox::CBEvents) || s.EventTimes.empty()) return 0;
  int32_t count = 0;
  for (const EventTime& t : s.EventTimes)
    if (t.StartMs + t.DurationMs <= e.StopMs) ++count;
  if (s.EventTimes.back().StartMs + s.EventTimes.back().DurationMs >= e.StopMs) ++count;
  return count;
}

// Asks the library for the size of each part before the first byte comes. The branches mirror
// those of TrendDone, SetupDone and Completed, so a step added to the chain needs its part here.
// RecordCount and the query starts must already be set. On a card, or with no line rate, there is
// no time to reckon and no plan is made.
void DownloadChain::PlanDownload() {
  plan_.Clear();
  DownloadSession& s = session_;
  const InfoMedida* e = s.Selected();
  if (!e || s.CardMode || lineRate_ == 0) return;
  bool planned = true;
  const auto add = [&](uint32_t key, uint32_t query, int32_t id, uint64_t start, uint64_t extent) {
    uint32_t bytes = 0, files = 0, basis = zelvo::kPlanUnknown;
    // The && skips further queries after the first failure. Parts are still added after that, but
    // the incomplete plan is cleared at the end.
    planned = planned && zt::QueryTransferPlan(query, id, start, extent, &bytes, &files, &basis) == 0;
    plan_.Add({key, bytes, files, basis != zelvo::kPlanUnknown});
  };
  const int32_t id = e->StoreId;
  const auto job = [](DownloadJob j) { return TransferPlan::JobKey(j); };
  add(job(JobTrend), zelvo::kPlanTrend, id, s.TrendQueryStart, static_cast<uint32_t>(s.RecordCount));
  // The power wave takes the place of the events, as in TrendDone. Its limits are signed and are
  // raised to 0 first, since a cast of -1 to uint64_t would become 18446744073709551615.
  if (e->AppMode == kAppPowerWave)
    add(job(JobPowerWave), zelvo::kPlanPowerWave, id, static_cast<uint64_t>(std::max<int64_t>(s.PowerWaveStart, 0)),
        static_cast<uint64_t>(std::max<int64_t>(s.PowerWaveEnd, 0)));
  else if (EventsToDownload(*e) > 0)
    add(job(JobEvent), zelvo::kPlanEvents, id, s.EventQueryStart, static_cast<uint32_t>(s.RecordCount));
  add(job(JobDirectSetup), zelvo::kPlanSetup, id, 0, 0);
  if (e->AppMode == kAppMonitor) {
    add(job(JobDirectLimits), zelvo::kPlanLimits, id, 0, 0);
    add(job(Job50160Report), zelvo::kPlanReport, id, 0, 0);
    add(job(Job32145Report), zelvo::kPlanReport, id, 0, 0);
  }
  // Entries with the invalid name get no part, because FetchScreens passes over them.
  if (ui_.Checked(CheckBox::CBAllScreens))
    for (const InfoPantalla& p : s.Screens)
      if (p.Description != kInvalidStoreName)
        add(TransferPlan::ScreenKey(p.StoreId), zelvo::kPlanScreen, p.StoreId, 0, 0);
  if (!planned) plan_.Clear();  // each query tells its own part, as it runs
}

// The plan for ticked screens alone. An empty list of ids leaves no parts.
void DownloadChain::PlanScreens(const std::vector<int32_t>& ids) {
  plan_.Clear();
  if (session_.CardMode || lineRate_ == 0) return;
  for (int32_t id : ids) {
    if (Fetched(id)) continue;  // nothing of it comes over the line again
    uint32_t bytes = 0, files = 0, basis = zelvo::kPlanUnknown;
    // One screen of unknown plan drops the whole plan; UpdateProgress then shows each query by
    // itself.
    if (zt::QueryTransferPlan(zelvo::kPlanScreen, id, 0, 0, &bytes, &files, &basis) != 0) return plan_.Clear();
    plan_.Add({TransferPlan::ScreenKey(id), bytes, files, basis != zelvo::kPlanUnknown});
  }
}

// Runs one library call through the dialog, which stays responsive meanwhile. Cancel can therefore
// come during the call, and callers must test cancelled_ before they use the result. The lambdas
// passed in take copies of ids and paths, so they do not refer to the caller's locals.
int32_t DownloadChain::Call(const std::string& caption, const std::function<int32_t()>& call) {
  // Taken before the call: if a job is already running, the timer and the bar belong to it and
  // must be left on afterwards.
  const bool timer = runner_.Running();
  caption_ = caption;
  lastReceived_ = 0;
  lastMovedMs_ = TickCount();
  ui_.SetTimerEnabled(true);
  const int32_t result = ui_.RunCall(call);
  if (!timer) {
    // Nothing else runs: the call's bar goes with it (a job sets its own).
    ui_.SetTimerEnabled(false);
    ui_.SetProgress(0, 0);
  }
  return result;
}

// The completion of each job ends here, and the case for the job either starts the next one or
// stops the chain. Decoders report a bad result file by throwing; the catch turns that into a
// message, so that nothing escapes into the runner.
void DownloadChain::Completed(DownloadJob job, int32_t result, JobArgs& args) {
  // Must come before the switch, whose cases begin the next part.
  PartEnded();
  try {
    switch (job) {
      case JobOverview: OverviewDone(result); return;
      case JobEventList: EventListDone(result); return;
      case JobTrend: TrendDone(result); return;
      case JobEvent:
        if (JobFinished(result, "QueryMeasurementEvent")) return StopChain();
        return StartJob(JobDirectSetup);
      case JobPowerWave:
        if (JobFinished(result, "QueryPowerWave")) return StopChain();
        return StartJob(JobDirectSetup);
      case JobDirectSetup:
        // Moved before the result is judged, so the session holds this job's buffer and not an
        // earlier measurement's, whatever the outcome.
        session_.SetupBuffer = std::move(args.buffer);
        SetupDone(result);
        return;
      case JobDirectLimits:
        session_.LimitsBuffer = std::move(args.buffer);
        if (JobFinished(result, "QueryLimits")) return StopChain();
        return StartJob(Job50160Report);
      case Job50160Report:
        if (JobFinished(result, "EN50160 Report", kNoSuchReport)) return StopChain();
        return StartJob(Job32145Report);
      case Job32145Report:
        if (JobFinished(result, "GOST32145 Report", kNoSuchReport)) return StopChain();
        return ScreensThenFinish();
      case JobBackupStore: BackupDone(result); return;
      case JobRestoreStore: RestoreDone(result); return;
    }
  } catch (const std::exception& e) {
    // A result file that ended early: its text, and the chain stops.
    ui_.ShowMessage(e.what());
    StopChain();
  }
}

// The start of the chain for a selected measurement: two short calls, then the overview job. It is
// not run from Completed, so it has to catch the decoder's exceptions itself.
void DownloadChain::QueryDeviceAndPixelInfo() {
  DownloadSession& s = session_;
  InfoMedida* e = s.Selected();
  if (!e) return StopChain();
  s.DeviceInfoFile = NewResultFileName("DeviceInfo", "dat");
  const int32_t id = e->StoreId;
  const std::string folder = WorkFolder(), file = s.DeviceInfoFile;
  const int32_t info =
      Call(Dx(DialogLabel::CadenaQueryMeasOverview), [=] { return zt::QueryDeviceInformation(id, folder, file); });
  if (cancelled_) return;
  if (CheckDllResult(info, "QueryDeviceInformation")) return StopChain();
  try {
    QueryDeviceInformation(s.DeviceConfiguration, context_);
  } catch (const std::exception& x) {
    ui_.ShowMessage(x.what());
    return StopChain();
  }
  const Configuration& c = s.DeviceConfiguration;
  std::string instrument = c.deviceType;
  // An "X" means that the field has no value and is left out. Type "A", firmware "1.2" and a third
  // text of "X" give "A;1.2".
  if (c.fw != "X") instrument += ";" + c.fw;
  if (c.deviceInfoText3 != "X") instrument += ";" + c.deviceInfoText3;
  ui_.SetEdit(InfoEdit::EditInstrument, instrument);
  using PixelCounts = std::array<int32_t, 3>;  // pixels, records, seconds
  const PixelCounts unknown = {-1, -1, -1};
  // The call fills values that belong to this holder and not to local variables, so it has
  // somewhere valid to write however the wait for it ends.
  const CallValues<PixelCounts> counts(unknown);
  const int32_t pixelInfo =
      Call(Dx(DialogLabel::CadenaQueryMeasOverview),
           counts.Bind([id](PixelCounts& c) { return zt::QueryTrendPixelInfo(id, &c[0], &c[1], &c[2]); }));
  if (cancelled_) return;
  // Done() gives the values of a finished call; without them the three counts are -1, which the
  // test for an empty measurement does not take for 0.
  const auto [pixels, records, seconds] = counts.Done() ? *counts.Done() : unknown;
  // A store that ends early is told, and its counts are those of what is whole.
  toldShortfall_.clear();
  if (pixelInfo == zelvo::ZLV_STORE_ENDS_EARLY) {
    if (StoreEndedEarly("QueryTrendPixelInfo", false)) return StopChain();
  } else if (CheckDllResult(pixelInfo, "QueryTrendPixelInfo")) {
    return StopChain();
  }
  // Either count is enough to go on; both at 0 mean a measurement without data. The counts are
  // stored before the job starts because later steps read them from the selected entry.
  if (pixels != 0 || records != 0) {
    e->OverviewPixels = pixels;
    e->TrendRecords = records;
    e->PixelSeconds = seconds;
    StartJob(JobOverview);
  } else {
    StopChain();
    ShowNoData();
  }
}

void DownloadChain::BackupTask() {
  // Keeps the path that the library writes to, so that BackupDone removes or renames that very
  // file.
  backupWritten_ = session_.BackupFolder + session_.BackupFileName;
  StartJob(JobBackupStore);
}
void DownloadChain::RestoreTask() { StartJob(JobRestoreStore); }

// When BackupTarget is set, the library has written a temporary file, which takes the target's
// name once it is whole. When it is empty, the library wrote under the chosen name directly and
// there is nothing to rename.
void DownloadChain::BackupDone(int32_t result) {
  const std::string written = backupWritten_;
  std::string target = session_.BackupTarget;
  // Cleared on all paths, so the next backup does not inherit this target.
  session_.BackupTarget.clear();
  if (JobFinished(result, "BackupStore")) {
    // The chosen file stays as it was; the partial backup goes.
    std::error_code ec;
    if (!target.empty()) std::filesystem::remove(written, ec);
    return StopChain();
  }
  if (!target.empty()) {
    std::error_code ec;
    // The rename replaces an existing target, so an older backup of that name stays intact until
    // the new one is complete. If it fails, the error is shown and the temporary file is removed.
    std::filesystem::rename(written, target, ec);
    if (ec) {
      ShowMessageBox(target + ": " + ec.message(), "", kMbIconError);
      std::filesystem::remove(written, ec);
      return StopChain();
    }
  }
  ui_.SetStatusText(Dx(DialogLabel::CadenaTaskSaved));
}

// After a successful restore the list is queried and decoded again in one go. A damaged index
// still shows the tasks that could be listed, see StoreListFailed.
void DownloadChain::RestoreDone(int32_t result) {
  if (JobFinished(result, "RestoreStore")) return StopChain();
  ui_.SetStatusText(Dx(DialogLabel::CadenaTaskRestored));
  // The restored task shows at once: the task list read again.
  ui_.ClearList(ListControl::ListaTasks);
  session_.StoreListTaskFile = NewResultFileName("StoreListTask", "dat");
  const std::string folder = WorkFolder(), file = session_.StoreListTaskFile;
  // The count of found entries stays inside the lambda; the lines come from the file that the
  // query writes.
  const int32_t listed = Call(Dx(DialogLabel::CadenaReadingStoreLists), [=] {
    uint32_t found = 0;
    return zt::QueryStoreList(kStoreTasks, 0, 0, &found, folder, file);
  });
  if (cancelled_) return;
  if (StoreListFailed(listed)) return StopChain();
  QueryStoreList(kStoreTasks, context_);
}

// Drops separators and control characters, so that the list text cannot name a path: "a/b" gives
// "ab.dat". The cast to unsigned char matters for bytes from 0x80 up, which a signed char would
// place below 0x20 and so lose from UTF-8 names. A text of dots, or an empty one, gives ".dat".
std::string ProposedBackupName(const std::string& listText) {
  std::string name;
  for (char c : listText)
    if (c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  // A name of dots alone would mean a folder.
  if (name.find_first_not_of('.') == std::string::npos) name.clear();
  return name + ".dat";
}

// Counts up from the clock until a name is free: for "x.dat" and 5000 it is ".x.dat.part-5000".
// Being in the target's own folder, the file can later be renamed without moving to another file
// system.
std::string TemporaryBackupName(const std::string& folder, const std::string& targetName) {
  for (uint32_t n = TickCount();; ++n) {
    std::string name = "." + targetName + ".part-" + std::to_string(n);
    std::error_code ec;
    if (!std::filesystem::exists(folder + name, ec) && !ec) return name;
  }
}

// Zeroes the counts of the selected entry, which Download tests before it starts anything, and
// leaves the selection usable so that another measurement can be chosen.
void DownloadChain::ShowNoData() {
  if (InfoMedida* e = session_.Selected()) e->OverviewPixels = e->TrendRecords = e->PixelSeconds = 0;
  for (InfoEdit edit :
       {InfoEdit::EditStartTime, InfoEdit::EditEndTime, InfoEdit::EditConfiguration, InfoEdit::EditAppMode,
        InfoEdit::EditDuration, InfoEdit::EditInterval, InfoEdit::EditNoEvents, InfoEdit::EditNoScreens})
    ui_.SetEdit(edit, Tx(Label::CadenaNA));
  ui_.ClearList(ListControl::ListaParametros);
  ui_.SetProgress(0, 0);
  ui_.SetSelectionEnabled(true, false);
  ui_.DisableDownloadControls();
  ui_.SetStatusText(Dx(DialogLabel::LabelEmptyMeasurement));
}

namespace {

std::string Two(int64_t v) {
  char t[24];
  std::snprintf(t, sizeof t, "%02lld", static_cast<long long>(v));
  return t;
}

// "0d 2h 15m 30s 0ms"
std::string DurationText(DateTime d) {
  // For the text above, 8130000 ms: no whole day, 2 hours, 135 minutes of which 15 remain, and
  // 8130 seconds of which 30 remain.
  const int64_t ms = DateTimeToMs(d);
  const int64_t days = ms / kMsPerDay, rest = ms % kMsPerDay;
  return std::to_string(days) + "d " + std::to_string(rest / 3600000) + "h " + std::to_string(rest / 60000 % 60) +
         "m " + std::to_string(rest / 1000 % 60) + "s " + std::to_string(rest % 1000) + "ms";
}

std::string IntervalText(DateTime interval) {
  const int64_t ms = DateTimeToMs(interval);
  // Below a minute the milliseconds matter: 200 gives "0s 200ms". From a minute on, hours and
  // minutes are enough: 900000 gives "00h 15m".
  if (ms < 60000) return std::to_string(ms / 1000) + "s " + std::to_string(ms % 1000) + "ms";
  return Two(ms / 3600000) + "h " + Two(ms / 60000 % 60) + "m";
}

}  // namespace

// Ends in one of four ways: the dialog closes after a decoding error, an empty measurement is
// shown as such, the chain ends here when there are no trend records, or the event list is
// started.
void DownloadChain::OverviewDone(int32_t result) {
  DownloadSession& s = session_;
  if (JobFinished(result, "QueryMeasurementOverview")) return StopChain();
  InfoMedida* e = s.Selected();
  if (!e) return StopChain();
  const int decoded = QueryMeasurementOverview(WorkFolder() + s.OverviewFile, context_);
  if (decoded != 0) {
    // The dialog closes; nothing more is started on it.
    ui_.SetProgress(0, 0);
    ui_.EnableSelection();
    ui_.RequestClose();
    return;
  }
  // A store without trend intervals (interval 0) has no window to choose.
  if (e->StartMs == e->StopMs || DateTimeToMs(s.Interval) <= 0) {
    ui_.EnableSelection();
    ShowNoData();
    return;
  }
  s.Duration = s.MeasurementEnd - s.MeasurementStart;
  ui_.SetEdit(InfoEdit::EditDuration, DurationText(s.Duration));
  const int64_t startMs = DateTimeToMs(s.MeasurementStart), endMs = DateTimeToMs(s.MeasurementEnd);
  ui_.SetEdit(InfoEdit::EditStartTime,
              ui_.DateTimeText(s.MeasurementStart) + " " + std::to_string(startMs % 1000) + Tx(Label::CadenaMsec));
  ui_.SetEdit(InfoEdit::EditEndTime,
              ui_.DateTimeText(s.MeasurementEnd) + " " + std::to_string(endMs % 1000) + Tx(Label::CadenaMsec));
  ui_.SetEdit(InfoEdit::EditInterval, IntervalText(s.Interval));
  ui_.FillWindowLists();
  ui_.SetProgress(0, 0);
  if (e->TrendRecords == 0) return;
  // A fresh name must be set before StartJob, which copies it into the job's arguments.
  s.EventListFile = NewResultFileName("MeasEventList", "dat");
  StartJob(JobEventList);
  // With an inline runner, EventListDone has already run inside StartJob and has set running_ back
  // to JobOverview. The resets below would then wipe the window that it has just selected, so they
  // are skipped.
  if (!runner_.Running() && running_ != JobEventList) return;  // the event list already ran
  ui_.SetStatusText(std::string());
  ui_.ResetScratchBar();
  // Starting values for the time in which the event list is still being read; EventListDone has
  // the dialog select the whole window afterwards.
  s.RecordCount = 0;
  s.FirstRecordIndex = 0;
  s.LastRecordIndex = 1008;
  if (runner_.Running()) ui_.SetSelectionEnabled(false, Monitor());
}

void DownloadChain::EventListDone(int32_t result) {
  DownloadSession& s = session_;
  if (JobFinished(result, "QueryMeasurementEventList")) return StopChain();
  QueryMeasurementEventList(context_);
  const InfoMedida* e = s.Selected();
  if (!e) return StopChain();
  // EventCount includes the detailed events: 12 with 5 detailed are shown as 7 normal and 5
  // detailed.
  ui_.SetEdit(InfoEdit::EditNoEvents, Tx(Label::CadenaNormal) + std::to_string(e->EventCount - e->DetailedEventCount) +
                                          Tx(Label::CadenaDetailed) + std::to_string(e->DetailedEventCount));
  ui_.SetEdit(InfoEdit::EditNoScreens, std::to_string(s.Screens.size()));
  // OverviewDone compares running_ with JobEventList after its StartJob, so this value tells it
  // that the list is finished.
  running_ = JobOverview;  // no job runs any more
  ui_.SelectWholeWindow();
  ui_.SetSelectionEnabled(true, Monitor());
  ui_.EnableSelection();
  ui_.SetProgress(0, 0);
  ui_.SetStatusText(std::string());
}

// Turns the chosen window into a record count and the starting points of the queries. These must
// be complete before PlanDownload asks for sizes and StartJob takes its copy, and the selection is
// locked so that they stay valid during the chain.
void DownloadChain::Download() {
  DownloadSession& s = session_;
  InfoMedida* e = s.Selected();
  if (!e) return;
  s.DetailedEvents = ui_.Checked(CheckBox::CBDetailedEvents) ? 1 : 0;
  if (e->OverviewPixels == 0 && e->TrendRecords == 0) {
    ui_.SetStatusText(Dx(DialogLabel::LabelEmptyMeasurement));
    return;
  }
  // The whole measurement when both ends agree to the second.
  const auto second = [](DateTime t) { return DateTimeToMs(t) / 1000; };
  // Whole seconds are compared because the measurement's ends can carry milliseconds: an end at
  // 12:00:30.400 matches a window end of 12:00:30. The count given by the library is then used
  // instead of the index difference, which for 10 to 110 would be 100.
  if (second(s.WindowStart) == second(s.MeasurementStart) && second(s.WindowEnd) == second(s.MeasurementEnd))
    s.RecordCount = e->TrendRecords;
  else
    s.RecordCount = s.LastRecordIndex - s.FirstRecordIndex;
  const uint32_t ms = IntervalToMs(s.Interval);
  if (e->AppMode == kAppPowerWave) {
    // With first record 10, an interval of 200 ms and 50 records, the start lies 2000 ms after
    // StartMs and the end 10000 ms after that. The casts come before the multiplication, since
    // 5000000 records of 1000 ms already exceed 32 bits.
    s.PowerWaveStart = static_cast<int64_t>(e->StartMs) + static_cast<int64_t>(s.FirstRecordIndex) * ms;
    s.PowerWaveEnd = s.PowerWaveStart + static_cast<int64_t>(static_cast<uint32_t>(s.RecordCount)) * ms;
  }
  s.TrendQueryStart = TrendQueryStartOf(e->FirstPixelMs, s.FirstRecordIndex, ms);
  // Events are asked for from the beginning of the measurement, while the trend starts at the
  // window's first record.
  s.EventQueryStart = e->StartMs;
  ui_.SetSelectionEnabled(false, Monitor());
  ui_.SetDownloadEnabled(false);
  PlanDownload();
  StartJob(JobTrend);
}

// The branching point of the download: power wave, events, or straight on to the setup. A count of
// 0 skips the event job.
void DownloadChain::TrendDone(int32_t result) {
  DownloadSession& s = session_;
  if (JobFinished(result, "QueryMeasurementTrend")) return StopChain();
  InfoMedida* e = s.Selected();
  if (!e) return StopChain();
  if (e->AppMode == kAppPowerWave) return StartJob(JobPowerWave);
  if (ui_.Checked(CheckBox::CBEvents) && !s.EventTimes.empty()) {
    const int32_t count = EventsToDownload(*e);
    // From here on the entry holds the number of events to be downloaded and no longer the number
    // listed.
    e->EventCount = count;
    return StartJob(count > 0 ? JobEvent : JobDirectSetup);
  }
  StartJob(JobDirectSetup);
}

// Completed has already moved the buffer into the session. Monitor measurements take the longer
// way over limits and reports, which comes back to ScreensThenFinish.
void DownloadChain::SetupDone(int32_t result) {
  if (JobFinished(result, "QuerySetup")) return StopChain();
  if (Monitor()) return StartJob(JobDirectLimits);
  ScreensThenFinish();
}

// FinishDownload follows whether or not the screens came, so trouble with a screen does not lose
// the measurement data. It tests for a cancel itself.
void DownloadChain::ScreensThenFinish() {
  if (ui_.Checked(CheckBox::CBAllScreens)) {
    if (session_.CardMode)
      DownloadAllScreensFromCard();
    else
      DownloadAllScreens();
  }
  FinishDownload();
}

namespace {

// Fetching, removing and showing a screen all take the name from here and so agree on it. The id
// is narrowed to a signed 16-bit number: 65535 gives "-1.bmp".
std::string ScreenFileName(int32_t id) { return std::to_string(static_cast<int16_t>(id)) + ".bmp"; }

// The screen's file of an earlier fetch goes, so the library writes it anew.
// (No wait after it: the file is gone when remove returns, and a wait only
// held the bar still.)
void RemoveScreenFile(int32_t id) {
  // The error code keeps remove from throwing; a file that does not exist is the normal case for a
  // first fetch.
  std::error_code ec;
  std::filesystem::remove(WorkFolder() + ScreenFileName(id), ec);
}

}  // namespace

bool DownloadChain::Fetched(int32_t id) const {
  const std::vector<int32_t>& f = session_.FetchedScreens;
  return std::find(f.begin(), f.end(), id) != f.end();
}

// Fetches the listed screens that are not here yet and returns false after a cancel. Old files go
// first, but those of screens already fetched must stay, since they are not fetched again.
bool DownloadChain::FetchScreens() {
  DownloadSession& s = session_;
  for (const InfoPantalla& p : s.Screens)
    if (!Fetched(p.StoreId)) RemoveScreenFile(p.StoreId);
  const size_t n = s.Screens.size();
  const std::string folder = WorkFolder();
  for (size_t i = 0; i < n && !cancelled_; ++i) {
    const std::string caption =
        Dx(DialogLabel::CadenaDownScreens) + std::to_string(i + 1) + " / " + std::to_string(n) + "  ";
    ui_.SetStatusText(caption);
    if (s.Screens[i].Description == kInvalidStoreName) continue;  // its file is damaged; the others still come
    if (Fetched(s.Screens[i].StoreId)) continue;                  // come already, for the preview
    const int32_t r = FetchScreen(caption, s.Screens[i].StoreId);
    if (cancelled_) return false;
    // A failed query ends the loop; what has been fetched up to then stays recorded in the
    // session.
    if (CheckDllResult(r, "QueryScreen")) break;
  }
  if (cancelled_) return false;
  ui_.SetStatusText(Dx(DialogLabel::CadenaScreensDownloaded));
  return true;
}

// Checks that the instrument answers, reads the screen list anew and fetches the screens. If the
// mode query fails, FetchScreens works with the list already in the session.
void DownloadChain::DownloadAllScreens() {
  DownloadSession& s = session_;
  ui_.SetStatusText(Dx(DialogLabel::CadenaDownScreens));
  // The mode is not looked at: it stays with the call.
  const int32_t r = Call(Dx(DialogLabel::CadenaDownScreens), [] {
    int32_t mode = 0;
    return zt::QueryInstrumentMode(&mode);
  });
  if (cancelled_) return;
  if (!CheckDllResult(r, "QueryInstrumentMode")) {
    s.StoreListScreenFile = NewResultFileName("StoreListScreen", "dat");
    const std::string folder = WorkFolder(), file = s.StoreListScreenFile;
    const int32_t listed = Call(Dx(DialogLabel::CadenaDownScreens), [=] {
      uint32_t found = 0;
      return zt::QueryStoreList(kStoreScreens, 0, 0, &found, folder, file);
    });
    if (cancelled_) return;
    if (StoreListFailed(listed)) {
      // Without a usable list the connection is closed and no screen is asked for.
      CheckDllResult(zt::Disconnect(), "Disconnect");
      return;
    }
    QueryStoreList(kStoreScreens, context_);
  }
  FetchScreens();
}

// On a card the library must first be pointed at the screens' folder. The list is not read again;
// the entries already in the session are used.
void DownloadChain::DownloadAllScreensFromCard() {
  const std::string folder = session_.CardFolder + "/SCREENS/";
  const int32_t r = Call(Dx(DialogLabel::CadenaDownScreens), [=] { return zt::OpenFolder(folder); });
  if (cancelled_ || CheckDllResult(r, "OpenFolder")) return;
  FetchScreens();
}

// Wraps the query as one part of the plan, under the same key that PlanDownload and PlanScreens
// use for this screen.
int32_t DownloadChain::FetchScreen(const std::string& caption, int32_t id) {
  const std::string folder = WorkFolder();
  PartBegins(TransferPlan::ScreenKey(id));
  const int32_t r = Call(caption, [=] { return zt::QueryScreen(id, folder, ScreenFileName(id)); });
  PartEnded();
  // Recorded only after a full success, and once per id, since a recorded screen is shown from its
  // file without another query.
  if (r == 0 && !cancelled_ && !Fetched(id)) session_.FetchedScreens.push_back(id);
  return r;
}

// Shows one screen, fetching it if needed. It returns the query's code on failure or cancel, and 0
// for a damaged entry, for which the image is cleared and a status text is set.
int32_t DownloadChain::PreviewScreen(int32_t screenId) {
  session_.ShownScreenId = screenId;
  // A damaged entry of the list has no file to fetch: the instrument would
  // only answer that its number is invalid.
  for (const InfoPantalla& p : session_.Screens)
    if (p.StoreId == screenId && p.Description == kInvalidStoreName) {
      ui_.ShowScreenImage(std::string());
      ui_.SetStatusText(Dx(DialogLabel::CadenaScreenMissing));
      return 0;
    }
  if (!Fetched(screenId)) {
    RemoveScreenFile(screenId);
    const int32_t r = FetchScreen(Dx(DialogLabel::CadenaDownScreens), screenId);
    // After a cancel the status line and the image are left alone.
    if (cancelled_) return r;
    ui_.SetStatusText(std::string());
    if (CheckDllResult(r, "QueryScreen")) return r;
  }
  ui_.ShowScreenImage(WorkFolder() + ScreenFileName(screenId));
  return 0;
}

// Fetches the ticked screens through the preview, then opens the view. The ids are gathered first
// because the plan needs the whole set before the first byte comes.
void DownloadChain::DownloadCheckedScreens() {
  std::vector<int32_t> checked;
  // Bounded by both lists, as the ticks may be fewer than the screens; a screen without a tick
  // entry counts as not ticked.
  for (size_t i = 0; i < session_.Screens.size() && i < session_.CheckedScreens.size(); ++i)
    if (session_.CheckedScreens[i]) checked.push_back(session_.Screens[i].StoreId);
  PlanScreens(checked);
  // The result is not looked at: a screen that fails has shown its message, and the next one is
  // still tried.
  for (int32_t id : checked) {
    PreviewScreen(id);
    if (cancelled_) return plan_.Clear();
  }
  if (checked.empty()) return;
  FinishDownload();
  ui_.SetSelectionEnabled(true, false);
  ui_.EnableSelection();
}

// Imports the session into a new view while the dialog is hidden, then asks the dialog to close. A
// stopped or failed import closes that view again, with a message unless the user stopped it.
void DownloadChain::FinishDownload() {
  plan_.Clear();  // nothing more comes over the line
  // A download the user cancelled opens no view.
  if (cancelled_) return;
  ui_.SetDialogHidden(true);
  if (handOver_) {
    // May give no view; nothing is imported then.
    DownloadTarget* view = handOver_->NewDownloadView();
    std::string message;
    bool stopped = false;
    if (view) {
      try {
        handOver_->ImportInto(*view, context_);
      } catch (const DecodeStopped&) {
        stopped = true;  // the user's Cancel: nothing to tell
      } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand before the general
        // one for this text to be used.
        message = "Out of memory!";
      } catch (const std::exception& e) {
        message = e.what();
      }
    }
    // Both signs of failure are set only inside the test for a view, so view is not null here.
    if (stopped || !message.empty()) {
      if (!message.empty()) ShowMessageBox(message, Tx(Label::CadenaError), kMbIconError);
      // Only the view this download made is closed; another view's unsaved data stays.
      view->SetUnsavedData(false);
      handOver_->CloseDownloadView(*view);
    }
  }
  ui_.SetDialogHidden(false);
  ui_.RequestClose();
}

// Shows the library's byte counters in one of three ways: plain progress for a card, line progress
// without time or silence for a WiFi card, and for an instrument the plan's figures or, without a
// plan, those of the current query.
void DownloadChain::UpdateProgress() {
  int32_t received = 0, toDo = 0;
  if (CheckDllResult(zt::QueryBytesReceivedToDo(&received, &toDo), "QueryBytesReceivedToDo")) return;
  const auto got = static_cast<uint32_t>(received), rest = static_cast<uint32_t>(toDo);
  Progress p;
  if (session_.CardMode && !session_.WifiMode) {
    p = ProgressOf(caption_, got, rest, separator_);
  } else if (session_.CardMode) {
    p = LineProgressOf(caption_, got, rest, 0, 0, separator_);  // the card's own time-outs speak for it
  } else {
    const uint32_t now = TickCount();
    // Any change counts as movement, a counter that starts again at a lower value included.
    if (got != lastReceived_) lastMovedMs_ = now;
    lastReceived_ = got;
    // Unsigned subtraction stays right when the tick count wraps: 5 minus 4294967290 gives 11 ms.
    const uint32_t silence = now - lastMovedMs_;
    if (plan_.Active())
      p = PlannedProgressOf(caption_, plan_.Look(got, rest, lineRate_, now), silence, separator_);
    else
      p = LineProgressOf(caption_, got, rest, lineRate_, silence, separator_);
  }
  ui_.SetProgress(p.position, p.maximum);
  ui_.SetStatusText(p.text);
}

// The flag is set first, so that steps coming back from Call find it and leave the dialog alone;
// then the library is told to stop.
void DownloadChain::Cancel() {
  cancelled_ = true;
  plan_.Clear();
  ui_.SetTimerEnabled(false);
  zt::CancelDLL();
  if (runner_.Running()) {
    runner_.Terminate();
    ui_.SetTimerEnabled(false);
    // If the ended job still reports, JobFinished finds this request and ends the chain without an
    // error message. It is set only for a running job, since otherwise it would stop the next one.
    session_.CancelRequested = true;
  }
}

}  // namespace ks::download
