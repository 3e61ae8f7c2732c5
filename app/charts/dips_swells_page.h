// The Dips and Swells page: every dip, swell and interruption of the whole
// measurement as a point on the magnitude-duration chart over the ITIC and
// CBEMA tolerance curves, and the two classification tables below it. The
// page ignores the view's time window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/model/container.h"

namespace ks::charts {

// Counts by residual voltage (rows 80-90, 70-80, 40-70, 5-40, below 5 %) and
// duration (columns <10, 10-200, 200-500, 500-1000, 1000-5000, 5000-60000,
// above 60000 ms).
struct DipClassTable {
  std::array<std::array<uint32_t, 7>, 5> cell{};
};
// Counts by swell voltage (rows >= 120, 110-120 %) and duration (columns
// <10, 10-500, 500-5000, 5000-60000, above 60000 ms).
struct SwellClassTable {
  std::array<std::array<uint32_t, 5>, 2> cell{};
};

// Adds one to the cell the duration (ms) and voltage (% of nominal) select;
// nothing when the voltage has no row (also when it is not a number). In a
// namespace of their own: the record counters name their rows CountDip and
// CountSwell.
namespace classify {
void CountDip(DipClassTable& table, uint32_t durationMs, double percent);
void CountSwell(SwellClassTable& table, uint32_t durationMs, double percent);
}  // namespace classify

// A duration in days as whole milliseconds: rounded, negatives 0, saturated
// at 2^32 - 1; nothing for a value that is not a number.
std::optional<uint32_t> DurationMilliseconds(double days);

// The fields the page takes of one dip, swell or interruption.
struct DipsSwellsEvent {
  double durationDays = 0.0;
  float level = 0.0f;  // the extreme voltage; 0 for an interruption
  uint8_t phase = 0;
  double start = 0.0;
};
// The events of a code of the Dip layout (dips, swells) or of the
// Interrupcion layout between the store's first and latest time stamps, read
// in one walk (no record pointer is kept).
std::vector<DipsSwellsEvent> CollectDipRecords(const ks::vector& store, uint8_t typeCode);
std::vector<DipsSwellsEvent> CollectInterruptionRecords(const ks::vector& store, uint8_t typeCode);

// One classification grid as data: column widths, the grid's width and the
// texts of its cells, texts[row][column].
struct ClassGrid {
  std::vector<int> widths;
  int width = 0;
  std::vector<std::vector<std::string>> texts;
};
ClassGrid DipsGridFrame();
ClassGrid SwellsGridFrame();
void WriteDipCounts(const DipClassTable& table, ClassGrid& grid);
void WriteSwellCounts(const SwellClassTable& table, ClassGrid& grid);

// The tolerance curves: series 0-1 ITIC (top axis, microseconds), 2-3 CBEMA
// (bottom axis, cycles); the four axes by the nominal voltage and frequency;
// the legend shown. The chart's series are removed first.
void SetupDipsSwellsChart(TChart& chart, float vNom, float fNom);

// What a fill reads of the view.
struct DipsSwellsInputs {
  const ks::vector* store = nullptr;
  float vNom = 0.0f;
  std::array<bool, 8> channels{};  // `TVen::DipsSwellsChannels`
  bool eventsActive = false;       // events switch of the Voltage and Current page
};
struct DipsSwellsCounts {
  DipClassTable dips;
  SwellClassTable swells;
};
// Replaces the chart's "Dips", "Swells" and "Intr" series by new ones holding
// the shown channels' events, and counts them. A channel above 7 is skipped;
// with a nominal voltage at or below 0 no dip or swell is plotted or counted.
// The legend shows, naming the tolerance curves and the events.
DipsSwellsCounts FillDipsSwellsChart(TChart& chart, const DipsSwellsInputs& in);

// The left edges of the dips and swells grids on a desktop of this width.
struct GridPlacement {
  int dipsLeft = 0;
  int swellsLeft = 0;
};
GridPlacement PlaceDipsSwellsGrids(int desktopWidth, int dipsGridWidth);

}  // namespace ks::charts
