// The Voltage and Current page's controls: the toolbar handler and the main
// window's channel boxes for the selected quantity.
#include "app/view/main_window_port.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_boxes.h"

namespace ks::view {

using namespace ks::charts;

namespace {

// These three lists follow the order of the phase, line and current arrays in ChannelBoxSet;
// EachBox pairs them by index.
constexpr const char* kPhaseBoxes[] = {"Canal1", "Canal2", "Canal3", "Canal4"};
constexpr const char* kLineBoxes[] = {"Canal12", "Canal23", "Canal31"};
constexpr const char* kCurrentBoxes[] = {"Canal5", "Canal6", "Canal7", "Canal8"};

// Calls f(box name, state) for every box of the set.
template <typename Set, typename F>
void EachBox(Set& boxes, F&& f) {
  for (int k = 0; k < 4; ++k) f(kPhaseBoxes[k], boxes.phase[k]);
  for (int k = 0; k < 3; ++k) f(kLineBoxes[k], boxes.line[k]);
  for (int k = 0; k < 4; ++k) f(kCurrentBoxes[k], boxes.current[k]);
}

// The set is not const here, so EachBox hands the lambda references it can fill; WriteBoxes uses
// the same walk on a const set.
ChannelBoxSet ReadBoxes(const MainWindowPort& port) {
  ChannelBoxSet boxes;
  EachBox(boxes, [&port](const char* name, ChannelBoxState& b) { b = {port.Enabled(name), port.Checked(name)}; });
  return boxes;
}

// The boxes, and the menu items of the same names ("Canal1" -> "ViewChannels1").
void WriteBoxes(MainWindowPort& port, const ChannelBoxSet& boxes) {
  EachBox(boxes, [&port](const char* name, const ChannelBoxState& b) {
    // Cuts off the five letters of "Canal": "Canal12" becomes "ViewChannels12".
    const std::string item = "ViewChannels" + std::string(name).substr(5);
    port.SetEnabled(name, b.enabled);
    port.SetChecked(name, b.checked);
    port.SetEnabled(item, b.enabled);
    port.SetChecked(item, b.checked);
  });
}

}  // namespace

// VoltsAmpsSettled is false while the boxes and charts are changing and true again at the end, so
// a new early return must not skip that last line.
void TVen::ClickCheckboxesVoltsAmps(std::string_view sender) {
  MainWindowPort& port = CurrentMainWindowPort();
  VoltsAmpsSettled = false;
  const bool markers = port.Checked("ViewMaxMinValues");
  if (markers) port.ViewMaxMinValuesClick(*this);
  // The sender alone is not enough: a button that has just been switched off must not set the
  // neutral box for its type.
  if (sender == "RBHalfCycle" && PageBoxChecked("RBHalfCycle")) UpdateNeutralBoxForType(code::MedidaHalfCycle);
  if (sender == "RBPeak" && PageBoxChecked("RBPeak")) UpdateNeutralBoxForType(code::MedidaPeak);
  if (sender == "RB_Vdc_Adc" && PageBoxChecked("RB_Vdc_Adc")) UpdateNeutralBoxForType(code::VoltsDC);
  // The normal period takes the neutral box from the remembered state instead of asking the
  // records.
  if (sender == "RBNormalPeriod") {
    port.SetChecked("Canal4", NeutralVoltageShown);
    port.SetEnabled("Canal4", NeutralVoltageAvailable);
  }
  // Comes after the Canal4 changes, because it starts from the boxes as they now stand on the main
  // window.
  SetupVoltsAmpsChannelBoxes();
  if (port.RedrawAllowed) RefreshViewCharts();
  if (markers) port.ViewMaxMinValuesClick(*this);
  port.SetEnabled("PopupColorPref", true);
  port.SetEnabled("EditColorPref", true);
  VoltsAmpsSettled = true;
}

// Reads the boxes, applies the page's rules and writes them back. The handlers are detached
// meanwhile so that writing does not count as clicks, and every path must attach them again.
void TVen::SetupVoltsAmpsChannelBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  DetachChannelBoxHandlers();
  GraficosPanel& panel = *Panel(kPageVoltsAmps);
  ChannelBoxSet boxes = ReadBoxes(port);
  VoltsAmpsBoxInputs in;
  in.selected = [this](std::string_view name) { return PageBoxChecked(name); };
  in.topology = measurement().config.Topol;
  in.counts = &Counts;
  in.exists = panel.exists;
  in.shown = panel.shown;
  in.store = &measurement().records;
  SetVoltsAmpsBoxes(in, boxes);
  WriteBoxes(port, boxes);
  AttachChannelBoxHandlers();
  RememberVoltsAmpsBoxes();
}

void TVen::RestoreVoltsAmpsBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  // Before the first visit nothing is ticked: the page's rules tick what its
  // charts draw, not what another page or view left.
  DetachChannelBoxHandlers();
  WriteBoxes(port, VoltsAmpsBoxes.value_or(ChannelBoxSet{}));
  AttachChannelBoxHandlers();
}

void TVen::RememberVoltsAmpsBoxes() {
  // The channel boxes are shared with other pages, so their state is kept only while this page is
  // in front.
  if (HojaPestanyas->currentIndex() == kPageVoltsAmps) VoltsAmpsBoxes = ReadBoxes(CurrentMainWindowPort());
}

void TVen::ChannelBoxesChanged() { RememberVoltsAmpsBoxes(); }

// Canal4 goes in with its present state, and whatever UpdateNeutralBox leaves in it is written
// back.
void TVen::UpdateNeutralBoxForType(uint8_t typeCode) {
  MainWindowPort& port = CurrentMainWindowPort();
  ChannelBoxState canal4{port.Enabled("Canal4"), port.Checked("Canal4")};
  UpdateNeutralBox(measurement().records, typeCode, Panel(kPageVoltsAmps)->shown[3], canal4);
  port.SetEnabled("Canal4", canal4.enabled);
  port.SetChecked("Canal4", canal4.checked);
}

// Changes just the boxes: their menu items and the remembered set are not updated here.
void TVen::DisableLineToLineBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  for (const char* name : kLineBoxes) {
    port.SetEnabled(name, false);
    port.SetChecked(name, false);
  }
}

}  // namespace ks::view
