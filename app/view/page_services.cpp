#include "app/view/page_services.h"

#include "app/view/event_pages_services.h"
#include "app/view/harmonics_services.h"
#include "app/view/power_pages_services.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

PageServices& InstalledPageServices() {
  static PageServices services = [] {
    PageServices s;
    InstallVoltsAmpsPage(s);
    InstallEventPages(s);
    InstallHarmonicsPage(s);
    InstallPowerPages(s);
    return s;
  }();
  return services;
}

}  // namespace ks::view
