// The columns of the text export's parameter table: the row segments in
// their fixed order, the header line that names them, and the plan of how
// many cells each segment (and each harmonic order) stands for, which the row
// flush pads to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/export/export_params.h"
#include "app/export/snapshot.h"
#include "app/model/record_kinds.h"

namespace ks::exporting {

// A row segment: the parameter whose box or flag governs it, and one more for
// the current column that records of the Medida kind fill when the
// instrument type is not '5' (the RMSCurrent records fill Param::Current).
inline constexpr int kSegmentCurrentMedida = kParamCount;
inline constexpr int kSegmentCount = kParamCount + 1;
constexpr int SegmentOf(Param p) { return Index(p); }

// The eleven harmonic arrays, slot n for harmonic order n.
inline constexpr int kHarmonicArrayCount = 11;
inline constexpr int kHarmonicSlots = 52;
// The array of a parameter, or -1 for a single segment.
int HarmonicArrayOf(Param p);

// When a segment stands in the row.
enum class SegmentCondition : uint8_t { Always, AppMode1, NotAppMode1, Tipo5, NotTipo5 };

struct FlushEntry {
  Param governing;
  int segment;
  SegmentCondition condition;
};
// The row's segments after the time cell, in their written order (166
// entries: with the time cell, the 167 positions of a row).
const std::vector<FlushEntry>& FlushOrder();
bool ConditionHolds(SegmentCondition c, const ExportSnapshot& job);

// Cells each segment stands for in the header; -1 where the header named
// nothing (no group, or a harmonic order that the header left out).
struct ColumnPlan {
  std::array<int, kSegmentCount> single;
  std::array<std::array<int, kHarmonicSlots>, kHarmonicArrayCount> harmonic;
  ColumnPlan() {
    single.fill(-1);
    for (auto& a : harmonic) a.fill(-1);
  }
};

// The unit of a parameter's values as the rows write them ("W", "%", the
// configuration's currency for the costs; empty for a number without one,
// such as a power factor), which the titles of its value columns name.
std::string ColumnUnit(Param p, const ExportSnapshot& job);

// The header line (UTF-8): "Date", "Time", the groups of the ticked
// parameters and, with "Only Events", the event columns, each title closed
// by a tab but the last, which CR LF ends.
struct HeaderLine {
  std::string text;
  ColumnPlan plan;
};
HeaderLine BuildHeaderLine(const ExportSnapshot& job);

// The channel mask of the reference record of a header set (the cos-phi or
// the loss groups): the first item among 0..count-2 of the set, else the last
// item; 0 for an empty container.
uint8_t HeaderReferenceMask(const ks::vector& records, ExportHeaderRef set);

// True for the wirings without a neutral (1, 4, 6, 8): the voltage and
// current series groups leave their neutral out.
constexpr bool ThreeWireTopology(int32_t topol) { return topol == 1 || topol == 4 || topol == 6 || topol == 8; }

// The voltage name of line i (0-4) and the current name of line i (0-4) by
// the view's wiring and naming convention.
const std::string& VoltageName(const ExportSnapshot& job, int line);
const std::string& CurrentName(const ExportSnapshot& job, int line);

}  // namespace ks::exporting
