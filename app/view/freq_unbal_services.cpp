/*
 * Registers the filler of the frequency and unbalance page, which draws one index over a range
 * with a host built for that call.
 */
#include "app/view/freq_unbal_services.h"

#include "app/charts/freq_unbal_page.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

void InstallFreqUnbalPage(PageServices& services) {
  services.fillers[charts::kPageFreqUnbal] = [](TVen& view, int, charts::TChart* chart, int index, double from,
                                                double to, bool) {
    charts::FillFreqUnbalCharts(view, VoltsAmpsHostOf(view), chart, index, from, to);
  };
}

}  // namespace ks::view
