// The Obrix trend export: one row per 10-minute interval from the first
// unbalance record to the end of the measurement, each holding the newest
// record of every class of the fixed column set, then the events file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/export/export_job.h"
#include "app/export/snapshot.h"
#include "app/model/container.h"

namespace ks::exporting {

// The records of a class between from and to (both included) that carry the
// type code: from the index range of the store's time searches, the newest
// first when newestOnly, else in store order. Each record is handed to take
// at once, under the store's lock (a record pointer lasts only until the next
// container call), and take's results are returned; a record whose time lies
// outside the bounds is passed over (the searches answer 0 when nothing
// qualifies).
template <class T, class Take>
auto SelectRecordsBetween(const ks::vector& store, uint8_t typeCode, double from, double to, Take&& take,
                          bool newestOnly = false) {
  using Value = std::invoke_result_t<Take&, const T&>;
  std::vector<Value> out;
  const auto lock = store.ReadLock();
  if (store.IsEmpty() || from > to) return out;
  const int32_t first = store.FirstIndexFrom(from);
  const int32_t last = store.LastIndexUntil(to);
  for (int32_t k = last; k >= first; --k) {
    const int32_t i = newestOnly ? k : first + (last - k);
    if (store.InfoAt(i).typeCode != typeCode) continue;
    const Base* record = store.ItemAt(i);
    if (!record || record->timeStamp < from || record->timeStamp > to) continue;
    out.push_back(take(static_cast<const T&>(*record)));
    if (newestOnly) break;
  }
  return out;
}

// The newest such record's values, or nothing.
template <class T, class Take>
auto NewestRecordBetween(const ks::vector& store, uint8_t typeCode, double from, double to, Take&& take) {
  using Value = std::invoke_result_t<Take&, const T&>;
  auto list = SelectRecordsBetween<T>(store, typeCode, from, to, std::forward<Take>(take), true);
  return list.empty() ? std::optional<Value>() : std::optional<Value>(std::move(list.front()));
}

namespace obrix {

// The cells of one row after its time (UNSTABLE, FLAGGED, then every block at
// its header width: a missing record gives empty cells, fewer channels are
// padded, values beyond the width are left out), without the line end.
std::string RowCells(const ExportSnapshot& job, double from, double to);
// The THD class feeding the THD columns of instrument type '5' (the first of
// THD_SF, THD_SR, THD_GF, THD_GR with voltage records); 0 when none has any.
uint8_t ThdClass(const RecordCounts& counts);
// The time stamp of the first unbalance record, or nothing.
std::optional<double> StartTime(const ks::vector& store);

}  // namespace obrix

// The job: the trend file at job.path (already completed by the dialog),
// then the events file beside it. Both go through temporary files renamed at
// success; a cancel, a failure or a refusal leaves earlier files as they
// were. Result 0 when the trend file was written (an events file that could
// not be written leaves a message), 1 otherwise.
class ObrixExportJob : public ExportJob {
 public:
  ObrixExportJob(ExportSnapshot job, SinkFactory sinks = OpenTemporaryFileSink);
  int32_t Run(JobControl& control) override;
  const std::string& Message() const override { return message_; }
  const std::string& EventsPath() const { return eventsPath_; }
  // Called after each row with the rows written so far (tests stop a run at
  // a given row this way).
  void SetRowObserver(std::function<void(int64_t rows)> observer) { rowObserver_ = std::move(observer); }

 private:
  ExportSnapshot job_;
  SinkFactory sinks_;
  std::string eventsPath_;
  std::string message_;
  std::function<void(int64_t)> rowObserver_;
};

// The body the dialog hands to its worker: runs the job.
int32_t ExportObrixCsvThread(ObrixExportJob& job, JobControl& control);

// Installs the job as the dialog's Obrix export (done once at program start).
void InstallObrixExport();

}  // namespace ks::exporting
