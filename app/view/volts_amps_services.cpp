#include "app/view/volts_amps_services.h"

#include <QWidget>

#include "app/charts/kit/chart_widget.h"
#include "app/charts/window_copies.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"

namespace ks::view {
namespace {

charts::SeriesSwitches SwitchesOf(const SeriesFlagGroup& g) { return {g.max, g.avg, g.min, g.events}; }

// The toolbar's height above the page's charts.
constexpr int kToolbarHeight = 22;

}  // namespace

charts::SeriesEnv SeriesEnvOf(const TVen& view) {
  charts::SeriesEnv env;
  env.voltsAmps = SwitchesOf(view.SeriesFlags[kSeriesVoltsAmps]);
  env.freqUnbal = SwitchesOf(view.SeriesFlags[kSeriesFreqUnbal]);
  env.power = SwitchesOf(view.SeriesFlags[kSeriesPower]);
  env.motorAnalyzer = SwitchesOf(view.SeriesFlags[kSeriesMotorAnalyzer]);
  env.energyLosses = SwitchesOf(view.SeriesFlags[kSeriesEnergyLosses]);
  env.storeTime = view.measurement().storeTimeStamp;
  DateTime first = 0.0, latest = 0.0;
  if (view.RecordTimes(first, latest)) {
    env.firstItemTime = first;
    env.lastItemTime = latest;
  }
  env.eventsGraph = CurrentMainWindowPort().Checked("EventsGraph");
  env.vNom = view.measurement().config.VNom;
  env.recordingInterval = view.measurement().config.recordingInterval;
  return env;
}

charts::VoltsAmpsHost VoltsAmpsHostOf(TVen& view) {
  charts::VoltsAmpsHost host;
  host.series = SeriesEnvOf(view);
  host.mainBoxChecked = [](std::string_view name) { return CurrentMainWindowPort().Checked(name); };
  host.legendMenuChecked = CurrentMainWindowPort().Checked("ViewLegend");
  host.setRedrawAllowed = [](bool on) { CurrentMainWindowPort().RedrawAllowed = on; };
  host.retireBox = [&view](std::string_view name) {
    if (QWidget* w = view.Control(name)) {
      w->setEnabled(false);
      w->setVisible(false);
    }
  };
  host.panelView = &view;
  host.layoutPanel = [&view](charts::GraficosPanel& panel) {
    if (const charts::ChartSheet* sheet = view.Sheet(charts::kPageVoltsAmps))
      panel.LayoutPanel(sheet->width(), sheet->height(), kToolbarHeight);
  };
  return host;
}

void InstallVoltsAmpsPage(PageServices& services) {
  services.fillers[charts::kPageVoltsAmps] = [](TVen& view, int, charts::TChart* chart, int channel, double from,
                                                double to, bool legend) {
    charts::FillVoltsAmpsCharts(view, VoltsAmpsHostOf(view), chart, channel, from, to, legend);
    charts::ReleaseSpareWindowCopies();
  };
  services.redrawVoltsAmpsPage = [](TVen& view) { charts::RedrawVoltsAmpsPage(view, VoltsAmpsHostOf(view)); };
  services.setUpVoltsAmpsChannels = [](TVen& view) { view.SetupVoltsAmpsChannelBoxes(); };
}

}  // namespace ks::view
