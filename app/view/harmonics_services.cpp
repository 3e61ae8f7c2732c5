/*
 * Supplies the Harmonics page with its filler, its phase-data tests and its channel-box set-up.
 * The filler gets a new host on each call, holding the current switches and callbacks through
 * which the chart code changes zoom commands, boxes and the scroll bar.
 */
#include "app/view/harmonics_services.h"

#include <QScrollBar>
#include <QTabWidget>
#include <QWidget>

#include "app/view/main_window_port.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {
namespace {

// The time scroll bar's height below the page control.
constexpr int kScrollBarRoom = 14;

}  // namespace

charts::HarmonicsHost HarmonicsHostOf(TVen& view) {
  MainWindowPort& port = CurrentMainWindowPort();
  charts::HarmonicsHost host;
  host.series = SeriesEnvOf(view);
  const SeriesFlagGroup& g = view.SeriesFlags[kSeriesHarmonics];
  // Filled by position: max, avg, min, events.
  host.harmonics = {g.max, g.avg, g.min, g.events};
  host.legendMenuChecked = port.Checked("ViewLegend");
  host.cursorsChecked = port.Checked("PopupCursors");
  host.setRedrawAllowed = [](bool on) { CurrentMainWindowPort().RedrawAllowed = on; };
  host.setBoxEnabled = [&view](std::string_view name, bool on) {
    // A name the view has no control for is ignored.
    if (QWidget* w = view.Control(name)) w->setEnabled(on);
  };
  host.loadCurrentText = view.LoadCurrentText();
  host.harmonicsPageActive = view.ActivePageIndex() == charts::kPageHarmonics;
  host.setZoomCommands = [&view](bool histogram) {
    MainWindowPort& p = CurrentMainWindowPort();
    // A histogram turns both zoom directions off; otherwise the view's own permissions decide,
    // read when the callback runs.
    const bool in = !histogram && view.ZoomInAllowed;
    const bool out = !histogram && view.ZoomOutAllowed;
    for (const char* name : {"BotonZoomMas", "ToolsZoomIn", "PopupZoomIn"}) p.SetEnabled(name, in);
    for (const char* name : {"BotonZoomMenos", "ToolsZoomOut", "PopupZoomOut", "ToolsRestoreZoom", "PopupRestoreZoom"})
      p.SetEnabled(name, out);
  };
  host.setScrollBar = [&view](bool histogram) {
    if (QWidget* bar = view.Control("BarraDesplGrafico")) bar->setVisible(!histogram);
    // The page control takes the full height when a histogram hides the bar, and else leaves 14
    // pixels for it: a view 600 high gives pages of 586.
    if (QTabWidget* pages = view.Pages())
      pages->resize(pages->width(), histogram ? view.height() : view.height() - kScrollBarRoom);
  };
  host.panelView = &view;
  return host;
}

void InstallHarmonicsPage(PageServices& services) {
  services.fillers[charts::kPageHarmonics] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                double to, bool legend) {
    charts::FillHarmonicsCharts(view, HarmonicsHostOf(view), chart, channel, from, to, legend);
  };
  services.hasVoltageHarmonicPhases = [](TVen& view) { return charts::HasHarmonicPhases(view, code::VHarm); };
  services.hasCurrentHarmonicPhases = [](TVen& view) { return charts::HasHarmonicPhases(view, code::AHarm); };
  services.hasPowerHarmonicPhases = [](TVen& view) { return charts::HasHarmonicPhases(view, code::WHarm); };
  services.setUpHarmonicsChannels = [](TVen& view) {
    // Needs the Harmonics panel to exist, as the pointer is used directly.
    const charts::GraficosPanel& p = *view.Panel(charts::kPageHarmonics);
    view.SetupHarmonicsChannelBoxes(p.exists, p.shown);
  };
}

}  // namespace ks::view
