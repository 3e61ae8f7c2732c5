// The Energy page: the running totals (or the energy of each interval) of
// the ticked energy kinds for one channel chart (3 the total), with the dips
// and swells of phase 0 and the channel's interruptions as marks.
#pragma once

#include "app/charts/trend_page_host.h"

namespace ks::charts {

// One kind of the page, in drawing order.
struct EnergyKind {
  const char* box;
  const char* caption;  // shipped caption of the box
  uint8_t code;
  CountRow count;
  int colours;  // first entry of the kind's triple in the panel's colour table
  const char* unit;
  bool averageForInstrument;  // drawn from the averages for `Tipo` '4' and 'F'
};
extern const EnergyKind kEnergyKindTable[5];

// Unticks the boxes of kinds without records, then ticks the first kind with
// records when none is ticked; each tick quiet (no handler, no refill).
void NormaliseEnergyBoxes(FillerView& view, const TrendPageHost& host);

void FillEnergyCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start, double end,
                      bool showLegend);

}  // namespace ks::charts
