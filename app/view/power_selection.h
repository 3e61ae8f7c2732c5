// Which charts of the Power page the ticked quantities leave without data:
// the totals-only selections, and the phase charts they hide.
#pragma once

#include "app/charts/filler_view.h"

namespace ks::view {

// At least one quantity without phase values is ticked on the Power page and
// none with phase values, by the columns of power mode 0 (Unified) ...
bool TotalOnlyPowerSelection(const charts::FillerView& view);
// ... and of power modes 1 (Classic) and 2 (IEEE).
bool TotalOnlyPowerSelectionClassic(const charts::FillerView& view);
// Channel 0 only: hidden when the selection of the measurement's power mode
// is totals only (any other mode hides nothing).
bool PowerChannelHidden(const charts::FillerView& view, int channel);
// The same test for the phase channels 0..2.
bool PowerPhaseHidden(const charts::FillerView& view, int channel);

}  // namespace ks::view
