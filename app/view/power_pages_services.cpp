#include "app/view/power_pages_services.h"

#include <QComboBox>

#include "app/charts/energy_losses_page.h"
#include "app/charts/energy_page.h"
#include "app/charts/mains_signaling_page.h"
#include "app/charts/panel_tables.h"
#include "app/charts/power_unbalance_page.h"
#include "app/charts/window_copies.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

charts::TrendPageHost TrendPageHostOf(TVen& view) {
  charts::TrendPageHost host;
  host.series = SeriesEnvOf(view);
  host.legendMenuChecked = CurrentMainWindowPort().Checked("ViewLegend");
  // The view's own ticks run no click handler, so the fillers' ticks start
  // no refill in the middle of a fill.
  host.enableMenuItem = [](std::string_view name, bool on) { CurrentMainWindowPort().SetEnabled(name, on); };
  host.panelView = &view;
  host.energyInterval = view.EnergyInterval;
  host.lossInterval = view.EnergyLossInterval;
  if (auto* types = qobject_cast<QComboBox*>(view.Control("CBLossesType")))
    host.lossesTypeIndex = types->currentIndex();
  return host;
}

void InstallPowerPages(PageServices& services) {
  services.fillers[charts::kPagePowerUnbalance] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                     double to, bool legend) {
    charts::FillPowerUnbalanceCharts(view, TrendPageHostOf(view), chart, channel, from, to, legend);
    charts::ReleaseSpareWindowCopies();
  };
  services.fillers[charts::kPageEnergy] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                             double to, bool legend) {
    charts::FillEnergyCharts(view, TrendPageHostOf(view), chart, channel, from, to, legend);
  };
  services.fillers[charts::kPageEnergyLosses] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                   double to, bool legend) {
    charts::FillEnergyLossCharts(view, TrendPageHostOf(view), chart, channel, from, to, legend);
    charts::ReleaseSpareWindowCopies();
  };
  services.fillers[charts::kPageMainsSignaling] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                     double to, bool legend) {
    charts::FillMainsSignalingCharts(view, TrendPageHostOf(view), chart, channel, from, to, legend);
  };
}

}  // namespace ks::view
