#include "app/view/view_state.h"

namespace ks::view {

std::array<SeriesFlagGroup, kSeriesGroupCount> StartSeriesFlags() {
  std::array<SeriesFlagGroup, kSeriesGroupCount> g{};
  auto set = [&](SeriesGroup i, bool mx, bool av, bool mn, bool ev) { g[i] = {mx, av, mn, ev}; };
  set(kSeriesVoltsAmps, true, true, true, true);
  set(kSeriesFreqUnbal, true, true, true, false);
  set(kSeriesPower, true, true, true, false);
  set(kSeriesMainsSignaling, true, true, true, false);
  set(kSeriesPowerHarmonics, true, true, true, false);
  set(kSeriesEventProfiles, true, false, true, false);
  set(kSeriesEnergyBoxes, false, true, false, false);
  set(kSeriesInrush, true, false, true, false);
  set(kSeriesHarmonics, true, true, true, false);
  set(kSeriesMotorAnalyzer, true, true, true, true);
  set(kSeriesPowerUnbalance, true, true, true, false);
  set(kSeriesEnergyLosses, false, true, false, false);
  set(kSeriesRmsEvent, true, true, true, false);
  return g;
}

ViewState::ViewState() {
  // The text block's "nde" field: not set.
  measurement_.config.nde = -1;
}

ViewState::~ViewState() {
  MonitorLimits.reset();
  ViewLoaded = false;
  Cache.reset();
}

GraficosPanel* ViewState::Panel(int page) {
  const int slot = charts::PanelSlotOfPage(page);
  return slot < 0 ? nullptr : &Panels[slot];
}

const GraficosPanel* ViewState::Panel(int page) const {
  const int slot = charts::PanelSlotOfPage(page);
  return slot < 0 ? nullptr : &Panels[slot];
}

CacheManager* ViewState::CurrentCache() {
  // While a printed window's filler runs it reads that window's cache, even
  // when the view cache covers the same stretch (it would hand every window
  // the whole stretch).
  return ReportWindowActive ? ReportCache : Cache.get();
}

void ViewState::RebuildCache(double start, double end) {
  Cache.reset();
  Cache = std::make_unique<CacheManager>(start, end, &measurement_.records);
}

}  // namespace ks::view
