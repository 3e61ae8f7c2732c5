#include "app/export/row_builder.h"

#include <algorithm>

#include "app/export/cell_format.h"
#include "app/model/record_bits.h"

namespace ks::exporting {

namespace {
constexpr Param kFlicker[] = {Param::Pst, Param::Plt, Param::Pst1min, Param::PInst, Param::DVV};
}

void PadCells(std::string& out, std::string_view cells, int columns) {
  out += cells;
  const int have = static_cast<int>(std::count(cells.begin(), cells.end(), '\t'));
  for (int i = have; i < columns; ++i) out += '\t';
}

RowBuilder::RowBuilder(const ExportSnapshot& job) : job_(job) {
  owner_.fill(-1);
  harmonicOwner_.fill(-1);
}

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
  if (referenceMask_[i] < 0) referenceMask_[i] = job_.records ? HeaderReferenceMask(*job_.records, set) : 0;
  return static_cast<uint8_t>(referenceMask_[i]);
}

void RowBuilder::Append(int segment, std::string_view cells) {
  std::string& s = single_[static_cast<size_t>(segment)];
  Touch(segment, s);
  s += cells;
}

void RowBuilder::Replace(int segment, std::string_view cells) {
  std::string& s = single_[static_cast<size_t>(segment)];
  Touch(segment, s);
  s = cells;
}

void RowBuilder::AppendHarmonic(Param array, int order, std::string_view cells) {
  const int a = HarmonicArrayOf(array);
  if (a < 0 || order < 0 || order >= kHarmonicSlots) return;
  std::string& s = harmonic_[static_cast<size_t>(a)][static_cast<size_t>(order)];
  Touch(kSegmentCount + a * kHarmonicSlots + order, s);
  s += cells;
}

const std::string& RowBuilder::Harmonic(Param array, int order) const {
  return harmonic_[static_cast<size_t>(HarmonicArrayOf(array))][static_cast<size_t>(order)];
}

std::string RowBuilder::Number(double value) const { return NumberCell(value, job_.locale); }
void RowBuilder::AppendNumber(std::string& out, double value) const { AppendNumberCell(out, value, job_.locale); }

void RowBuilder::StandardGroup(const Medida& r, Param box, int segment, const ChannelFlags& flags, int firstChannel,
                               int lastChannel, const StatusText& status) {
  if (!job_.selection.Has(box)) return;
  std::string& out = single_[static_cast<size_t>(segment)];
  Touch(segment, out);
  const ExportOptions& o = job_.options;
  for (int i = firstChannel; i <= lastChannel; ++i) {
    if (!flags[static_cast<size_t>(i)]) continue;
    const int p = MaskBitSlot(i, r.mask);
    const auto at = [p](const bounded_array<float, 8>& a) {
      return p < 0 ? 0.0 : static_cast<double>(a[static_cast<size_t>(p)]);
    };
    if (o.min) out += Number(at(r.minValues));
    if (o.avg) out += Number(at(r.avgValues));
    if (o.max) out += Number(at(r.maxValues));
    if (o.status) out += p < 0 ? std::string("\t") : FormatStatusCell(status(i, p));
  }
}

void RowBuilder::SingleGroup(float minValue, float avgValue, float maxValue, Param box, int segment,
                             const std::string& statusText) {
  if (!job_.selection.Has(box)) return;
  std::string& out = single_[static_cast<size_t>(segment)];
  Touch(segment, out);
  const ExportOptions& o = job_.options;
  if (o.min) out = Number(minValue);
  if (o.avg) out += Number(avgValue);
  if (o.max) out += Number(maxValue);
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
  out.reserve(flushBytes_);
  FlushAppending(out, timeText, plan);
}

void RowBuilder::FlushAppending(std::string& out, const std::string& timeText, const ColumnPlan& plan) {
  const size_t start = out.size();
  out += timeText;
  out += '\t';
  if (!flushPlanned_) {
    for (const FlushEntry& e : FlushOrder())
      if (ConditionHolds(e.condition, job_) && job_.selection.Has(e.governing)) flushPlan_.push_back(e);
    flushPlanned_ = true;
  }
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
