// The tab-delimited text export job: the choice of output, the walk over the
// view's whole container with its grouping of records into rows, the row
// write rule (the flicker rule), the event lines of "Only Events", and the
// table of cell writers by type code through which each record gives its cells.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/export/columns.h"
#include "app/export/export_job.h"
#include "app/export/row_blocks.h"
#include "app/export/row_builder.h"
#include "app/export/snapshot.h"
#include "app/model/base.h"
#include "app/model/event_list.h"
#include "app/model/record_kinds.h"

namespace ks::exporting {

// The cells one record gives to the row (`CellWriter`, row_blocks.h): the
// writers of the record kinds fill the table; a kind without a writer gives
// no cells, yet takes part in the grouping.

// The waveform and event tables, written instead of the parameter table when
// the choice of output asks for them; returns a job result code.
using TableWriter = int32_t (*)(const ExportSnapshot& job, ExportOutput& out, JobControl& control);

struct ExportWriters {
  std::array<CellWriter, kTypeCodeCount> cells{};
  TableWriter tables = nullptr;
  void Register(uint8_t code, CellWriter writer) {
    if (code < kTypeCodeCount) cells[code] = writer;
  }
};

// The program's writers (the cells of every type code and the tables are
// registered here by their part of the export).
ExportWriters& ProgramWriters();

// True when the job writes the waveform and event tables instead of the
// parameter table.
bool WritesTables(const ExportSnapshot& job);

// The event line of a listed event (ended by CR LF), a cell under each of
// the header's event columns: date, time, type, duration in seconds, the
// channels it was held on, the unit of its level, then its level under its
// channel's column (the others empty).
std::string EventLine(const ListedEvent& event, const ExportSnapshot& job);
// The same of one event record; empty for a record without one.
std::string EventLine(const Base& record, const ExportSnapshot& job);

class TextExportJob : public ExportJob {
 public:
  TextExportJob(ExportSnapshot job, const ExportWriters& writers, SinkFactory sinks = OpenTemporaryFileSink);
  int32_t Run(JobControl& control) override;
  const std::string& Message() const override { return message_; }
  const ExportSnapshot& snapshot() const { return job_; }
  // The parameter table's formatting threads (1: all on the job's thread)
  // and the records of a block, rows allowing; the text is the same for any.
  void SetFormatting(int threads, int32_t blockRecords) {
    formatThreads_ = threads;
    blockRecords_ = blockRecords;
  }

 private:
  int32_t WriteParameterTable(ExportOutput& out, JobControl& control);
  int32_t WriteEventLines(ExportOutput& out, JobControl& control);

  ExportSnapshot job_;
  const ExportWriters& writers_;
  SinkFactory sinks_;
  std::string message_;
  int formatThreads_ = DefaultFormatThreads();
  int32_t blockRecords_ = 4096;
};

}  // namespace ks::exporting
