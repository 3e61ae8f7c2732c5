// Fixed tables of the chart panels: which page each of a view window's 18
// panels serves, and the trace colour entries of each page.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ks::charts {

constexpr int kPanelCount = 18;
constexpr int kPanelCharts = 8;
constexpr int kPanelColours = 57;
constexpr int kUnitExponentRows = 18;

// `ViewPageIndex` values of the chart pages.
enum ViewPage : int {
  kPageSummary = 0,
  kPageSpreadsheet = 1,
  kPageVoltsAmps = 2,
  kPageStatistics = 3,
  kPageDipsSwells = 4,
  kPageEventProfiles = 5,
  kPageTransients = 6,
  kPageFreqUnbal = 7,
  kPagePower = 8,
  kPagePowerUnbalance = 9,
  kPageEnergy = 10,
  kPageEnergyLosses = 11,
  kPageFlicker = 12,
  kPageRVC = 13,
  kPageMainsSignaling = 14,
  kPagePowerHarmonics = 15,
  kPageWaveform = 16,
  kPageInrush = 17,
  kPageScreens = 18,
  kPageHarmonics = 19,
  kPageWaveEvent = 20,
  kPageRMSEvent = 21,
  kPagePowerWave = 22,
  kPageMotorAnalyzer = 23
};

// Page of each panel slot, in the order the view window holds its panels.
extern const int kPanelSlotPage[kPanelCount];
// Slot of a page's panel, -1 for a page without a panel.
int PanelSlotOfPage(int page);
// Chart positions of a page that take part when a chart is looked up on the
// active page: 0..7, Motor Analyzer 0..3, the single-chart wave pages 0.
int PanelPositionCount(int page);

// Trace colour entries of a page in table order: (entry, `TraceColorTable`
// value name). Empty for pages without colours.
std::vector<std::pair<int, std::string>> PageColourEntries(int page);

}  // namespace ks::charts
