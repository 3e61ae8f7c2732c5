/*
 * Builds the single table of page services on first request by passing it through the installer of
 * each page part, then hands out the same object every time.
 */
#include "app/view/page_services.h"

#include "app/view/dips_swells_services.h"
#include "app/view/energy_loss_services.h"
#include "app/view/event_pages_services.h"
#include "app/view/flicker_services.h"
#include "app/view/freq_unbal_services.h"
#include "app/view/harmonics_services.h"
#include "app/view/motor_services.h"
#include "app/view/power_pages_services.h"
#include "app/view/power_services.h"
#include "app/view/screens_services.h"
#include "app/view/transients_services.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

PageServices& InstalledPageServices() {
  // Installers write into the local table they are given and must not call InstalledPageServices,
  // since re-entering the initialisation of a static is undefined. Where two fill the same slot,
  // the later one wins.
  static PageServices services = [] {
    PageServices s;
    InstallVoltsAmpsPage(s);
    InstallEventPages(s);
    InstallHarmonicsPage(s);
    InstallPowerPages(s);
    InstallDipsSwellsPage(s);
    InstallFreqUnbalPage(s);
    InstallFlickerPage(s);
    InstallPowerPage(s);
    InstallScreensPage(s);
    InstallMotorAnalyzerPage(s);
    InstallTransientsPage(s);
    InstallEnergyLossControls(s);
    return s;
  }();
  return services;
}

}  // namespace ks::view
