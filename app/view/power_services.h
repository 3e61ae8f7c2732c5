// The Power page's part of the view's page services.
#pragma once

#include "app/view/page_services.h"

namespace ks::view {

void InstallPowerPage(PageServices& services);

}  // namespace ks::view
