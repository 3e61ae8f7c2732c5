/*
 * Gathers the cells of one table row and writes the finished line, by one of two paths. By default
 * the writers fill one string per segment, and the flush joins these in flush order with padding.
 * Between StartRows and StopRows the cells go straight into the output text while the writers move
 * forward through the columns; a step back makes Demote carry the row over to the segments. Target
 * chooses the path for every cell. Claims, harmonics flags and touched segments last until Clear
 * ends the row, while the flush and column plans are kept from row to row.
 */
#include "app/export/row_builder.h"

#include <algorithm>
#include <cstring>

#include "app/export/cell_format.h"
#include "app/model/record_bits.h"

namespace ks::exporting {

namespace {
// The order here is the order of the cells in a flicker row.
constexpr Param kFlicker[] = {Param::Pst, Param::Plt, Param::Pst1min, Param::PInst, Param::DVV};
}

// Cells are counted by their tabs: text with 2 tabs padded to 4 columns gets 2 more. Text with
// more cells than columns is kept whole, not cut.
void PadCells(std::string& out, std::string_view cells, int columns) {
  out += cells;
  const int have = CountTabs(cells);
  if (have < columns) out.append(static_cast<size_t>(columns - have), '\t');
}

RowBuilder::RowBuilder(const ExportSnapshot& job) : job_(job) {
  owner_.fill(-1);
  harmonicOwner_.fill(-1);
}

// An owner of -1 means free. If code 7 claims a segment first, code 7 goes on getting true and
// code 9 gets false until Clear frees the segment.
bool RowBuilder::Claim(int segment, uint8_t code) {
  if (segment < 0 || segment >= kSegmentCount) return false;
  int16_t& owner = owner_[static_cast<size_t>(segment)];
  if (owner < 0) owner = code;
  return owner == code;
}

bool RowBuilder::ClaimHarmonic(Param array, uint8_t code) {
  const int a = HarmonicArrayOf(array);
  if (a < 0) return false;
  int16_t& owner = harmonicOwner_[static_cast<size_t>(a)];
  if (owner < 0) owner = code;
  return owner == code;
}

uint8_t RowBuilder::ReferenceMask(ExportHeaderRef set) {
  const auto i = static_cast<size_t>(set);
  if (i >= referenceMask_.size()) return 0;
  // -1 marks a mask not looked up yet, so a mask of 0 is remembered too and the records are asked
  // once per set.
  if (referenceMask_[i] < 0) referenceMask_[i] = job_.records ? HeaderReferenceMask(*job_.records, set) : 0;
  return static_cast<uint8_t>(referenceMask_[i]);
}

std::string& RowBuilder::Target(int index, bool counted) {
  // Reset first, so that a Counted call after a writer was sent to a segment leaves the open
  // column's count alone.
  countedHere_ = false;
  if (direct_ && !demoted_) {
    if (!rowOpen_) OpenRow();
    const int column = columnOf_[static_cast<size_t>(index)];
    // With column 5 open, cells for column 5 or 8 go on in the text; cells for column 3 would land
    // behind later ones, so they demote the row.
    if (column >= 0 && column >= column_) {
      if (column > column_) MoveTo(column);
      if (counted)
        countedHere_ = true;
      else
        columnCells_ = -1;
      return *direct_;
    }
    // An earlier column (the row goes into the segments), or one the row
    // never writes (its segment gathers and is dropped).
    if (column >= 0) Demote();
  }
  std::string& s = Buffer(index);
  Touch(index, s);
  return s;
}

std::string& RowBuilder::Replaced(int index, bool counted) {
  std::string& s = Target(index, counted);
  if (&s == direct_) {
    // Cuts back to the start of the open column only; the columns before it stay in the text.
    s.resize(columnStart_);
    columnCells_ = counted ? 0 : -1;
  } else {
    s.clear();
  }
  return s;
}

void RowBuilder::Append(int segment, std::string_view cells) { Cells(segment) += cells; }

void RowBuilder::Replace(int segment, std::string_view cells) { CellsReplaced(segment) += cells; }

void RowBuilder::AppendHarmonic(Param array, int order, std::string_view cells) {
  const int a = HarmonicArrayOf(array);
  if (a < 0 || order < 0 || order >= kHarmonicSlots) return;
  // Harmonic slots are numbered after the single segments, so one index serves both; Buffer and
  // Clear split it again by the same rule.
  Cells(kSegmentCount + a * kHarmonicSlots + order) += cells;
}

const std::string& RowBuilder::Harmonic(Param array, int order) const {
  return harmonic_[static_cast<size_t>(HarmonicArrayOf(array))][static_cast<size_t>(order)];
}

std::string RowBuilder::Number(double value) const { return NumberCell(value, job_.locale); }
void RowBuilder::AppendNumber(std::string& out, double value) const { AppendNumberCell(out, value, job_.locale); }

void RowBuilder::StandardGroup(const Medida& r, Param box, int segment, const ChannelFlags& flags, int firstChannel,
                               int lastChannel, const StatusText& status) {
  // Tested before Cells, because opening a segment already moves the row to its column even if no
  // cell follows.
  if (!job_.selection.Has(box)) return;
  std::string& out = Cells(segment);
  const ExportOptions& o = job_.options;
  for (int i = firstChannel; i <= lastChannel; ++i) {
    if (!flags[static_cast<size_t>(i)]) continue;
    // A negative slot means the record has no value for the channel. Its cells are still written,
    // as 0 and an empty status, so that the later cells keep their columns.
    const int p = MaskBitSlot(i, r.mask);
    const auto at = [p](const bounded_array<float, 8>& a) {
      return p < 0 ? 0.0 : static_cast<double>(a[static_cast<size_t>(p)]);
    };
    if (o.min) AppendNumber(out, at(r.minValues));
    if (o.avg) AppendNumber(out, at(r.avgValues));
    if (o.max) AppendNumber(out, at(r.maxValues));
    if (o.status) out += p < 0 ? std::string("\t") : FormatStatusCell(status(i, p));
  }
}

void RowBuilder::SingleGroup(float minValue, float avgValue, float maxValue, Param box, int segment,
                             const std::string& statusText) {
  if (!job_.selection.Has(box)) return;
  const ExportOptions& o = job_.options;
  // Only a ticked Min empties the segment; without it the cells are added to what an earlier
  // record left there.
  std::string& out = o.min ? CellsReplaced(segment) : Cells(segment);
  if (o.min) AppendNumber(out, minValue);
  if (o.avg) AppendNumber(out, avgValue);
  if (o.max) AppendNumber(out, maxValue);
  if (o.status) out += FormatStatusCell(statusText);
}

bool RowBuilder::FlickerEmpty() const {
  for (Param p : kFlicker)
    if (!single_[static_cast<size_t>(SegmentOf(p))].empty()) return false;
  return true;
}

std::string RowBuilder::Flush(const std::string& timeText, const ColumnPlan& plan) {
  std::string out;
  FlushTo(out, timeText, plan);
  return out;
}

void RowBuilder::FlushTo(std::string& out, const std::string& timeText, const ColumnPlan& plan) {
  out.clear();
  // Room for the longest row flushed from the segments so far.
  out.reserve(flushBytes_);
  FlushAppending(out, timeText, plan);
}

void RowBuilder::PlanFlush() {
  if (flushPlanned_) return;
  for (const FlushEntry& e : FlushOrder())
    if (ConditionHolds(e.condition, job_) && job_.selection.Has(e.governing)) flushPlan_.push_back(e);
  flushPlanned_ = true;
}

// The plan is recognised by its address, so one changed in place would go unnoticed.
void RowBuilder::PlanColumns(const ColumnPlan& plan) {
  if (columnsPlanned_ == &plan) return;
  PlanFlush();
  columns_.clear();
  columnOf_.assign(kSegmentCount + kHarmonicArrayCount * kHarmonicSlots, -1);
  directPossible_ = true;
  auto add = [&](int index, int cells) {
    int16_t& column = columnOf_[static_cast<size_t>(index)];
    if (column >= 0) directPossible_ = false;  // written twice: only the segments can
    column = static_cast<int16_t>(columns_.size());
    // A single segment without header cells (a negative count) still becomes a column, of width 0,
    // since the flush writes its text regardless. A harmonic order with a negative count gets no
    // column.
    columns_.push_back({static_cast<uint16_t>(index), std::max(cells, 0)});
  };
  for (const FlushEntry& e : flushPlan_) {
    const int a = HarmonicArrayOf(e.governing);
    if (a < 0) {
      add(e.segment, plan.single[static_cast<size_t>(e.segment)]);
      continue;
    }
    for (int n = 0; n < kHarmonicSlots; ++n) {
      const int cells = plan.harmonic[static_cast<size_t>(a)][static_cast<size_t>(n)];
      if (cells >= 0) add(kSegmentCount + a * kHarmonicSlots + n, cells);
    }
  }
  // Running sums give the width of a gap by one subtraction: columns of 3, 2 and 4 cells make 0,
  // 3, 5, 9.
  cellsBefore_.assign(columns_.size() + 1, 0);
  for (size_t i = 0; i < columns_.size(); ++i) cellsBefore_[i + 1] = cellsBefore_[i] + columns_[i].cells;
  columnsPlanned_ = &plan;
}

void RowBuilder::StartRows(std::string& text, const std::string& timeText, const ColumnPlan& plan) {
  StopRows();
  PlanColumns(plan);
  // Without direct_ Target sends the cells to the segments, and FlushAppending builds the row from
  // there.
  if (!directPossible_) return;
  direct_ = &text;
  directTime_ = &timeText;
}

void RowBuilder::StopRows() {
  // Cuts off a row begun but not flushed, so the text ends with the last whole row.
  if (direct_ && rowOpen_) direct_->resize(lineStart_);
  direct_ = nullptr;
  directTime_ = nullptr;
  rowOpen_ = false;
  demoted_ = false;
  opened_.clear();
}

void RowBuilder::OpenRow() {
  lineStart_ = direct_->size();
  *direct_ += *directTime_;
  *direct_ += '\t';
  rowOpen_ = true;
  // No column yet: column_ + 1 is then 0, and the gap sums start at the row's first cell.
  column_ = -1;
  columnStart_ = direct_->size();
  opened_.clear();
}

// Pads the column being written to its cells.
void RowBuilder::CloseColumn() {
  if (column_ < 0) return;
  std::string& text = *direct_;
  // The end is taken before the padding, so Demote copies the writers' cells without the tabs
  // added here.
  opened_.back().end = text.size();
  // One writer that does not count makes the column's count unknown (-1), and its tabs are then
  // counted from the text.
  const int have = columnCells_ >= 0 ? columnCells_ : CountTabs(std::string_view(text).substr(columnStart_));
  const int cells = columns_[static_cast<size_t>(column_)].cells;
  if (have < cells) text.append(static_cast<size_t>(cells - have), '\t');
}

void RowBuilder::MoveTo(int column) {
  CloseColumn();
  // The columns between stay empty: their cells are tabs alone.
  const int32_t empty = cellsBefore_[static_cast<size_t>(column)] - cellsBefore_[static_cast<size_t>(column_ + 1)];
  std::string& text = *direct_;
  // With widths 3, 2 and 4, going from column 0 to column 2 adds 5 - 3 = 2 tabs.
  if (empty > 0) text.append(static_cast<size_t>(empty), '\t');
  column_ = column;
  columnStart_ = text.size();
  columnCells_ = 0;
  opened_.push_back({column, columnStart_, columnStart_});
}

void RowBuilder::Demote() {
  std::string& text = *direct_;
  // The open column has not been through CloseColumn, so its end is still to be set.
  if (column_ >= 0) opened_.back().end = text.size();
  for (const Opened& o : opened_) {
    const int index = columns_[static_cast<size_t>(o.column)].index;
    std::string& s = Buffer(index);
    // Touch must come before the append: it records only a segment that is still empty, and Clear
    // empties only recorded ones.
    Touch(index, s);
    s.append(text, o.start, o.end - o.start);
  }
  opened_.clear();
  // The time text goes with the line; the flush writes the one in force by then.
  text.resize(lineStart_);
  demoted_ = true;
  column_ = -1;
}

void RowBuilder::FlushAppending(std::string& out, const std::string& timeText, const ColumnPlan& plan) {
  // The short way needs the very text, time text and plan given to StartRows, compared by address.
  if (direct_ == &out && !demoted_ && directTime_ == &timeText && columnsPlanned_ == &plan) {
    // A row that got no cells is still written, as its time text and empty cells.
    if (!rowOpen_) OpenRow();
    CloseColumn();
    const int32_t empty = cellsBefore_.back() - cellsBefore_[static_cast<size_t>(column_ + 1)];
    if (empty > 0) out.append(static_cast<size_t>(empty), '\t');
    EndLine(out, lineStart_);
    // The line is finished; left open, StopRows would cut it off again.
    rowOpen_ = false;
    opened_.clear();
    // Still needed here: claims and flags end with the row, and segments without a column may have
    // gathered text.
    Clear();
    return;
  }
  // A row begun in the text goes into the segments first.
  if (direct_ && rowOpen_ && !demoted_) Demote();
  rowOpen_ = false;
  // Demotion holds for one row; the next may go straight into the text again.
  demoted_ = false;
  // Taken after Demote, which may have shortened this same text.
  const size_t start = out.size();
  out += timeText;
  out += '\t';
  PlanFlush();
  for (const FlushEntry& e : flushPlan_) {
    const int a = HarmonicArrayOf(e.governing);
    if (a < 0) {
      PadCells(out, single_[static_cast<size_t>(e.segment)], plan.single[static_cast<size_t>(e.segment)]);
      continue;
    }
    // Only the orders the header named, each padded to its cells.
    for (int n = 0; n < kHarmonicSlots; ++n) {
      const int columns = plan.harmonic[static_cast<size_t>(a)][static_cast<size_t>(n)];
      if (columns >= 0) PadCells(out, harmonic_[static_cast<size_t>(a)][static_cast<size_t>(n)], columns);
    }
  }
  EndLine(out, start);
  Clear();
  if (out.size() - start > flushBytes_) flushBytes_ = out.size() - start;
}

// Reads the segments alone, so the cells must have been gathered without StartRows. With no
// flicker text the result is empty, yet the row's other cells are still dropped.
std::string RowBuilder::FlushFlicker(const std::string& timeText, const ColumnPlan& plan) {
  std::string out;
  if (!FlickerEmpty()) {
    out = timeText + "\t";
    for (Param p : kFlicker)
      if (job_.selection.Has(p))
        PadCells(out, single_[static_cast<size_t>(SegmentOf(p))], plan.single[static_cast<size_t>(SegmentOf(p))]);
    EndLine(out, 0);
  }
  Clear();
  return out;
}

void RowBuilder::Clear() {
  // An index can stand here twice, when a segment was opened but left empty; emptying it again
  // changes nothing.
  for (uint16_t i : touched_) {
    if (i < kSegmentCount) {
      single_[i].clear();
    } else {
      const int h = i - kSegmentCount;
      harmonic_[static_cast<size_t>(h / kHarmonicSlots)][static_cast<size_t>(h % kHarmonicSlots)].clear();
    }
  }
  touched_.clear();
  taken_ = {};
  owner_.fill(-1);
  harmonicOwner_.fill(-1);
}

}  // namespace ks::exporting
