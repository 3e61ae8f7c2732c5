/*
 * Keeps the selection state of a view consistent: the Waveform sample window, the start flags of
 * the series, the cache in use and the channels drawn for an event. The event path runs from
 * SelectWaveEvent through EventChannels, which finds the record in the store, to
 * EventChannelsOfWord, which decodes its flag word.
 */
#include "app/view/view_state.h"

#include <algorithm>

#include "app/model/event_records.h"

namespace ks::view {

// With the start window of 0 to 300, a record of 300 items or fewer answers false, and so does an
// empty one.
bool ViewState::WaveformWindowLeavesSamplesOut() const {
  const int count = measurement_.records.ItemCount();
  return WaveformFrom > 0 || WaveformTo < count;
}

void ViewState::WidenWaveformWindow() {
  const int count = measurement_.records.ItemCount();
  // At least 2, so an empty or reversed window still grows.
  const int span = std::max(2, WaveformTo - WaveformFrom);
  const int wide = span >= count / 2 ? count : 2 * span;
  int from = std::max(0, WaveformFrom);
  // With 1000 items and a window of 600 to 900, wide is 600; 600 + 600 passes the end, so the
  // window becomes 400 to 1000.
  if (from + wide > count) from = std::max(0, count - wide);
  WaveformFrom = from;
  WaveformTo = from + wide;
}

std::array<SeriesFlagGroup, kSeriesGroupCount> StartSeriesFlags() {
  std::array<SeriesFlagGroup, kSeriesGroupCount> g{};
  // A group without a `set` line keeps the defaults of SeriesFlagGroup: all but events on.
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

std::array<bool, 8> EventChannelsOfWord(uint32_t eventWord, int topol) {
  // A word of 0x40 gives phase 1, hence channels 1 and 5. A non-zero word with both bits clear
  // means phase 0, channels 0 and 4, unlike the word 0, which turns on all phases.
  const unsigned phase = (eventWord >> 6) & 3u;
  std::array<bool, 8> on{};
  for (unsigned n = 0; n < 8; ++n) {
    if (topol == 4 && n == 7)
      on[n] = false;
    else
      on[n] = eventWord == 0 || phase == n % 4;
  }
  return on;
}

ViewState::ViewState() {
  // The text block's "nde" field: not set.
  measurement_.config.nde = -1;
}

// Members are destroyed in reverse order and `measurement_` is declared last, so it would go
// before the cache that was given a pointer to its records. Resetting the cache here keeps the
// store alive longer than the cache.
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

// May answer nullptr, for example before the first RebuildCache. The view's cache pointer is dead
// after the next RebuildCache.
CacheManager* ViewState::CurrentCache() {
  // While a printed window's filler runs it reads that window's cache, even
  // when the view cache covers the same stretch (it would hand every window
  // the whole stretch).
  return ReportWindowActive ? ReportCache : Cache.get();
}

void ViewState::RebuildCache(double start, double end) {
  // Assigning the new cache directly would build it while the old one still held its memory.
  Cache.reset();
  Cache = std::make_unique<CacheManager>(start, end, &measurement_.records);
}

std::array<bool, 8> ViewState::EventChannels(int entry) const {
  if (entry < 0 || static_cast<size_t>(entry) >= EventoVessorList.size()) return {};
  const ks::vector& store = measurement_.records;
  // Held until return, because the event pointer taken from the store is read below.
  const auto lock = store.ReadLock();
  const int32_t item = EventoVessorList[static_cast<size_t>(entry)];
  // The type code is checked first since the static_cast does not verify it.
  if (item < 0 || item >= store.ItemCount() || store.InfoAt(item).typeCode != EventoVessor::kTypeCode) return {};
  const auto* event = static_cast<const EventoVessor*>(store.ItemAt(item));
  return event ? EventChannelsOfWord(event->eventWord, measurement_.config.Topol) : std::array<bool, 8>{};
}

void ViewState::SelectWaveEvent(int entry) {
  CurrentWaveEvent = entry;
  if (entry < 0 || static_cast<size_t>(entry) >= EventoVessorList.size()) return;
  // A listed entry whose record is not an event yields no channels, which clears both pages'
  // flags.
  const std::array<bool, 8> on = EventChannels(entry);
  GraficosPanel* rms = Panel(charts::kPageRMSEvent);
  for (int n = 0; n < 8; ++n) {
    WaveEventChannels[n] = RmsEventChannels[n] = on[static_cast<size_t>(n)];
    if (rms) rms->shown[n] = on[static_cast<size_t>(n)];
  }
}

}  // namespace ks::view
