// The Flicker page's part of the view's page services.
#pragma once

#include "app/view/page_services.h"

namespace ks::view {

void InstallFlickerPage(PageServices& services);

}  // namespace ks::view
