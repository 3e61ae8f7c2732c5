#include "app/export/text_export.h"

#include "app/export/cell_format.h"
#include "app/export/record_cells.h"
#include "app/model/configuration.h"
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

std::string EventLine(const Base& record, const ExportSnapshot& job) {
  const auto& tx = job.texts;
  auto L = [&](Label l) -> const std::string& { return tx.Text(l); };
  auto flagText = [&](uint32_t flags) -> std::string {
    if (!(flags & 1u)) return {};
    return "    " + L((flags & (1u << 13)) ? Label::DetailDownText : Label::DetailUpText);
  };
  std::string line = "\r\n" + TimeText(record.timeStamp, job.locale) + "\t";
  auto phases = [&](int phase, const std::string& cell) {
    for (int i = 0; i < 4; ++i) line += i == phase ? cell : std::string("#\t");
  };
  const ChannelFlags& channels = job.Flags(Panel::DipsSwells);
  switch (KindOf(record.type).exportEventLine) {
    case ExportEventLine::None: return {};
    case ExportEventLine::Dip:
    case ExportEventLine::Swell: {
      const auto& d = static_cast<const Dip&>(record);
      const bool dip = KindOf(record.type).exportEventLine == ExportEventLine::Dip;
      line += L(dip ? Label::CadenaDip : Label::CadenaSwell) + flagText(d.eventWord) + "\t";
      line += DurationCell(d.duration);
      phases(d.phase, NumberCell(d.level, job.locale));
      return line;
    }
    case ExportEventLine::Interruption: {
      const auto& d = static_cast<const Interrupcion&>(record);
      line += L(Label::CadenaInterruption) + flagText(d.eventWord) + "\t";
      line += DurationCell(d.duration);
      phases(d.phase, "0\t");
      return line;
    }
    case ExportEventLine::Rvc: {
      const auto& v = static_cast<const VRT&>(record);
      line += L(Label::CadenaRapidVoltageChange) + "\t\t";
      phases(v.phase, NumberCell(v.level, job.locale));
      return line;
    }
    case ExportEventLine::Transient: {
      line += L(Label::CadenaTransient) + "\t";
      for (int i = 0; i < 8; ++i) {
        if (!channels[static_cast<size_t>(i)]) continue;
        line += MaskBit(i, record.mask) ? "\t" + L(Label::CadenaTransient) + "\t" : std::string("\t");
      }
      return line;
    }
    case ExportEventLine::NoMeasurements: {
      const auto& d = static_cast<const Interrupcion&>(record);
      line += L(Label::CadenaNoMeasurements) + "\t";
      line += DurationCell(d.duration, true);
      for (int i = 0; i < 8; ++i) {
        if (!channels[static_cast<size_t>(i)]) continue;
        line += i == d.phase ? "0\t" : "\t";
      }
      return line;
    }
  }
  return {};
}

TextExportJob::TextExportJob(ExportSnapshot job, const ExportWriters& writers, SinkFactory sinks)
    : job_(std::move(job)), writers_(writers), sinks_(std::move(sinks)) {}

int32_t TextExportJob::Run(JobControl& control) {
  std::string error;
  std::unique_ptr<ExportSink> sink = sinks_(job_.path, error);
  if (!sink) {
    message_ = job_.texts.Text(Label::CadenaCantOpenFile) + ": " + job_.path;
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
    if (out.Failed() || written) message_ = job_.texts.Text(Label::CadenaCantWriteFile) + " " + job_.path;
    return kJobFailed;
  }
  return kJobWritten;
}

int32_t TextExportJob::WriteParameterTable(ExportOutput& out, JobControl& control) {
  const HeaderLine header = BuildHeaderLine(job_);
  out.Write(header.text);
  if (!job_.records) return kJobWritten;
  const ks::vector& records = *job_.records;
  const bool eventsOnly = job_.options.eventsOnly;
  const bool skipWaveforms = records.CountOfType(code::Waveform) > 0 && job_.appMode == ks::kAppPowerWave;
  const int32_t first = records.FirstIndexFrom(records.FirstTime());
  const int32_t last = records.LastIndexUntil(records.LatestTime());
  const int32_t count = records.ItemCount();
  control.total = count;

  // The row write rule: only flicker boxes ticked (and no other parameter or
  // flag) writes the rows that hold flicker cells.
  bool flickerOnly = job_.selection.Any();
  bool anyFlicker = false;
  for (int i = 0; i < kParamCount; ++i) {
    const auto p = static_cast<Param>(i);
    const bool flicker =
        p == Param::Pst || p == Param::Plt || p == Param::Pst1min || p == Param::PInst || p == Param::DVV;
    if (!job_.selection.Has(p)) continue;
    if (flicker) {
      anyFlicker = true;
    } else {
      flickerOnly = false;
    }
  }
  flickerOnly = flickerOnly && anyFlicker && !eventsOnly;

  RowBuilder row(job_);
  std::string timeText;
  double currentTime = 0.0;
  double nextTime = 0.0;
  // Records are read where the container keeps them, without a copy, under
  // its lock; the lock is taken for a run of records at a time, so a reader
  // on the GUI thread waits one run at most, and the bytes go to the file
  // between runs, never under the lock. The record after the current one is
  // looked at through the index alone (its type code and time stamp), which
  // leaves the current record's pointer valid, and so do the cell writers'
  // reads of the index.
  constexpr int32_t kRun = 1024;
  std::unique_lock<std::recursive_mutex> lock;
  int32_t inRun = 0;
  out.LetCallerDrain();
  for (int32_t x = 0; x < count; ++x) {
    if (!lock.owns_lock() || ++inRun == kRun || out.Full()) {
      if (lock.owns_lock()) lock.unlock();
      out.DrainWhenFull();
      lock = records.ReadLock();
      inRun = 0;
    }
    if (control.stop) return kJobFailed;
    control.done = x;
    const Base* current = records.ItemAt(x);
    if (!current) return kJobFailed;
    if (out.Failed()) return kJobFailed;
    if (skipWaveforms && current->type == code::Waveform) continue;
    if (!IsEventCode(current->type) && !eventsOnly) {
      // Records of one time stamp share the time text.
      if (timeText.empty() || current->timeStamp != currentTime) {
        timeText.assign("\r\n");
        AppendTimeText(timeText, current->timeStamp, job_.locale);
      }
      currentTime = current->timeStamp;
    }
    // The last record, and one whose next is gone, ends its row.
    bool rowEnd = true;
    if (x + 1 < count && x + 1 < records.ItemCount()) {
      if (!IsEventCode(records.InfoAt(x + 1).typeCode) && !eventsOnly) nextTime = records.TimeAt(x + 1);
      rowEnd = nextTime > currentTime;
    }
    if (x >= first && x <= last) {
      if (eventsOnly && KindOf(current->type).exportEventLine != ExportEventLine::None) {
        out.Write(EventLine(*current, job_));
      } else if (current->type < kTypeCodeCount && writers_.cells[current->type]) {
        writers_.cells[current->type](*current, row);
      }
    }
    if (!rowEnd) continue;
    // With "Only Events" the list of parameters is off: no row of cells.
    if (eventsOnly) continue;
    if (flickerOnly) {
      out.Write(row.FlushFlicker(timeText, header.plan));
    } else {
      out.WriteIn([&](std::string& bytes) { row.FlushAppending(bytes, timeText, header.plan); });
    }
  }
  control.done = count;
  return out.Failed() ? kJobFailed : kJobWritten;
}

}  // namespace ks::exporting
