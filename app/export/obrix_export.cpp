/*
 * Exports a measurement as a trend file of comma-separated text, one row per ten-minute interval,
 * followed by an events file. Run takes the start time from the store, opens the sink, writes the
 * header for wye or delta, then asks RowCells for the cells of each interval and commits. RowCells
 * looks up a record of each class for the interval and Append writes it at a fixed width, so gaps
 * do not shift the columns. The events file is begun after the trend file is committed, and a
 * failure there leaves the job counted as written.
 */
#include "app/export/obrix_export.h"

#include <algorithm>
#include <array>
#include <limits>

#include "app/export/event_log.h"
#include "app/export/obrix_format.h"
#include "app/model/medida.h"
#include "app/model/records.h"
#include "app/model/texts/translation.h"
#include "app/model/trend_records.h"

namespace ks::exporting {

namespace obrix {

namespace {

using Cells = std::vector<float>;

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();

// The values of slots [begin, end) of an array that holds count of them (a
// count beyond the capacity is cut to it).
template <class Array>
Cells Slots(const Array& a, size_t begin, size_t end) {
  // An end past the held values is cut: slots 0 to 8 of an array holding 3 give 3 cells.
  end = std::min<size_t>(end, std::min<size_t>(a.size(), Array::capacity));
  Cells out;
  for (size_t i = begin; i < end; ++i) out.push_back(a[i]);
  return out;
}
template <class Array>
Cells Held(const Array& a) {
  return Slots(a, 0, a.size());
}
// Elements 0 to 2, whatever the count (the arrays always have room for them).
template <class Array>
Cells FirstThree(const Array& a) {
  return {a[0], a[1], a[2]};
}

// A channel block with the status words of its channels: the last channel
// held decides both flags.
struct Status {
  Cells values;
  bool unstable = false;
  bool flagged = false;
};
Status WithStatus(const Medida& r, size_t begin, size_t end) {
  Status s;
  s.values = Slots(r.avgValues, begin, end);
  for (size_t i = begin; i < begin + s.values.size(); ++i) {
    s.unstable = IsUnstable(r.statusWords[i]);
    s.flagged = IsFlagged(r.statusWords[i]);
  }
  return s;
}

// A block at its header width: missing values (and a missing record) give
// empty cells, values beyond the width are left out.
void Append(std::string& row, const std::optional<Cells>& values, size_t width) {
  // The comma goes in front because a row starts with its time. Three values at width 4 give three
  // numbers and one bare comma.
  for (size_t i = 0; i < width; ++i) {
    row += ',';
    if (values && i < values->size()) row += Number((*values)[i]);
  }
}

// The half-cycle values: per channel minimum, maximum, average; voltage
// channels (slots 0-3) under the voltage columns and current channels (4-7)
// under the current columns, each channel at its own place.
Cells HalfCycle(const Medida& r, size_t perSide) {
  Cells out(2 * perSide * 3, kEmpty);
  const size_t n = std::min<size_t>(r.minValues.size(), decltype(r.minValues)::capacity);
  auto put = [&](size_t side, size_t position, size_t i) {
    // With three places a side, slots 3 and 7 are left out; the caller's index still moves on, so
    // the values after them stay with their channels.
    if (position >= perSide) return;
    // Slot 5 with four a side is side 1, position 1: (4 + 1) times 3 puts its minimum at 15,
    // maximum at 16 and average at 17.
    const size_t at = (side * perSide + position) * 3;
    out[at] = r.minValues[i];
    out[at + 1] = r.maxValues[i];
    out[at + 2] = r.avgValues[i];
  };
  // The mask is used if it has as many bits as there are values. Otherwise the values are halved:
  // six give positions 0 to 2 on both sides, and seven give three voltage and four current
  // channels.
  if (static_cast<size_t>(MaskBitCount(r.mask)) == n) {
    size_t i = 0;
    for (int slot = 0; slot < 8; ++slot) {
      if (!((r.mask >> slot) & 1)) continue;
      put(slot < 4 ? 0 : 1, static_cast<size_t>(slot % 4), i++);
    }
  } else {
    // A mask that does not tell the channels: voltage first, then current.
    for (size_t i = 0; i < n; ++i) put(i < n / 2 ? 0 : 1, i < n / 2 ? i : i - n / 2, i);
  }
  return out;
}

Cells Harmonics(const VHarm& r) {
  Cells out;
  // The three values of order 2 come first, then those of order 3. Orders 2 to 25 make 24 times 3
  // = 72 cells, the width RowCells passes to Append.
  for (size_t order = 2; order <= 25; ++order)
    for (size_t table = 0; table < 3; ++table) out.push_back(r.harmonics[table][order].avg.real);
  return out;
}

}  // namespace

// The first class in this fixed order with voltage counts wins; 0 means none, and RowCells tests
// it as false.
uint8_t ThdClass(const RecordCounts& counts) {
  for (uint8_t c : {code::THD_SF, code::THD_SR, code::THD_GF, code::THD_GR})
    if (counts.HasVoltage(c)) return c;
  return 0;
}

std::optional<double> StartTime(const ks::vector& store) {
  const std::vector<ItemInfo> items = store.ItemsOfType(code::UnbalanceVn);
  if (items.empty()) return std::nullopt;
  int32_t first = items.front().index;
  // Picks the lowest store index without comparing times, and does not rely on the order of the
  // list.
  for (const ItemInfo& i : items) first = std::min(first, i.index);
  // ItemAt gives a bare pointer into the store, so the lock is held until the time has been copied
  // out.
  const auto lock = store.ReadLock();
  const Base* r = store.ItemAt(first);
  if (!r) return std::nullopt;
  return r->timeStamp;
}

// The order and widths of the Append calls fix the columns: 128 cells for wye and 118 for delta,
// the two flags included, whatever the interval holds. Keep them in step with the header lines.
// job.records must not be null; Run checks it.
std::string RowCells(const ExportSnapshot& job, double from, double to) {
  const ks::vector& s = *job.records;
  const bool wye = job.topol == 0;
  const bool current5 = job.tipo == '5';
  const size_t phases = 3;
  const size_t channels = wye ? 4 : 3;
  auto avg = [](const Medida& r) { return Held(r.avgValues); };
  auto first3 = [](const auto& r) -> Cells {
    if constexpr (std::is_base_of_v<Pst, std::decay_t<decltype(r)>>)
      return FirstThree(r.values);
    else
      return FirstThree(r.avgValues);
  };
  auto minMaxAvg = [](const UnbalanceVn& r) { return Cells{r.minValue, r.maxValue, r.avgValue}; };
  auto single = [](const UnbalanceVn& r) { return Cells{r.avgValue}; };

  std::optional<Cells> voltage;
  std::optional<Status> current;
  if (current5) {
    voltage = NewestRecordBetween<RMSVoltPhN>(s, code::RMSVoltPhN, from, to, avg);
    if (!voltage) voltage = NewestRecordBetween<RMSVoltPhPh>(s, code::RMSVoltPhPh, from, to, avg);
    current = NewestRecordBetween<RMSCurrent>(s, code::RMSCurrent, from, to,
                                              [](const Medida& r) { return WithStatus(r, 0, 8); });
  } else {
    auto both = NewestRecordBetween<Medida>(s, code::Medida, from, to, [](const Medida& r) {
      const size_t n = std::min<size_t>(r.avgValues.size(), decltype(r.avgValues)::capacity);
      // One record holds both sides: of eight values, slots 0 to 3 are voltage and 4 to 7 current,
      // the latter with their status words.
      return std::make_pair(Slots(r.avgValues, 0, n / 2), WithStatus(r, n / 2, n));
    });
    if (both) {
      voltage = both->first;
      current = both->second;
    }
  }
  std::string row;
  // Without a current record both flags are 0, while the current cells below stay empty.
  row += current && current->unstable ? ",1" : ",0";
  row += current && current->flagged ? ",1" : ",0";
  Append(row, voltage, channels);
  Append(row, current ? std::optional<Cells>(current->values) : std::nullopt, channels);

  std::optional<Cells> thd;
  if (current5) {
    if (const uint8_t c = ThdClass(job.counts)) thd = NewestRecordBetween<THD_GF>(s, c, from, to, first3);
  } else {
    thd = NewestRecordBetween<THD>(s, code::THD, from, to, first3);
  }
  Append(row, thd, phases);
  Append(row, NewestRecordBetween<VHarm>(s, code::VHarm, from, to, Harmonics), 24 * phases);
  Append(row,
         NewestRecordBetween<MedidaHalfCycle>(s, code::MedidaHalfCycle, from, to,
                                              [&](const Medida& r) { return HalfCycle(r, channels); }),
         2 * channels * 3);
  Append(row,
         current5 ? NewestRecordBetween<Frecuencia10s>(s, code::Frecuencia10s, from, to, minMaxAvg)
                  : NewestRecordBetween<Frecuencia>(s, code::Frecuencia, from, to, minMaxAvg),
         3);
  Append(row, NewestRecordBetween<UnbalanceVn>(s, code::UnbalanceVn, from, to, single), 1);
  Append(row, NewestRecordBetween<Plt>(s, code::Plt, from, to, first3), phases);
  Append(row, NewestRecordBetween<Mains1V3s>(s, code::Mains1V3s, from, to, avg), channels);
  Append(row, NewestRecordBetween<Mains2V3s>(s, code::Mains2V3s, from, to, avg), channels);
  Append(row, NewestRecordBetween<UnbalanceVz>(s, code::UnbalanceVz, from, to, single), 1);
  Append(row, NewestRecordBetween<Pst>(s, code::Pst, from, to, first3), phases);
  return row;
}

}  // namespace obrix

// The parameter job is already moved from when eventsPath_ is set, so the path is read from job_;
// this needs job_ declared before eventsPath_ in the class.
ObrixExportJob::ObrixExportJob(ExportSnapshot job, SinkFactory sinks)
    : job_(std::move(job)), sinks_(std::move(sinks)), eventsPath_(obrix::EventsFileName(job_.path)) {}

int32_t ObrixExportJob::Run(JobControl& control) {
  using obrix::kTenMinutes;
  message_.clear();
  if (!job_.records) return kJobFailed;
  const ks::vector& store = *job_.records;
  // Tested before the sink is opened, so a measurement without a start time creates no file.
  const std::optional<double> t0 = obrix::StartTime(store);
  if (!t0) {
    message_ = texts::Translate(
        "The measurement holds no unbalance records, so the Obrix export has no start time. No file was written.");
    return kJobFailed;
  }
  std::string error;
  std::unique_ptr<ExportSink> sink = sinks_(job_.path, error);
  if (!sink) {
    message_ = FailureMessage(job_.texts.Text(texts::Label::CadenaCantOpenFile) + ":", job_.path, error);
    return kJobFailed;
  }
  auto cantWrite = [&](const std::string& reason) {
    message_ = FailureMessage(job_.texts.Text(texts::Label::CadenaCantWriteFile), job_.path, reason);
    return kJobFailed;
  };
  const bool wye = job_.topol == 0;
  const std::string start = obrix::TimeText(*t0 - kTenMinutes, job_.locale);
  std::string text = wye ? obrix::WyeHeaderLine1() + obrix::WyeHeaderLine2(start)
                         : obrix::DeltaHeaderLine1() + obrix::DeltaHeaderLine2(start);
  const double latest = store.LatestTime();
  // An estimate for the progress: data ending 25 minutes after t0 gives 2 + 2 = 4, though three
  // rows are written. That is why done is set to total at the end.
  control.total = latest >= *t0 ? static_cast<int64_t>((latest - *t0) / kTenMinutes) + 2 : 1;
  double from = *t0 - kTenMinutes;
  double to = *t0;
  int64_t rows = 0;
  constexpr size_t kBlock = 1 << 16;
  while (to <= latest) {
    if (control.stop) return kJobFailed;
    text += obrix::TimeText(to, job_.locale) + obrix::RowCells(job_, from, to) + "\r\n";
    from = to;
    to += kTenMinutes;
    // Repeated addition can drift; a step that overshoots the latest time by no more than 0.0001
    // is pulled back to it, so the last row is not lost.
    if (to - latest > 0.0 && to - latest <= 0.0001) to = latest;
    control.done = ++rows;
    if (rowObserver_) rowObserver_(rows);
    if (text.size() >= kBlock) {
      if (!sink->Write(obrix::Utf16LeBytes(text))) return cantWrite(sink->Reason());
      text.clear();
    }
  }
  if (control.stop) return kJobFailed;
  // Writes what is left, which is the header alone when the latest time lies before t0 and the
  // loop did not run.
  if (!sink->Write(obrix::Utf16LeBytes(text))) return cantWrite(sink->Reason());
  if (!sink->Commit(error)) return cantWrite(error);
  sink.reset();
  control.done = control.total.load();

  std::string eventsError;
  // The trend file is already committed, so this failure sets a message but does not fail the job.
  if (ConvertEventLog(eventsPath_, job_.monitorEvents, job_.locale, sinks_, eventsError) != kJobWritten)
    message_ = FailureMessage(texts::Translate("The trend file was written, but the events file could not be written:"),
                              eventsPath_, eventsError);
  return kJobWritten;
}

int32_t ExportObrixCsvThread(ObrixExportJob& job, JobControl& control) { return job.Run(control); }

void InstallObrixExport() {
  // The constructor takes the snapshot by value, so the job works on its own copy.
  InstallObrixJobFactory(
      [](const ExportSnapshot& job) -> std::unique_ptr<ExportJob> { return std::make_unique<ObrixExportJob>(job); });
}

}  // namespace ks::exporting
