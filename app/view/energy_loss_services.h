// The Energy Losses page's controls in the view: the two combos filled after
// the load, the boxes they set, and the chart refill of a selection; the
// Power Unbalance boxes' refill of the total chart.
#pragma once

#include "app/view/page_services.h"

namespace ks::view {

void FillEnergyLossCombos(TVen& view);
void UpdateEnergyLossBoxes(TVen& view);
void CBEnergyLossesSelect(TVen& view);
void CBEnergyLossesClick(TVen& view);
// Refills or hides chart 3 of the Power Unbalance panel, whatever page is
// active.
void CheckLoadUnbalanceClick(TVen& view);

void InstallEnergyLossControls(PageServices& services);

}  // namespace ks::view
