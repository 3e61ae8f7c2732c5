// The Harmonics page's part of the view's page services: its filler, the
// phase-data tests and the channel boxes of the page, handed what they take
// of the view and the main window.
#pragma once

#include "app/charts/harmonics_page.h"
#include "app/view/page_services.h"

namespace ks::view {

// The view and the main window as the Harmonics page sees them.
charts::HarmonicsHost HarmonicsHostOf(TVen& view);

// Installs the page's filler, phase tests and channel-box set-up.
void InstallHarmonicsPage(PageServices& services);

}  // namespace ks::view
