// The Dips and Swells page's part of the view's page services: the chart's
// set-up after a load, its filler and the placement of the two grids.
#pragma once

#include "app/view/page_services.h"

namespace ks::view {

void InstallDipsSwellsPage(PageServices& services);

}  // namespace ks::view
