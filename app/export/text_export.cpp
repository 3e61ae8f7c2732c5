#include "app/export/text_export.h"

#include <algorithm>

#include "app/export/cell_format.h"
#include "app/export/record_cells.h"
#include "app/model/configuration.h"
#include "app/model/event_list.h"
#include "app/model/event_records.h"
#include "app/model/record_bits.h"

namespace ks::exporting {

using texts::Label;

ExportWriters& ProgramWriters() {
  static ExportWriters writers = [] {
    ExportWriters w;
    RegisterRecordCells(w);
    return w;
  }();
  return writers;
}

bool WritesTables(const ExportSnapshot& job) {
  if (job.records && job.records->CountOfType(code::Waveform) > 0 && job.appMode != ks::kAppPowerWave) return true;
  if (job.counts.Has(code::InrushCurrent)) return true;
  const int p = job.activePage;
  return job.waveformMode &&
         (p == page::Transients || p == page::WaveEvent || p == page::RmsEvent || p == page::PowerWave);
}

namespace {

// The type text of a listed event: the event records' captions (with a
// detail event's flag text), the monitor types' names for the rest.
std::string EventTypeText(const ListedEvent& e, const ExportSnapshot& job) {
  const auto& tx = job.texts;
  auto L = [&](Label l) -> const std::string& { return tx.Text(l); };
  auto flagText = [&](uint32_t flags) -> std::string {
    if (!(flags & 1u)) return {};
    return "    " + L((flags & (1u << 13)) ? Label::DetailDownText : Label::DetailUpText);
  };
  switch (e.record) {
    case ExportEventLine::Dip: return L(Label::CadenaDip) + flagText(e.eventWord);
    case ExportEventLine::Swell: return L(Label::CadenaSwell) + flagText(e.eventWord);
    case ExportEventLine::Interruption: return L(Label::CadenaInterruption) + flagText(e.eventWord);
    case ExportEventLine::Rvc: return L(Label::CadenaRapidVoltageChange);
    case ExportEventLine::Transient: return L(Label::CadenaTransient);
    case ExportEventLine::NoMeasurements: return L(Label::CadenaNoMeasurements);
    case ExportEventLine::None: break;
  }
  static const Label kTypes[] = {Label::EventTypeRms,  Label::EventTypeHx,        Label::EventTypeThd,
                                 Label::EventTypePlt,  Label::EventTypeDip,       Label::EventTypeInt,
                                 Label::EventTypeSwl,  Label::EventTypeChg,       Label::EventTypeHz,
                                 Label::EventTypeUnb,  Label::EventTypeSig1,      Label::EventTypeSig2,
                                 Label::EventTypeFull, Label::EventTypeTransient, Label::EventTypeISwl,
                                 Label::EventTypePst,  Label::EventTypeUnbVz,     Label::EventTypeMax};
  std::string text =
      e.monitorType <= MET_MAX ? L(kTypes[e.monitorType]) : std::string(MonitorEventTypeName(e.monitorType));
  if (e.monitorType == MET_HX && e.harmonic > 0) text += " " + std::to_string(e.harmonic);
  return text;
}

}  // namespace

std::string EventLine(const ListedEvent& e, const ExportSnapshot& job) {
  const ChannelFlags& channels = job.Flags(Panel::DipsSwells);
  auto nameOf = [&](int i) -> std::string {
    return i < 4 ? VoltageName(job, i) : job.texts.Text(Label::CadenaCurrent) + " " + CurrentName(job, i - 4);
  };
  std::string line = TimeText(e.start, job.locale) + "\t";
  line += EventTypeText(e, job) + "\t";
  // The duration in seconds, a number any reader takes; none for a rapid
  // voltage change.
  if (e.duration) {
    AppendSecondsCell(line, *e.duration, job.locale);
  } else {
    line += "\t";
  }
  // The channels it was held on, by the header's names.
  std::string held;
  for (int i = 0; i < 8; ++i) {
    const bool on = e.channel == i || (e.channel < 0 && MaskBit(i, e.channelMask));
    if (!on) continue;
    if (!held.empty()) held += ", ";
    held += nameOf(i);
  }
  line += held + "\t";
  line += std::string(e.level ? e.unit : std::string_view()) + "\t";
  // The level under its channel's column; every other cell empty.
  for (int i = 0; i < 8; ++i) {
    if (i >= 4 && !channels[static_cast<size_t>(i)]) continue;
    line += e.level && e.channel == i ? NumberCell(*e.level, job.locale) : std::string("\t");
  }
  EndLine(line, 0);
  return line;
}

std::string EventLine(const Base& record, const ExportSnapshot& job) {
  const std::optional<ListedEvent> e = ListedEventOf(record);
  return e ? EventLine(*e, job) : std::string();
}

TextExportJob::TextExportJob(ExportSnapshot job, const ExportWriters& writers, SinkFactory sinks)
    : job_(std::move(job)), writers_(writers), sinks_(std::move(sinks)) {}

int32_t TextExportJob::Run(JobControl& control) {
  std::string error;
  std::unique_ptr<ExportSink> sink = sinks_(job_.path, error);
  if (!sink) {
    message_ = FailureMessage(job_.texts.Text(Label::CadenaCantOpenFile) + ":", job_.path, error);
    return kJobFailed;
  }
  ExportOutput out(*sink);
  int32_t result = kJobWritten;
  if (WritesTables(job_)) {
    if (!writers_.tables) {
      message_ = "The waveform and event tables cannot be exported.";
      return kJobFailed;
    }
    result = writers_.tables(job_, out, control);
  } else {
    result = WriteParameterTable(out, control);
  }
  // A stop request ends the job quietly; a failed write says so.
  if (control.stop) return kJobFailed;
  const bool written = result == kJobWritten && out.Finish();
  if (!written || !sink->Commit(error)) {
    if (out.Failed() || written)
      message_ =
          FailureMessage(job_.texts.Text(Label::CadenaCantWriteFile), job_.path, out.Failed() ? sink->Reason() : error);
    return kJobFailed;
  }
  return kJobWritten;
}

namespace {

// The row write rule: only flicker boxes ticked (and no other parameter or
// flag) writes the rows that hold flicker cells.
bool FlickerOnly(const ExportSnapshot& job) {
  bool flickerOnly = job.selection.Any();
  bool anyFlicker = false;
  for (int i = 0; i < kParamCount; ++i) {
    const auto p = static_cast<Param>(i);
    const bool flicker =
        p == Param::Pst || p == Param::Plt || p == Param::Pst1min || p == Param::PInst || p == Param::DVV;
    if (!job.selection.Has(p)) continue;
    if (flicker) {
      anyFlicker = true;
    } else {
      flickerOnly = false;
    }
  }
  return flickerOnly && anyFlicker && !job.options.eventsOnly;
}

// The reader of the parameter table's walk: record by record in container
// order, each record's part in its row, and a copy of the records that give
// cells, a block of whole rows at a time.
class TableWalk {
 public:
  TableWalk(const ExportSnapshot& job, const ExportWriters& writers, JobControl& control, int32_t blockRecords)
      : job_(job),
        writers_(writers),
        control_(control),
        records_(*job.records),
        eventsOnly_(job.options.eventsOnly),
        skipWaveforms_(records_.CountOfType(code::Waveform) > 0 && job.appMode == ks::kAppPowerWave),
        first_(records_.FirstIndexFrom(records_.FirstTime())),
        last_(records_.LastIndexUntil(records_.LatestTime())),
        count_(records_.ItemCount()),
        blockRecords_(std::max<int32_t>(blockRecords, 1)) {}

  int32_t count() const { return count_; }
  // A record the container could not give: the job fails.
  bool missing() const { return missing_; }

  // Fills a block; false when the walk is over (or stopped, or a record is
  // missing).
  bool Read(RowBlock& block);

 private:
  bool Gives(uint8_t code) const {
    if (eventsOnly_) return KindOf(code).exportEventLine != ExportEventLine::None;
    return code < kTypeCodeCount && writers_.cells[code];
  }

  const ExportSnapshot& job_;
  const ExportWriters& writers_;
  JobControl& control_;
  const ks::vector& records_;
  const bool eventsOnly_;
  const bool skipWaveforms_;
  const int32_t first_, last_, count_;
  const int32_t blockRecords_;
  static constexpr int32_t kRun = 1024;
  std::array<ItemInfo, kRun + 1> runInfo_{};
  std::array<double, kRun + 1> runTimes_{};
  // Where the run's records go: the block's room, or none.
  std::array<Base*, kRun> destinations_{};
  // The run's items that give cells the block had no room for yet.
  std::vector<int32_t> kept_;
  int32_t runIndexed_ = 0;
  int32_t x_ = 0;
  double currentTime_ = 0.0;
  double nextTime_ = 0.0;
  bool hasTime_ = false;
  bool missing_ = false;
};

bool TableWalk::Read(RowBlock& block) {
  block.hasTime = hasTime_;
  block.startTime = currentTime_;
  // Records are read under the container's lock, taken for a run of records
  // at a time (a reader on the GUI thread waits one run at most) and never
  // held between blocks. A run's steps are found from its copy of the index
  // (type codes and time stamps, and those of the record after the run);
  // then the records that give cells are copied straight into the block's
  // room in one call, and those the block has no room for yet one by one.
  constexpr size_t kBlockBytes = 1 << 20;  // of record copies at most, rows allowing
  size_t copied = 0;
  bool full = false;
  while (x_ < count_ && !full) {
    if (control_.stop) return false;
    const auto lock = records_.ReadLock();
    const int32_t runStart = x_;
    runIndexed_ = records_.CopyIndexRun(x_, kRun + 1, runInfo_.data(), runTimes_.data());
    if (runIndexed_ == 0) {
      missing_ = true;  // the container has fewer items now
      return false;
    }
    const int32_t runItems = std::max(runIndexed_ - 1, 1);
    const size_t firstStep = block.steps.size();
    int32_t planned = 0;
    kept_.clear();
    while (planned < runItems && !full) {
      const int32_t i = planned++;
      const int32_t x = runStart + i;
      const ItemInfo& info = runInfo_[static_cast<size_t>(i)];
      const uint8_t code = info.typeCode;
      destinations_[static_cast<size_t>(i)] = nullptr;
      if (skipWaveforms_ && code == code::Waveform) continue;
      WalkStep step;
      step.timeStamp = runTimes_[static_cast<size_t>(i)];
      if (!IsEventCode(code) && !eventsOnly_) {
        step.flags |= WalkStep::kTakesTime;
        currentTime_ = step.timeStamp;
        hasTime_ = true;
      }
      // The last record, and one whose next is gone, ends its row.
      bool rowEnd = true;
      if (x + 1 < count_ && i + 1 < runIndexed_) {
        if (!IsEventCode(runInfo_[static_cast<size_t>(i + 1)].typeCode) && !eventsOnly_)
          nextTime_ = runTimes_[static_cast<size_t>(i + 1)];
        rowEnd = nextTime_ > currentTime_;
      }
      if (rowEnd) step.flags |= WalkStep::kRowEnd;
      if (x >= first_ && x <= last_ && Gives(code)) {
        step.flags |= WalkStep::kGives;
        Base* room = block.Reuse(code);
        destinations_[static_cast<size_t>(i)] = room;
        step.record = room;
        if (!room) kept_.push_back(i);
        copied += RecordSize(code);
      }
      block.steps.push_back(step);
      // A block ends with a row (with "Only Events" rows are never written).
      full = (static_cast<int32_t>(block.steps.size()) >= blockRecords_ || copied >= kBlockBytes) &&
             (rowEnd || eventsOnly_);
    }
    // A record the container could not give (none at all: it has fewer now).
    if (records_.CopyRecords(runStart, planned, destinations_.data()) != planned) {
      missing_ = true;
      return false;
    }
    if (!kept_.empty()) {
      // The steps of the run in order, the passed-by waveforms left out.
      size_t s = firstStep;
      int32_t k = 0;
      for (int32_t i = 0; i < planned && k < static_cast<int32_t>(kept_.size()); ++i) {
        const uint8_t code = runInfo_[static_cast<size_t>(i)].typeCode;
        if (skipWaveforms_ && code == code::Waveform) continue;
        if (kept_[static_cast<size_t>(k)] == i) {
          const Base* record = records_.ItemAt(runStart + i);
          if (!record || record->type != code) {
            missing_ = true;
            return false;
          }
          block.steps[s].record = block.Keep(*record);
          ++k;
        }
        ++s;
      }
    }
    x_ = runStart + planned;
    // The progress once a run: the stop flag beside it is read by every
    // formatter record by record, and a store per record would take their
    // cache line away from them each time.
    control_.done.store(x_, std::memory_order_relaxed);  // progress only: no fence for it
    if (control_.stop) return false;
  }
  return full && x_ < count_;
}

}  // namespace

int32_t TextExportJob::WriteParameterTable(ExportOutput& out, JobControl& control) {
  const HeaderLine header = BuildHeaderLine(job_);
  out.Write(header.text);
  if (!job_.records) return kJobWritten;
  if (job_.options.eventsOnly) return WriteEventLines(out, control);
  TableWalk walk(job_, writers_, control, blockRecords_);
  control.total = walk.count();

  BlockFormat format;
  format.job = &job_;
  format.cells = &writers_.cells;
  format.plan = &header.plan;
  format.eventsOnly = job_.options.eventsOnly;
  format.flickerOnly = FlickerOnly(job_);
  // Found here: the formatters never call the container.
  format.cosPhiMask = HeaderReferenceMask(*job_.records, ExportHeaderRef::CosPhi);
  format.lossMask = HeaderReferenceMask(*job_.records, ExportHeaderRef::Loss);

  BlockSteps steps;
  steps.read = [&](RowBlock& block) { return walk.Read(block); };
  steps.write = [&](const RowBlock& block) {
    out.WriteThrough(block.text);
    return !out.Failed();
  };
  const BlocksEnd end = RunBlocks(format, formatThreads_, steps, control.stop);
  if (end != BlocksEnd::Done || walk.missing()) return kJobFailed;
  control.done = walk.count();
  return out.Failed() ? kJobFailed : kJobWritten;
}

int32_t TextExportJob::WriteEventLines(ExportOutput& out, JobControl& control) {
  // The events of the records and of the monitor report, as the printed
  // report lists them.
  control.total = job_.records->ItemCount();
  const std::vector<ListedEvent> events = MeasurementEventList(*job_.records, job_.monitorEvents);
  if (control.stop) return kJobFailed;
  for (const ListedEvent& e : events) out.Write(EventLine(e, job_));
  control.done = control.total.load();
  return out.Failed() ? kJobFailed : kJobWritten;
}

}  // namespace ks::exporting
