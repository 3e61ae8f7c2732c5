/*
 * Fills the Flicker page's charts for a channel and range with a host built anew each time, and
 * releases spare window copies once the fill is done.
 */
#include "app/view/flicker_services.h"

#include "app/charts/flicker_page.h"
#include "app/charts/window_copies.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

void InstallFlickerPage(PageServices& services) {
  services.fillers[charts::kPageFlicker] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                              double to, bool legend) {
    charts::FillFlickerCharts(view, VoltsAmpsHostOf(view), chart, channel, from, to, legend);
    charts::ReleaseSpareWindowCopies();
  };
}

}  // namespace ks::view
