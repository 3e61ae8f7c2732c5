// The power-analysis pages' part of the view's page services (Power
// Unbalance, Energy, Mains Signaling): their fillers, handed what they take
// of the view and the main window.
#pragma once

#include "app/charts/trend_page_host.h"
#include "app/view/page_services.h"

namespace ks::view {

// The view and the main window as the power-analysis pages see them.
charts::TrendPageHost TrendPageHostOf(TVen& view);

void InstallPowerPages(PageServices& services);

}  // namespace ks::view
