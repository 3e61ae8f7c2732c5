// The Voltage and Current page's part of the view's page services: its filler
// and refill, handed what they take of the view and the main window.
#pragma once

#include "app/charts/series_helpers.h"
#include "app/charts/volts_amps_page.h"
#include "app/view/page_services.h"

namespace ks::view {

// What the series operations read of a view: its series switches, the store's
// times, the main window's events box and the nominal voltage.
charts::SeriesEnv SeriesEnvOf(const TVen& view);
// The view and the main window as the Voltage and Current page sees them.
charts::VoltsAmpsHost VoltsAmpsHostOf(TVen& view);

// Installs the page's filler and refill.
void InstallVoltsAmpsPage(PageServices& services);

}  // namespace ks::view
