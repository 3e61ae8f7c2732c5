/*
 * Installs the fillers of the power unbalance, energy, energy losses, power harmonics and mains
 * signaling pages. Each filler builds a new TrendPageHost from the view and the main window, then
 * passes it to the chart code with the chart, channel and time range. The host mixes values read
 * at that moment with callbacks that act on live controls, so it serves one fill and is not kept.
 */
#include "app/view/power_pages_services.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollBar>
#include <QTabWidget>

#include "app/charts/energy_losses_page.h"
#include "app/charts/energy_page.h"
#include "app/charts/mains_signaling_page.h"
#include "app/charts/panel_tables.h"
#include "app/charts/power_harmonics_page.h"
#include "app/charts/power_unbalance_page.h"
#include "app/charts/window_copies.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {

// Several callbacks hold the view by reference and panelView points to it, so the host must not
// outlive the view. Checks, zoom permissions and intervals are copies: a change made during the
// fill does not show in them.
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
  // Without the combo box the host keeps its default losses type.
  if (auto* types = qobject_cast<QComboBox*>(view.Control("CBLossesType")))
    host.lossesTypeIndex = types->currentIndex();
  // The Power Harmonics page's box changes run their handlers as a click
  // would; a disabled box is set quietly.
  host.clickBox = [&view](std::string_view name, bool on) {
    auto* b = qobject_cast<QAbstractButton*>(view.Control(name));
    // A click toggles the box, so one already in the wanted state must be left alone or it would
    // flip.
    if (!b || b->isChecked() == on) return;
    // Qt ignores click() on a disabled button, so that case has to set the state directly.
    if (b->isEnabled())
      b->click();
    else
      view.SetPageBoxChecked(name, on);
  };
  host.setBoxEnabled = [&view](std::string_view name, bool on) {
    if (QWidget* w = view.Control(name)) w->setEnabled(on);
  };
  host.enableZoomIn = [](bool on) { CurrentMainWindowPort().EnableZoomIn(on); };
  host.enableZoomOut = [](bool on) { CurrentMainWindowPort().EnableZoomOut(on); };
  host.enableRestoreZoom = [](bool on) { CurrentMainWindowPort().EnableRestoreZoom(on); };
  host.canZoomIn = view.ZoomInAllowed;
  host.canZoomOut = view.ZoomOutAllowed;
  host.oldBuildFile = view.OldBuildFile();
  // The page control takes the room the hidden scroll bar leaves.
  host.showTimeScrollBar = [&view](bool on) {
    if (auto* bar = view.ControlAs<QScrollBar>("BarraDesplGrafico")) bar->setVisible(on);
  };
  host.popupCursorsChecked = CurrentMainWindowPort().Checked("PopupCursors");
  const SeriesFlagGroup& harmonics = view.SeriesFlags[kSeriesPowerHarmonics];
  // The values are given by position, so their order must match the fields of the host's
  // powerHarmonics.
  host.powerHarmonics = {harmonics.max, harmonics.avg, harmonics.min, harmonics.events};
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
  services.fillers[charts::kPagePowerHarmonics] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                     double to, bool legend) {
    charts::FillPowerHarmonicsCharts(view, TrendPageHostOf(view), chart, channel, from, to, legend);
  };
  services.fillers[charts::kPageMainsSignaling] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                     double to, bool legend) {
    // The four boxes whose click handler is swapped around the fill; a box missing from this list
    // would keep its handler while the filler has the others detached.
    constexpr const char* kBoxes[] = {"CheckMains1V3s", "CheckMains2V3s", "CheckMains1", "CheckMains2"};
    // The callback holds the view and the local box list by reference, so it is valid only during
    // this call. Called with true it points the boxes at the empty handler, so that ticks set by
    // the filler start no click handling; called with false it puts the page's own handler back.
    charts::FillMainsSignalingCharts(
        view, TrendPageHostOf(view), chart, channel, from, to, legend, [&view, &kBoxes](bool detach) {
          for (const char* box : kBoxes)
            view.SetPageBoxHandler(box, detach ? "EmptyClickHandler" : "ClickCheckboxesMainsSign");
        });
  };
}

}  // namespace ks::view
