// The Power Harmonics page: the dispatcher of one channel chart (box states
// by the records and the chosen view, zoom commands, the time scroll bar) and
// its three views: the spectrum of the window, and against time the THD,
// orders and K-factor, or the orders' phase angles.
#pragma once

#include <string>

#include "app/charts/trend_page_host.h"

namespace ks::charts {

inline constexpr int kPowerOrders = 51;

// The order boxes: `ArmW0`..`ArmW11` for orders 0..11, `ArmWRest` for 12..50.
const char* PowerOrderBox(int order);

// Ticked and enabled flags of the 51 orders, read from the boxes.
struct PowerHarmonicsOrderSelection {
  bool ticked[kPowerOrders] = {};
  bool enabled[kPowerOrders] = {};
  bool AnyTicked() const;
  bool AnyEnabled() const;
};
PowerHarmonicsOrderSelection ReadPowerOrderSelection(const FillerView& view);

// Ticks at most one box (order 3, else THD, else K-factor), quietly.
void ApplyPowerHarmonicsAutoSelection(FillerView& view, const TrendPageHost& host,
                                      const PowerHarmonicsOrderSelection& selection);

// "%H1 L1N (%)", "%RMS Total (%)" and the like.
std::string PowerHarmonicsAxisTitle(const Configuration& config, int channel);
// Whether anything the page's boxes tick is recorded for the channel: the
// orders by their harmonic records (by phase only), THD and K-factor by theirs
// (also for the total).
bool PowerHarmonicsDrawsChannel(const FillerView& view, int channel);

// Line colour of an order in the time evolution or the phase-angle view.
TColor PowerOrderColour(int order, bool phaseAngle);

void FillPowerHarmonicsCharts(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                              double end, bool showLegend);
void FillPowerHarmonicsSpectrum(FillerView& view, const TrendPageHost& host, TChart* chart, int channel, double start,
                                double end, bool showLegend);
void FillPowerHarmonicsTimeEvolution(FillerView& view, const TrendPageHost& host, TChart* chart, int channel,
                                     double start, double end, bool showLegend);
void FillPowerHarmonicsPhaseAngles(FillerView& view, const TrendPageHost& host, TChart* chart, int channel,
                                   double start, double end, bool showLegend);

}  // namespace ks::charts
