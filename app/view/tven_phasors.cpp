// The view's phasor window: opened from the View menu, it follows the cursor.
#include <cmath>

#include "app/charts/panel_tables.h"
#include "app/charts/phasors.h"
#include "app/model/event_records.h"
#include "app/model/record_kinds.h"
#include "app/view/phasor_window.h"
#include "app/view/tven.h"

namespace ks::view {

charts::PhasorReading TVen::PhasorsAtCursor(double x) {
  const ks::vector& store = measurement().records;
  if (ActivePageIndex() == charts::kPageWaveEvent)
    if (const EventoVessor* e = CurrentWaveEventRecord())
      return charts::WaveEventPhasorsAt(*e, measurement().config.FNom > 0 ? measurement().config.FNom : 50.0, x);
  const bool waveformRun = !store.ItemsOfType(code::Waveform).empty();
  if (waveformRun) {
    const int item = ActivePageIndex() == charts::kPageWaveform ? static_cast<int>(std::lround(x))
                                                                : charts::WaveformItemNear(store, x);
    return charts::WaveformPhasorsAt(store, measurement().config, item);
  }
  CacheManager* cache = CurrentCache();
  return cache ? charts::TrendPhasorsAt(*cache, x) : charts::PhasorReading();
}

void TVen::CursorMovedTo(double x) {
  if (!phasorWindow_ || !phasorWindow_->isVisible()) return;
  // An axis that counts something else than time (a harmonic order, a
  // transient's sample) leaves the reading where it is.
  if (ActivePageIndex() != charts::kPageWaveform) {
    DateTime first = 0.0, latest = 0.0;
    if (!RecordTimes(first, latest) || x < first - 1.0 || x > latest + 1.0) return;
  }
  phasorWindow_->Show(PhasorsAtCursor(x));
}

void TVen::ShowPhasorWindow() {
  if (!phasorWindow_) {
    phasorWindow_ = new PhasorWindow(this);
    // Before any cursor: the run's first sample, the shown event's first
    // sample, or the time window's start.
    double x = WindowStart;
    if (ActivePageIndex() == charts::kPageWaveform) x = 0.0;
    if (const EventoVessor* e = CurrentWaveEventRecord(); e && ActivePageIndex() == charts::kPageWaveEvent)
      x = e->sampleTimes.size() > 0 ? e->sampleTimes[0] : 0.0;
    phasorWindow_->Show(PhasorsAtCursor(x));
    phasorWindow_->PlaceBeside(this);
  }
  phasorWindow_->show();
  phasorWindow_->raise();
}

}  // namespace ks::view
