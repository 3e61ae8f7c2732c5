// The handlers of the view's page toolbars: which charts they refill, with
// which arguments, and what they change on the main window. The fillers read
// the boxes themselves.
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/model/records.h"
#include "app/view/energy_loss_services.h"
#include "app/view/power_selection.h"
#include "app/view/scroll_window.h"
#include "app/view/tven.h"

namespace ks::view {

using namespace ks::charts;

// These are static members, so the remembered scales are shared by all views, one entry per chart
// of the page.
TVen::RememberedScale TVen::EnergyPlainScale[4], TVen::EnergyAggregatedScale[4];
TVen::RememberedScale TVen::LossPlainScale[4], TVen::LossAggregatedScale[4];

namespace {

// A box of a page toolbar and the counter that must be present for it to
// draw something.
struct BoxCounter {
  const char* box;
  CountRow row;
};

// Decides whether the first chart of the page is shown: one ticked box whose counter is present is
// enough.
const BoxCounter kFreqChart0Boxes[] = {
    {"CheckFrequency", CountFrecuencia}, {"CheckFrequency10s", CountFrecuencia10s}, {"CheckUnbalVn", CountUnbalanceVn},
    {"CheckUnbalVz", CountUnbalanceVz},  {"CheckUnbalAn", CountUnbalanceAn},        {"CheckUnbalAz", CountUnbalanceAz},
    {"CBHzTol", CountFrecTol},           {"CBHzTolPerc", CountFrecTolPerc},         {"CBHzMod", CountFrecMod},
    {"CBHzModPerc", CountFrecModPerc},
};
const BoxCounter kFreqChart1Boxes[] = {
    {"CheckSequenceVpos", CountSequenceVpos},
    {"CheckSequenceVneg", CountSequenceVneg},
    {"CheckSequenceVzero", CountSequenceVzero},
    {"CheckSequenceApos", CountSequenceApos},
    {"CheckSequenceAneg", CountSequenceAneg},
    {"CheckSequenceAzero", CountSequenceAzero},
    {"CBVImbal", CountVoltImbal},
    {"CBAImbal", CountAmpImbal},
};

// Both arrays are indexed by chart number and must keep the same order, so that a box and its menu
// item change together.
const char* const kChannelBoxes[4] = {"Canal1", "Canal2", "Canal3", "Canal4"};
const char* const kChannelItems[4] = {"ViewChannels1", "ViewChannels2", "ViewChannels3", "ViewChannels4"};

// A channel box and its menu item unticked and disabled.
void ChannelOff(MainWindowPort& port, int chart) {
  port.SetChecked(kChannelBoxes[chart], false);
  port.SetEnabled(kChannelBoxes[chart], false);
  port.SetChecked(kChannelItems[chart], false);
  port.SetEnabled(kChannelItems[chart], false);
}

}  // namespace

// Runs the work between two toggles of the marker command. A return inside the work leaves only
// the lambda, so the markers come back even when a handler gives up early, as ClickCheckboxesPower
// does on a closed gate.
template <typename F>
void TVen::WithMarkersOff(F&& work) {
  MainWindowPort& port = CurrentMainWindowPort();
  const bool markers = port.Checked("ViewMaxMinValues");
  if (markers) port.ViewMaxMinValuesClick(*this);
  work();
  if (markers) port.ViewMaxMinValuesClick(*this);
}

// Finds the handler by its name and reports false for an unknown one. The sender's name goes only
// to the two handlers whose result depends on which box was clicked.
bool TVen::RunToolbarHandler(const std::string& handler, const std::string& sender) {
  if (handler == "ClickCheckboxesFlicker") {
    ClickCheckboxesFlicker();
  } else if (handler == "ClickCheckboxesFreqUnbal") {
    ClickCheckboxesFreqUnbal(sender);
  } else if (handler == "ClickCheckboxesPower") {
    ClickCheckboxesPower();
  } else if (handler == "ClickCheckboxActEnergy") {
    ClickCheckboxActEnergy();
  } else if (handler == "ClickCheckboxReactEnergy") {
    ClickCheckboxReactEnergy();
  } else if (handler == "ClickCheckboxAppEnergy") {
    ClickCheckboxAppEnergy();
  } else if (handler == "ClickCheckboxWhForward") {
    ClickCheckboxWhForward();
  } else if (handler == "ClickCheckboxWhReverse") {
    ClickCheckboxWhReverse();
  } else if (handler == "ClickCheckboxesMainsSign") {
    ClickCheckboxesMainsSign();
  } else if (handler == "ClickCheckboxesVoltsAmps") {
    ClickCheckboxesVoltsAmps(sender);
  } else if (handler == "ClickCheckboxesHarmonics") {
    ClickCheckboxesHarmonics();
  } else if (handler == "ClickCheckboxesPowerHarmonics") {
    ClickCheckboxesPowerHarmonics();
  } else if (handler == "QuitarCursoresHarmonics") {
    QuitarCursoresHarmonics();
  } else if (handler == "QuitarCursoresPowerHarmonics") {
    QuitarCursoresPowerHarmonics();
  } else if (handler == "EmptyClickHandler") {
    EmptyClickHandler();
  } else if (handler == "CheckboxAggregateEnergyClick") {
    CheckboxAggregateEnergyClick();
  } else if (handler == "CheckboxAggregateEnergyLossesClick") {
    CheckboxAggregateEnergyLossesClick();
  } else if (handler == "CBEnergyLossesClick") {
    CBEnergyLossesClick(*this);
  } else if (handler == "CheckLoadUnbalanceClick") {
    CheckLoadUnbalanceClick(*this);
  } else if (handler == "RefreshClick") {
    RefreshClick();
  } else if (handler == "RefreshEnergyLossesClick") {
    RefreshEnergyLossesClick();
  } else if (handler == "BotonLoadCurrentClick") {
    UpdateTdd();
  } else {
    return false;
  }
  return true;
}

// Fills the page's single wave event chart with a zero range. The panel is laid out even if
// nothing could be filled.
void TVen::RBTimeWindowClick() {
  const PageServices::Filler& fill = InstalledPageServices().fillers[kPageWaveEvent];
  GraficosPanel* panel = Panel(kPageWaveEvent);
  if (fill && panel && panel->charts[0])
    fill(*this, kPageWaveEvent, panel->charts[0], 0, 0, 0, CurrentMainWindowPort().Checked("ViewLegend"));
  LayoutPagePanel(kPageWaveEvent, 22);
}

void TVen::SetPageBoxHandler(std::string_view box, const std::string& handler) {
  auto it = handlerOf_.find(box);
  // Looked up with find, so an unknown box name is ignored and adds no entry.
  if (it != handlerOf_.end()) it->second.handler = handler;
}

// Fills the first n charts of a page for the current time window, or none if the gate is closed.
// Hidden charts are filled as well, so they are up to date when shown.
void TVen::RefillPageCharts(int page, int n, bool gate, bool repaint) {
  const PageServices::Filler& fill = InstalledPageServices().fillers[page];
  GraficosPanel* panel = Panel(page);
  if (!gate || !fill || !panel) return;
  bool first = true;
  for (int i = 0; i < n && i < kPanelCharts; ++i) {
    if (!panel->exists[i] || !panel->charts[i]) continue;
    // The legend goes to the first chart that is shown. With chart 0 hidden and charts 1 and 2
    // shown, chart 1 gets it.
    const bool legend = first && panel->shown[i];
    if (legend) first = false;
    fill(*this, page, panel->charts[i], i, WindowStart, WindowEnd, legend);
    if (repaint) panel->charts[i]->Repaint();
  }
}

void TVen::ClickCheckboxesFlicker() {
  // Checked before the markers are touched, so a blocked redraw toggles nothing.
  if (!CurrentMainWindowPort().RedrawAllowed) return;
  WithMarkersOff([&] { RefillPageCharts(kPageFlicker, 4, PageGate(kPageFlicker), true); });
}

void TVen::ClickCheckboxesFreqUnbal(std::string_view sender) {
  MainWindowPort& port = CurrentMainWindowPort();
  // In monitor mode the 10-second frequency is drawn alone.
  if (measurement().config.appMode == kAppMonitor && PageBoxChecked("CheckFrequency10s")) {
    // The box just clicked wins: ticking the 10-second box clears the others of both charts, and a
    // click on another box clears the 10-second one.
    if (sender == "CheckFrequency10s") {
      auto untick = [this](const auto& boxes) {
        for (const BoxCounter& b : boxes)
          if (std::string_view(b.box) != "CheckFrequency10s") SetCheckedQuietly(b.box, false);
      };
      untick(kFreqChart0Boxes);
      untick(kFreqChart1Boxes);
    } else {
      TickPageBox("CheckFrequency10s", false);
    }
  }
  const PageServices::Filler& fill = InstalledPageServices().fillers[kPageFreqUnbal];
  GraficosPanel& panel = *Panel(kPageFreqUnbal);
  // A ticked box counts only if the measurement holds its quantity, so a chart with nothing to
  // draw is not shown.
  auto wanted = [&](const auto& boxes) {
    return std::any_of(std::begin(boxes), std::end(boxes),
                       [&](const BoxCounter& b) { return PageBoxChecked(b.box) && Counts.Present(b.row); });
  };
  WithMarkersOff([&] {
    const bool charts[2] = {wanted(kFreqChart0Boxes), wanted(kFreqChart1Boxes)};
    for (int i = 0; i < 2; ++i) {
      // Set for both charts before LayoutPanel runs below, which is to arrange the panel for the
      // new choice. An unwanted chart is hidden without being refilled.
      panel.shown[i] = charts[i];
      if (charts[i] && fill && panel.charts[i])
        fill(*this, kPageFreqUnbal, panel.charts[i], i, WindowStart, WindowEnd, false);
    }
    if (port.RedrawAllowed) panel.LayoutPanel(sheets_[kPageFreqUnbal]->width(), sheets_[kPageFreqUnbal]->height(), 22);
  });
}

// Goes through the four power charts; each case below may switch channel boxes off and skip the
// chart. What gets through is filled, repainted and, if it was hidden, has its box ticked.
void TVen::ClickCheckboxesPower() {
  if (PowerFirstFill) return;
  MainWindowPort& port = CurrentMainWindowPort();
  const PageServices::Filler& fill = InstalledPageServices().fillers[kPagePower];
  GraficosPanel& panel = *Panel(kPagePower);
  const Configuration& config = measurement().config;
  auto any = [&](std::initializer_list<const char*> boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const char* b) { return PageBoxChecked(b); });
  };
  WithMarkersOff([&] {
    if (!PageGate(kPagePower)) return;
    // True when none of these boxes is ticked. CheckWin, CheckWout, CheckEffFactor and CheckVAUnb
    // are left out on purpose of the test: they are told apart below.
    const bool onlyTotals =
        !any({"CheckPActiva", "CheckWFund", "CheckPReactiva", "CheckVAFund", "CheckPAparente", "CheckPF", "CheckDPF",
              "CheckVAHarm", "CheckHarmPollution", "CheckCosPhi", "CheckDistPower"});
    bool first = true;
    for (int i = 0; i < 4; ++i) {
      if (!panel.exists[i] || !panel.charts[i]) continue;
      // With CheckDistPower ticked and none of the listed boxes, the fourth chart has nothing to
      // draw and its channel goes off.
      if (i == 3 && PageBoxChecked("CheckDistPower") &&
          !any({"CheckPActiva", "CheckWFund", "CheckPReactiva", "CheckVAFund", "CheckPAparente", "CheckPF", "CheckDPF",
                "CheckVAHarm", "CheckVAUnb", "CheckEffFactor", "CheckHarmPollution"})) {
        ChannelOff(port, 3);
        continue;
      }
      if (i <= 2 && onlyTotals) {
        const bool inOut = any({"CheckWin", "CheckWout", "CheckEffFactor"});
        const bool vaUnb = PageBoxChecked("CheckVAUnb");
        // Each mode has its own case: input, output or efficiency without CheckVAUnb in inverter
        // efficiency mode, CheckVAUnb without those three in logger mode. With both kinds ticked,
        // or neither, the charts go on to the tests below.
        if ((inOut && !vaUnb && config.appMode == kAppPowerInverterEfficiency) ||
            (!inOut && vaUnb && config.appMode == kAppLogger)) {
          // The test does not depend on i, so charts 0 to 2 each come here and set the same three
          // channels off again.
          for (int c = 0; c < 3; ++c) ChannelOff(port, c);
          continue;
        }
      }
      if (i == 0 && config.Topol == 5 && !PageBoxChecked("CheckPReactiva") && PowerChannelHidden(*this, 0)) {
        port.SetChecked("Canal1", false);
        port.SetEnabled("Canal1", false);
        port.SetChecked("ViewChannels1", false);
        port.SetEnabled("ViewChannels1", false);
        continue;
      }
      const bool lineTopology = config.Topol == 1 || config.Topol == 4 || config.Topol == 6 || config.Topol == 8;
      // One hidden phase switches off the boxes of all three channels, while the skip itself
      // concerns chart i alone.
      if (i <= 2 && lineTopology && PowerPhaseHidden(*this, i) &&
          !any({"CheckPReactiva", "CheckPActiva", "CheckPAparente", "CheckVAHarm", "CheckPF"})) {
        for (int c = 0; c < 3; ++c) ChannelOff(port, c);
        continue;
      }
      // Charts skipped above never reach this line and do not use up the legend: if chart 0 is
      // skipped, chart 1 gets it when shown.
      const bool legend = first && panel.shown[i];
      if (legend) first = false;
      if (fill) fill(*this, kPagePower, panel.charts[i], i, WindowStart, WindowEnd, legend);
      panel.charts[i]->Repaint();
      if (!panel.shown[i]) {
        // Ticking the box shows the chart through its click handler.
        port.SetEnabled(kChannelBoxes[i], true);
        port.SetChecked(kChannelBoxes[i], true);
        port.SetEnabled(kChannelItems[i], true);
        port.SetChecked(kChannelItems[i], true);
      }
    }
  });
}

// The counter row only decides whether anything is done; all the page's charts are refilled
// whichever box was clicked. The five handlers below differ in that row alone.
void TVen::EnergyBoxClick(CountRow row) {
  WithMarkersOff([&] { RefillPageCharts(kPageEnergy, 4, Counts.Present(row), false); });
}
void TVen::ClickCheckboxActEnergy() { EnergyBoxClick(CountEActiva); }
void TVen::ClickCheckboxReactEnergy() { EnergyBoxClick(CountEReactiva); }
void TVen::ClickCheckboxAppEnergy() { EnergyBoxClick(CountEAparente); }
void TVen::ClickCheckboxWhForward() { EnergyBoxClick(CountEForward); }
void TVen::ClickCheckboxWhReverse() { EnergyBoxClick(CountEReverse); }

void TVen::ClickCheckboxesMainsSign() {
  WithMarkersOff([&] { RefreshViewCharts(); });
}

// Serves two pages in different ways: Power Wave takes a new record range and refills, while Wave
// Event keeps its samples and just moves the bottom axis. On other pages it does nothing.
void TVen::ScrollBarPowerWaveScroll(int /*scrollCode*/, int position) {
  auto* bar = ControlAs<QScrollBar>("ScrollBarPowerWave");
  const int page = HojaPestanyas->currentIndex();
  if (page == kPagePowerWave) {
    // A position the bar already has means no move, so nothing is drawn again.
    if (position == bar->value()) return;
    {
      const QSignalBlocker quiet(bar);
      bar->setValue(position);
    }
    // The bar counts waveform records: the window is an offset into them,
    // kept inside them and SamplesPerCycle long where they allow.
    const int maximum = ScrollTotal(*bar);
    // With a total of 1000, 128 samples per cycle and position 950, the end would be 1078; it
    // becomes 1000 and the start 872. With fewer records than one cycle the window is 0 to the
    // total.
    int from = std::max(0, position), to = from + SamplesPerCycle;
    if (to > maximum) {
      to = maximum;
      from = std::max(0, maximum - SamplesPerCycle);
    }
    // The bar's offsets become record indexes by adding the first waveform record's index.
    PowerWaveFrom = FirstPowerWaveItem + from;
    PowerWaveTo = FirstPowerWaveItem + to;
    RefreshViewCharts();
    return;
  }
  if (page != kPageWaveEvent) return;
  if (measurement().config.FNom == 400.0f || position == bar->value()) return;
  {
    const QSignalBlocker quiet(bar);
    bar->setValue(position);
  }
  const int p = bar->pageStep();
  int start = position, end = position + p;
  // The view ends at five pages. With a page of 100, position 450 would reach 550, so the view is
  // held at 399 to 499.
  if (position + p >= 5 * p) {
    start = 5 * p - 1 - p;
    end = 5 * p - 1;
  }
  const EventoVessor* event = CurrentWaveEventRecord();
  GraficosPanel& panel = *Panel(kPageWaveEvent);
  if (!event || !panel.charts[0]) return;
  // The smaller of the stated count and the list's real length, so the indexes below stay inside
  // the list.
  const int samples = static_cast<int>(std::min<uint32_t>(event->sampleCount, event->sampleTimes.size()));
  if (samples <= 0) return;
  start = std::clamp(start, 0, samples - 1);
  end = std::clamp(end, 0, samples - 1);
  const double t0 = event->sampleTimes[static_cast<uint32_t>(start)];
  const double t1 = event->sampleTimes[static_cast<uint32_t>(end)];
  // A zero time is taken as a missing sample and a backward range is refused; the axis then keeps
  // its old range although the bar has moved.
  if (t0 == 0.0 || t1 == 0.0 || t1 < t0) return;
  panel.charts[0]->BottomAxis().SetMinMax(t0, t1);
  panel.charts[0]->Repaint();  // the samples stay; only the range moved
}

// Swaps the left axis scale when aggregation is turned on or off. The box has already changed, so
// the axis still carries the scale of the mode being left: it is saved there first, then the other
// mode's scale is applied.
void TVen::AggregateBoxClick(bool losses) {
  const int page = losses ? kPageEnergyLosses : kPageEnergy;
  const bool ticked = PageBoxChecked(losses ? "CheckAcumLosses" : "CheckAggregate");
  RememberedScale* plain = losses ? LossPlainScale : EnergyPlainScale;
  RememberedScale* aggregated = losses ? LossAggregatedScale : EnergyAggregatedScale;
  const PageServices::Filler& fill = InstalledPageServices().fillers[page];
  GraficosPanel& panel = *Panel(page);
  if (!PageGate(page)) return;
  bool first = true;
  for (int i = 0; i < 4; ++i) {
    if (!panel.exists[i] || !panel.charts[i]) continue;
    TChartAxis& axis = panel.charts[i]->LeftAxis();
    RememberedScale& keep = ticked ? plain[i] : aggregated[i];
    const RememberedScale& apply = ticked ? aggregated[i] : plain[i];
    // For an automatic axis only this flag is saved; the old limits stay in the entry but are not
    // applied while the flag is set. Fixed limits are cut to whole numbers, 12.7 to 12.
    keep.automatic = axis.Automatic;
    if (!axis.Automatic) {
      keep.maximum = static_cast<int>(std::trunc(axis.Maximum));
      keep.minimum = static_cast<int>(std::trunc(axis.Minimum));
    }
    axis.Automatic = apply.automatic;
    if (!apply.automatic) {
      axis.Maximum = apply.maximum;
      axis.Minimum = apply.minimum;
    }
    const bool legend = first && panel.shown[i];
    if (legend) first = false;
    if (fill) fill(*this, page, panel.charts[i], i, WindowStart, WindowEnd, legend);
  }
}

void TVen::CheckboxAggregateEnergyClick() { AggregateBoxClick(false); }
void TVen::CheckboxAggregateEnergyLossesClick() { AggregateBoxClick(true); }

// Puts the left axes back to automatic and refills the charts. The remembered scales are not
// touched here; the next click on the aggregate box saves the automatic state for the mode it
// leaves.
void TVen::RefreshAggregated(bool losses) {
  const int page = losses ? kPageEnergyLosses : kPageEnergy;
  // The Energy page's button acts on a measurement with reactive power.
  const bool gate = losses ? PageGate(page) : Counts.Present(CountPReactiva);
  const PageServices::Filler& fill = InstalledPageServices().fillers[page];
  GraficosPanel& panel = *Panel(page);
  if (!gate) return;
  bool first = true;
  for (int i = 0; i < 4; ++i) {
    if (!panel.exists[i] || !panel.charts[i]) continue;
    panel.charts[i]->LeftAxis().Automatic = true;
    const bool legend = first && panel.shown[i];
    if (legend) first = false;
    if (fill) fill(*this, page, panel.charts[i], i, WindowStart, WindowEnd, legend);
  }
}

void TVen::RefreshClick() { RefreshAggregated(false); }
void TVen::RefreshEnergyLossesClick() { RefreshAggregated(true); }

}  // namespace ks::view
