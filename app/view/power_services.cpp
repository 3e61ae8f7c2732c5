#include "app/view/power_services.h"

#include "app/charts/power_page.h"
#include "app/charts/window_copies.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

void InstallPowerPage(PageServices& services) {
  services.fillers[charts::kPagePower] = [](TVen& view, int, charts::TChart* chart, int channel, double from, double to,
                                            bool legend) {
    const charts::ChartPageHost page = VoltsAmpsHostOf(view);
    charts::PowerHost host;
    host.page = &page;
    host.firstFillDone = [&view] { view.PowerFirstFill = false; };
    host.setMainItemEnabled = [](std::string_view name, bool on) { CurrentMainWindowPort().SetEnabled(name, on); };
    charts::FillPowerCharts(view, host, chart, channel, from, to, legend);
    charts::ReleaseSpareWindowCopies();
  };
}

}  // namespace ks::view
