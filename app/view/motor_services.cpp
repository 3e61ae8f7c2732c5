/*
 * Registers the filler of the motor analyzer page, which builds a fresh host from the view on each
 * call and then releases spare window copies.
 */
#include "app/view/motor_services.h"

#include "app/charts/motor_page.h"
#include "app/charts/window_copies.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

void InstallMotorAnalyzerPage(PageServices& services) {
  services.fillers[charts::kPageMotorAnalyzer] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                    double to, bool legend) {
    // The host keeps only a pointer to this local, so it must be declared here and outlive the
    // fill call.
    const charts::ChartPageHost page = VoltsAmpsHostOf(view);
    charts::PowerHost host;
    host.page = &page;
    host.setMainItemEnabled = [](std::string_view name, bool on) { CurrentMainWindowPort().SetEnabled(name, on); };
    charts::FillMotorAnalyzerCharts(view, host, chart, channel, from, to, legend);
    charts::ReleaseSpareWindowCopies();
  };
}

}  // namespace ks::view
