// The Harmonics and Power Harmonics pages' controls: the scale selector and
// its conversion of the stored tables, the view radio buttons, the toolbar
// boxes' handlers, the page's channel boxes and its refill.
#include <QComboBox>
#include <initializer_list>

#include "app/charts/harmonic_scale.h"
#include "app/charts/series_helpers.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"

namespace ks::view {

using namespace ks::charts;

namespace {

// The kinds whose records a harmonics page's handlers refill for.
constexpr uint8_t kHarmonicsGate[] = {
    code::VHarm,      code::AHarm,      code::THD_GF,   code::THD_GR,    code::THD_SF,   code::THD_SR, code::TDD,
    code::InterVHarm, code::InterAHarm, code::KFactorA, code::EspectroF, code::Espectro, code::THD};
constexpr uint8_t kPowerHarmonicsGate[] = {code::THDW,    code::WHarm,    code::THDW_GR,
                                           code::THDW_GF, code::KFactorW, code::EspectroFW};

template <size_t N>
bool AnyRecords(const RecordCountTable& counts, const uint8_t (&codes)[N]) {
  for (uint8_t c : codes) {
    const CodeCounters& rows = CountersOfCode(c);
    for (int row : {rows.own, rows.voltage, rows.current})
      if (row >= 0 && counts.Present(static_cast<CountRow>(row))) return true;
  }
  return false;
}

constexpr const char* kPhaseBoxes[] = {"Canal1", "Canal2", "Canal3", "Canal4"};
constexpr const char* kPhaseItems[] = {"ViewChannels1", "ViewChannels2", "ViewChannels3", "ViewChannels4"};
constexpr const char* kLineBoxes[] = {"Canal12", "Canal23", "Canal31"};
constexpr const char* kLineItems[] = {"ViewChannels12", "ViewChannels23", "ViewChannels31"};
constexpr const char* kCurrentBoxes[] = {"Canal5", "Canal6", "Canal7", "Canal8"};
constexpr const char* kCurrentItems[] = {"ViewChannels5", "ViewChannels6", "ViewChannels7", "ViewChannels8"};

void SetBoxAndItem(MainWindowPort& port, const char* box, const char* item, bool enabled, bool ticked) {
  port.SetEnabled(box, enabled);
  port.SetChecked(box, ticked);
  port.SetEnabled(item, enabled);
  port.SetChecked(item, ticked);
}

// Frees the cursor marks of a chart.
void RemoveSeriesTitled(TChart& chart, const char* title) {
  for (int i = chart.SeriesCount() - 1; i >= 0; --i)
    if (chart.Series(i)->Title == title) chart.FreeSeries(chart.Series(i));
}

}  // namespace

void TVen::SelectorHarmChange(int index) {
  // No item chosen ("- Select mode -").
  if (index < 0 || index > kScaleRms) return;
  Configuration& config = measurement().config;
  // A change the references do not allow on every table is not made: the
  // tables stay in the scale in force, and the list shows it again.
  if (!ConvertHarmonicScale(measurement().records, config.appMode, config.Topol, config.Armon, index).made) {
    ControlAs<QComboBox>("SelectorHarm")->setCurrentIndex(config.Armon);
    return;
  }
  config.Armon = index;
  if (CacheManager* cache = CurrentCache())
    for (uint8_t kind : {code::VHarm, code::AHarm}) {
      cache->ReleaseType(kind);
      cache->LoadType(kind);
    }
  RefreshViewCharts();
  // The refill keeps the charts' bounds, so nothing else has them drawn
  // again: without this the page showed the old scale until it was left.
  GraficosPanel& panel = *Panel(kPageHarmonics);
  for (TChart* chart : panel.charts)
    if (chart) chart->Repaint();
}

void TVen::QuitarCursoresHarmonics() {
  MainWindowPort& port = CurrentMainWindowPort();
  if (port.Checked("ViewCursors") || port.Checked("PopupCursors")) {
    GraficosPanel& panel = *Panel(kPageHarmonics);
    for (int k = 0; k < kPanelCharts; ++k)
      if (panel.shown[k] && panel.charts[k]) RemoveSeriesTitled(*panel.charts[k], "Marca");
  }
  ClickCheckboxesHarmonics();
}

void TVen::QuitarCursoresPowerHarmonics() {
  MainWindowPort& port = CurrentMainWindowPort();
  if (port.Checked("ViewCursors") || port.Checked("PopupCursors")) {
    GraficosPanel& panel = *Panel(kPagePowerHarmonics);
    for (int k = 0; k < kPanelCharts; ++k)
      if (panel.shown[k] && panel.charts[k]) RemoveSeriesTitled(*panel.charts[k], "Marca");
  }
  ClickCheckboxesPowerHarmonics();
}

void TVen::HarmonicsPageClick(bool power) {
  MainWindowPort& port = CurrentMainWindowPort();
  if (!port.RedrawAllowed) return;
  const bool cursors = port.Checked("ViewCursors");
  if (cursors) port.ViewCursorsClick(*this);
  const bool markers = port.Checked("ViewMaxMinValues");
  if (markers) port.ViewMaxMinValuesClick(*this);

  const bool timeEvol = PageBoxChecked(power ? "ArmWTimeEvol" : "ArmTimeEvol");
  const bool phaseAngle = PageBoxChecked(power ? "ArmWPhaseAngle" : "ArmPhaseAngle");
  port.SetEnabled("ViewCursors", !power || timeEvol || phaseAngle);
  port.SetEnabled("PopupCursors", port.Enabled("ViewCursors"));
  port.SetEnabled("ViewLegend", timeEvol || phaseAngle);
  port.SetEnabled("PopupLegend", port.Enabled("ViewLegend"));
  port.SetVisible("GraphControlToolbar", !timeEvol && !phaseAngle);

  const int page = power ? kPagePowerHarmonics : kPageHarmonics;
  const bool gate = power ? AnyRecords(Counts, kPowerHarmonicsGate) : AnyRecords(Counts, kHarmonicsGate);
  const PageServices::Filler& fill = InstalledPageServices().fillers[page];
  GraficosPanel& panel = *Panel(page);
  bool first = true;
  for (int i = 0; i < (power ? 4 : 8) && gate && fill; ++i) {
    if (!panel.shown[i] || !panel.exists[i] || !panel.charts[i]) continue;
    fill(*this, page, panel.charts[i], i, WindowStart, WindowEnd, first);
    first = false;
  }
  if (power) EnablePowerHarmonicsChannelBoxes();
  LayoutPagePanel(page, 22);

  if (cursors) port.ViewCursorsClick(*this);
  if (markers) port.ViewMaxMinValuesClick(*this);
}

void TVen::ClickCheckboxesHarmonics() { HarmonicsPageClick(false); }
void TVen::ClickCheckboxesPowerHarmonics() { HarmonicsPageClick(true); }

void TVen::SetupHarmonicsChannelBoxes(const bool exists[8], const bool shown[8]) {
  MainWindowPort& port = CurrentMainWindowPort();
  // The boxes show the panel's flags; a box's handler would write its tick
  // back into the flag of the slot it addresses (`Canal12` is slot 0).
  DetachChannelBoxHandlers();
  if (MainWindowPort::UsesLineToLineChannels(measurement().config.Topol)) {
    for (int k = 0; k < 4; ++k) SetBoxAndItem(port, kPhaseBoxes[k], kPhaseItems[k], false, false);
    for (int k = 0; k < 3; ++k) SetBoxAndItem(port, kLineBoxes[k], kLineItems[k], exists[k], exists[k]);
  } else {
    for (int k = 0; k < 4; ++k) SetBoxAndItem(port, kPhaseBoxes[k], kPhaseItems[k], exists[k], shown[k]);
    for (int k = 0; k < 3; ++k) SetBoxAndItem(port, kLineBoxes[k], kLineItems[k], false, false);
  }
  for (int k = 0; k < 4; ++k) SetBoxAndItem(port, kCurrentBoxes[k], kCurrentItems[k], exists[k + 4], shown[k + 4]);
  AttachChannelBoxHandlers();
}

void TVen::EnablePowerHarmonicsChannelBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  const GraficosPanel& panel = *Panel(kPagePowerHarmonics);
  // A box's handler would write the tick back into the panel's flags.
  DetachChannelBoxHandlers();
  for (int k = 0; k < 4; ++k) {
    const bool drawable = panel.exists[k] && !panel.nothingToDraw[k];
    port.SetEnabled(kPhaseBoxes[k], drawable);
    port.SetEnabled(kPhaseItems[k], drawable);
  }
  AttachChannelBoxHandlers();
}

void TVen::CBParametersClick() {
  GraficosPanel& panel = *Panel(kPageHarmonics);
  bool anyShown = false;
  for (int k = 0; k < kPanelCharts; ++k) anyShown = anyShown || panel.shown[k];
  const PageServices::Filler& fill = InstalledPageServices().fillers[kPageHarmonics];
  if (anyShown && fill && AnyRecords(Counts, kHarmonicsGate)) {
    bool first = true;
    for (int k = 0; k < kPanelCharts; ++k) {
      if (!panel.exists[k] || !panel.charts[k]) continue;
      const bool legend = first && panel.shown[k];
      if (legend) first = false;
      fill(*this, kPageHarmonics, panel.charts[k], k, WindowStart, WindowEnd, legend);
    }
  }
  LayoutPagePanel(kPageHarmonics, 22);
}

}  // namespace ks::view
