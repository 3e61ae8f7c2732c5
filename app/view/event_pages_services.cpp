/*
 * Connects the event and waveform pages to their chart fillers. Each installed filler builds a
 * fresh host from the view and the main window, so it works with the settings of that moment, adds
 * what its page needs and calls the chart function. Pages that step through numbered entries get a
 * selector that also updates the main window's number list. The two pages using the power-wave
 * scroll bar work on a copy of its state, written back to the widget after the fill.
 */
#include "app/view/event_pages_services.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "app/charts/event_profile_page.h"
#include "app/charts/inrush_page.h"
#include "app/charts/rvc_page.h"
#include "app/charts/transients_page.h"
#include "app/charts/wave_event_pages.h"
#include "app/charts/waveform_page.h"
#include "app/model/qorv_auxiliares.h"
#include "app/view/main_window_port.h"
#include "app/view/scroll_window.h"
#include "app/view/transients_services.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"

namespace ks::view {
namespace {

// Filled by position, so the order here must stay that of the fields of SeriesSwitches.
charts::SeriesSwitches SwitchesOf(const SeriesFlagGroup& g) { return {g.max, g.avg, g.min, g.events}; }

charts::ChannelFlags FlagsOf(const bool (&flags)[8]) {
  charts::ChannelFlags out{};
  std::copy(flags, flags + 8, out.begin());
  return out;
}

// The selector over n entries: an index it does not hold shows nothing.
std::function<int(int)> SelectorOver(int n) {
  // The count is captured by value when the filler runs. With n = 3, index 2 comes back as 2,
  // while 3 and -5 both give -1; the number list receives the raw index in each case.
  return [n](int index) {
    CurrentMainWindowPort().SetNumberList(n, index);
    return index >= 0 && index < n ? index : -1;
  };
}

// The power-wave scroll bar as the fillers found it, and back.
charts::ScrollBarState ReadBar(const QScrollBar* bar) {
  charts::ScrollBarState s;
  // Without a bar the default state goes to the filler, and ApplyBar then has nothing to write.
  if (!bar) return s;
  s.visible = bar->isVisible();
  // The state always starts at 0, so the maximum is the bar's whole scroll total.
  s.minimum = 0;
  s.maximum = ScrollTotal(*bar);
  s.pageSize = bar->pageStep();
  s.position = bar->value();
  return s;
}

void ApplyBar(QScrollBar* bar, const charts::ScrollBarState& s) {
  if (!bar) return;
  // Changing the range or position would otherwise emit valueChanged and run its handlers in the
  // middle of a fill.
  const QSignalBlocker quiet(bar);
  // SetScrollWindow gets a length and an offset from zero: minimum 100, maximum 500 and position
  // 150 become total 400 and position 50.
  SetScrollWindow(*bar, s.maximum - s.minimum, s.pageSize, s.position - s.minimum);
  bar->setVisible(s.visible);
}

}  // namespace

// Gathers switches, lists and callbacks for one fill. Some callbacks hold the view by reference,
// so the host must not outlive it.
charts::EventPageHost EventPageHostOf(TVen& view) {
  MainWindowPort& port = CurrentMainWindowPort();
  charts::EventPageHost host;
  host.legendMenu = port.Checked("ViewLegend");
  host.cursorsMenu = port.Checked("ViewCursors");
  // Looks the port up at call time instead of keeping the reference taken above.
  host.traceColor = [](const std::string& name) { return CurrentMainWindowPort().TraceColor(name); };
  host.updateEventButtons = [&view] { CurrentMainWindowPort().UpdateEventButtons(view); };
  host.panelView = &view;
  host.profileList = view.ProfileList;
  host.eventList = view.EventoVessorList;
  host.currentEvent = view.CurrentWaveEvent;
  host.waveformChannels = FlagsOf(view.WaveformChannelsShown);
  host.powerWaveChannels = FlagsOf(view.PowerWaveChannelsShown);
  host.transientChannels = FlagsOf(view.TransientChannels);
  host.waveEventChannels = FlagsOf(view.WaveEventChannels);
  host.eventProfiles = SwitchesOf(view.SeriesFlags[kSeriesEventProfiles]);
  host.inrush = SwitchesOf(view.SeriesFlags[kSeriesInrush]);
  host.rmsEvent = SwitchesOf(view.SeriesFlags[kSeriesRmsEvent]);
  host.powerWaveBase = view.FirstPowerWaveItem;
  host.transientCount = view.Counts[charts::CountTransitorio];
  host.detailText = view.WaveEventDetailText();
  host.series = SeriesEnvOf(view);
  host.bindZoomHandlers = [&view](charts::TChart& chart) { BindChartZoom(view, chart, false); };
  return host;
}

void InstallEventPages(PageServices& services) {
  using charts::TChart;
  services.fillers[charts::kPageInrush] = [](TVen& view, int, TChart* chart, int item, double, double, bool legend) {
    charts::EventPageHost host = EventPageHostOf(view);
    host.selectNumber = SelectorOver(view.CountInrushCurrent);
    charts::FillInrushChart(view, host, chart, item, legend);
  };
  services.fillers[charts::kPageEventProfiles] = [](TVen& view, int, TChart* chart, int channel, double entry, double,
                                                    bool legend) {
    charts::EventPageHost host = EventPageHostOf(view);
    host.selectNumber = SelectorOver(static_cast<int>(view.ProfileList.size()));
    // The entry travels in the filler's double range argument but is a list index, hence the cast.
    charts::FillEventProfileChart(view, host, chart, channel, static_cast<int>(entry), legend);
  };
  services.fillers[charts::kPageTransients] = [](TVen& view, int, TChart* chart, int item, double from, double to,
                                                 bool legend) {
    charts::EventPageHost host = EventPageHostOf(view);
    host.selectNumber = SelectorOver(host.transientCount);
    // The sample rate depends on the frequency measured for this item, so it is worked out again
    // for each fill.
    const int rate = SampleRateForFrequency(MeasuredFrequency(view.measurement().records, item));
    charts::FillTransientsPage(view, host, chart, item, static_cast<int>(from), static_cast<int>(to), rate, legend);
  };
  services.fillers[charts::kPageWaveform] = [](TVen& view, int, TChart* chart, int, double from, double to, bool) {
    charts::EventPageHost host = EventPageHostOf(view);
    charts::FillWaveformChart(view, host, chart, static_cast<int>(from), static_cast<int>(to));
  };
  // The view keeps the power-wave window in item indices; the filler counts
  // waveform positions from the first waveform record.
  services.fillers[charts::kPagePowerWave] = [](TVen& view, int, TChart* chart, int, double from, double to, bool) {
    charts::EventPageHost host = EventPageHostOf(view);
    auto* bar = view.ControlAs<QScrollBar>("ScrollBarPowerWave");
    charts::ScrollBarState state = ReadBar(bar);
    // The host holds a pointer to this local, so state has to live until the filler has returned.
    host.scrollBar = &state;
    const int base = view.FirstPowerWaveItem;
    // With the first power-wave item at 40, a window of 50 to 90 becomes positions 10 to 50.
    charts::FillPowerWaveChart(view, host, chart, static_cast<int>(from) - base, static_cast<int>(to) - base);
    // Must follow the fill, which is what may have changed the state.
    ApplyBar(bar, state);
  };
  services.fillers[charts::kPageWaveEvent] = [](TVen& view, int, TChart* chart, int, double, double, bool) {
    charts::EventPageHost host = EventPageHostOf(view);
    host.selectNumber = SelectorOver(static_cast<int>(view.EventoVessorList.size()));
    auto* bar = view.ControlAs<QScrollBar>("ScrollBarPowerWave");
    charts::ScrollBarState state = ReadBar(bar);
    host.scrollBar = &state;
    charts::FillWaveEventChart(view, host, chart);
    ApplyBar(bar, state);
  };
  services.fillers[charts::kPageRMSEvent] = [](TVen& view, int, TChart* chart, int channel, double, double,
                                               bool legend) {
    charts::EventPageHost host = EventPageHostOf(view);
    host.selectNumber = SelectorOver(static_cast<int>(view.EventoVessorList.size()));
    charts::FillRmsEventChart(view, host, chart, channel, legend);
  };
  services.fillers[charts::kPageRVC] = [](TVen& view, int, TChart* chart, int, double from, double to, bool) {
    // Here from and to stay doubles, while the waveform fillers above cut them to whole indices.
    charts::FillRvcChart(view, EventPageHostOf(view), chart, from, to);
  };
}

}  // namespace ks::view
