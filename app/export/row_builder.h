// One row of the text export's parameter table while it gathers: the row
// segments, the harmonic arrays, the harmonics-taken flags, and the two cell
// groups most record kinds give their cells with. The cell writers of the
// record kinds work only through this interface.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/export/cell_format.h"
#include "app/export/columns.h"
#include "app/export/snapshot.h"
#include "app/model/medida.h"
#include "app/model/record_kinds.h"

namespace ks::exporting {

enum class HarmonicsKind : uint8_t { Voltage, Current, Power };

class RowBuilder {
 public:
  explicit RowBuilder(const ExportSnapshot& job);

  const ExportSnapshot& job() const { return job_; }

  // Cells go to a segment (SegmentOf(param), or kSegmentCurrentMedida).
  void Append(int segment, std::string_view cells);
  // The segment's whole text becomes the cell (the Min cell of a single-value group).
  void Replace(int segment, std::string_view cells);
  // The segment's text, for a writer that appends its cells in place.
  std::string& Open(int segment) { return Cells(segment); }
  // The same emptied first: the writer's cells replace the segment's.
  std::string& OpenReplacing(int segment) { return CellsReplaced(segment); }
  // The same for a writer that says how many cells it wrote (Counted), so
  // the row need not count them again.
  std::string& OpenCounted(int segment) { return Target(segment, true); }
  std::string& OpenCountedReplacing(int segment) { return Replaced(segment, true); }
  void Counted(int cells) {
    if (countedHere_ && columnCells_ >= 0) columnCells_ += cells;
  }
  // Cells of harmonic order n (0-50) of an array parameter.
  void AppendHarmonic(Param array, int order, std::string_view cells);

  // A segment (or a harmonic array) holds the cells of one record kind a
  // row: the first kind that claims it; records of that kind go on adding
  // to it, records of another kind feeding the same column give none.
  bool Claim(int segment, uint8_t code);
  bool ClaimHarmonic(Param array, uint8_t code);

  // The channel mask of the header's reference record of a set (the cos-phi
  // and loss groups), looked up once per job.
  uint8_t ReferenceMask(ExportHeaderRef set);
  // Gives the mask of a set beforehand (a builder that must not call the
  // container).
  void SetReferenceMask(ExportHeaderRef set, uint8_t mask) {
    const auto i = static_cast<size_t>(set);
    if (i < referenceMask_.size()) referenceMask_[i] = mask;
  }

  // A writer's plan of a type code's cells, made once per job at its first
  // record (what the job's options fix: the groups that stand, their
  // channels); words of the writer's own packing. Null until made.
  const std::vector<uint32_t>* CodePlan(uint8_t code) const { return codePlanned_[code] ? &codePlans_[code] : nullptr; }
  std::vector<uint32_t>& MakeCodePlan(uint8_t code) {
    codePlanned_[code] = true;
    codePlans_[code].clear();
    return codePlans_[code];
  }

  bool HarmonicsTaken(HarmonicsKind k) const { return taken_[static_cast<size_t>(k)]; }
  void SetHarmonicsTaken(HarmonicsKind k) { taken_[static_cast<size_t>(k)] = true; }
  // The harmonic orders the cells fill: first to end - 1 (2 and 26 in the
  // monitor mode, else 0 and 51).
  int FirstOrder() const { return job_.appMode == 1 ? 2 : 0; }
  int EndOrder() const { return job_.appMode == 1 ? 26 : 51; }

  // The unit-and-status text of a channel (its number) at its packed slot.
  using StatusText = std::function<std::string(int channel, int slot)>;

  // The standard cell group: for each flagged channel of first..last, the
  // Min, Avg, Max cells of the ticked series at the channel's packed slot,
  // then its status cell. A channel the record holds no channel at or below
  // gets value 0 and a lone status tab.
  void StandardGroup(const Medida& record, Param box, int segment, const ChannelFlags& flags, int firstChannel,
                     int lastChannel, const StatusText& status);
  // The single-value cell group: the Min cell replaces the segment, Avg and
  // Max cells follow, then one status cell.
  void SingleGroup(float minValue, float avgValue, float maxValue, Param box, int segment,
                   const std::string& statusText);

  // A number cell in the job's locale ("#.##0\t").
  std::string Number(double value) const;
  void AppendNumber(std::string& out, double value) const;

  // Segment texts (for the flush and for tests).
  const std::string& Segment(int segment) const { return single_[static_cast<size_t>(segment)]; }
  const std::string& Harmonic(Param array, int order) const;
  bool FlickerEmpty() const;

  // Writes the row (the time text first) in the flush order with every
  // segment padded to the cells its header group names, ended by CR LF in
  // place of its last tab, then empties the segments and clears the
  // harmonics-taken flags.
  std::string Flush(const std::string& timeText, const ColumnPlan& plan);
  // The same into a text the caller keeps (its room is reused row by row).
  void FlushTo(std::string& out, const std::string& timeText, const ColumnPlan& plan);
  // The same appended to a text.
  void FlushAppending(std::string& out, const std::string& timeText, const ColumnPlan& plan);
  // Rows written straight into a text: from StartRows to StopRows the cells
  // of a row go into `text` in the row's column order as the writers give
  // them, the empty cells between them padded as the plan says, and
  // FlushAppending into that text ends the row. A writer that comes back to
  // an earlier column, or a change of the time text within a row, moves the
  // row's cells into the segments, and its flush writes them as before: the
  // bytes are the same either way. timeText is read when a row begins.
  void StartRows(std::string& text, const std::string& timeText, const ColumnPlan& plan);
  void StopRows();
  // The time text changed: a row begun in the text goes into the segments.
  void TimeTextChanged() {
    if (direct_ && rowOpen_ && !demoted_) Demote();
  }
  // The flicker rule: the time text and the ticked flicker segments only.
  std::string FlushFlicker(const std::string& timeText, const ColumnPlan& plan);
  void Clear();

 private:
  const ExportSnapshot& job_;
  std::array<std::string, kSegmentCount> single_;
  std::array<std::array<std::string, kHarmonicSlots>, kHarmonicArrayCount> harmonic_;
  std::array<bool, 3> taken_{};
  std::array<int16_t, kSegmentCount> owner_{};
  // The segments and harmonic slots written since the last flush (harmonic
  // slot a * kHarmonicSlots + n after the single segments), so a flush
  // empties only those.
  std::vector<uint16_t> touched_;
  void Touch(int index, const std::string& text) {
    if (text.empty()) touched_.push_back(static_cast<uint16_t>(index));
  }
  // The text a writer appends the cells of a segment or harmonic slot
  // (index as in touched_) to: the row's text when the row goes straight
  // into it, else the segment's own.
  std::string& Cells(int index) { return Target(index, false); }
  std::string& CellsReplaced(int index) { return Replaced(index, false); }
  std::string& Target(int index, bool counted);
  std::string& Replaced(int index, bool counted);
  std::string& Buffer(int index) {
    if (index < kSegmentCount) return single_[static_cast<size_t>(index)];
    const int h = index - kSegmentCount;
    return harmonic_[static_cast<size_t>(h / kHarmonicSlots)][static_cast<size_t>(h % kHarmonicSlots)];
  }
  void PlanFlush();
  void PlanColumns(const ColumnPlan& plan);
  void OpenRow();
  void MoveTo(int column);
  void CloseColumn();
  void Demote();

  // The row's columns in their written order (a segment, or a harmonic
  // order the header named), each with the cells the header gives it.
  struct Column {
    uint16_t index;
    int32_t cells;
  };
  std::vector<Column> columns_;
  std::vector<int32_t> cellsBefore_;  // the cells of the columns before each, one more at the end
  std::vector<int16_t> columnOf_;     // by segment or harmonic slot; -1: not written in the row
  const ColumnPlan* columnsPlanned_ = nullptr;
  bool directPossible_ = false;  // no segment stands twice in the row
  // The row going straight into a text.
  struct Opened {
    int column;
    size_t start, end;
  };
  std::string* direct_ = nullptr;
  const std::string* directTime_ = nullptr;
  bool rowOpen_ = false;
  bool demoted_ = false;
  size_t lineStart_ = 0;
  int column_ = -1;  // the column being written
  size_t columnStart_ = 0;
  int columnCells_ = -1;      // the cells of the column as its writers counted them; -1: unknown
  bool countedHere_ = false;  // the last counted writer writes into the row's text
  std::vector<Opened> opened_;
  // The flush entries that stand in this job's rows.
  std::vector<FlushEntry> flushPlan_;
  bool flushPlanned_ = false;
  size_t flushBytes_ = 0;
  std::array<int16_t, kHarmonicArrayCount> harmonicOwner_{};
  std::array<std::vector<uint32_t>, kTypeCodeCount> codePlans_;
  std::array<bool, kTypeCodeCount> codePlanned_{};
  std::array<int16_t, 3> referenceMask_{-1, -1, -1};
};

// Pads cells to `columns` empty cells more when they hold fewer tabs.
void PadCells(std::string& out, std::string_view cells, int columns);

}  // namespace ks::exporting
