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

#include "app/export/columns.h"
#include "app/export/snapshot.h"
#include "app/model/medida.h"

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
  std::string& Open(int segment) {
    std::string& s = single_[static_cast<size_t>(segment)];
    Touch(segment, s);
    return s;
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
  // The flush entries that stand in this job's rows.
  std::vector<FlushEntry> flushPlan_;
  bool flushPlanned_ = false;
  size_t flushBytes_ = 0;
  std::array<int16_t, kHarmonicArrayCount> harmonicOwner_{};
  std::array<int16_t, 3> referenceMask_{-1, -1, -1};
};

// Pads cells to `columns` empty cells more when they hold fewer tabs.
void PadCells(std::string& out, std::string_view cells, int columns);

}  // namespace ks::exporting
