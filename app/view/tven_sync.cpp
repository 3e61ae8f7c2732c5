// The main window's channel and series boxes from the view's own state: on
// activation of the view and for each page the dispatcher shows.
#include "app/charts/cursor_readout.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/tven.h"
#include "app/view/view_colours.h"

namespace ks::view {

using namespace ks::charts;

namespace {

// The index is the channel slot used by the flag arrays of the view: 0 to 3 are the voltages, 4 to
// 7 the currents. kItems holds the menu item for the same slot, so both tables must keep one
// order.
const char* const kBoxes[8] = {"Canal1", "Canal2", "Canal3", "Canal4", "Canal5", "Canal6", "Canal7", "Canal8"};
const char* const kItems[8] = {"ViewChannels1", "ViewChannels2", "ViewChannels3", "ViewChannels4",
                               "ViewChannels5", "ViewChannels6", "ViewChannels7", "ViewChannels8"};
const char* const kLineBoxes[3] = {"Canal12", "Canal23", "Canal31"};
const char* const kLineItems[3] = {"ViewChannels12", "ViewChannels23", "ViewChannels31"};

// A box and its menu item show the same channel, so they are set together to keep them from
// disagreeing.
void SetBox(MainWindowPort& port, int c, bool enabled, bool ticked) {
  port.SetEnabled(kBoxes[c], enabled);
  port.SetChecked(kBoxes[c], ticked);
  port.SetEnabled(kItems[c], enabled);
  port.SetChecked(kItems[c], ticked);
}

void LineToLineOff(MainWindowPort& port) {
  for (int i = 0; i < 3; ++i) {
    port.SetEnabled(kLineBoxes[i], false);
    port.SetChecked(kLineBoxes[i], false);
    port.SetEnabled(kLineItems[i], false);
    port.SetChecked(kLineItems[i], false);
  }
}

// Runs f with the main window's redraw switched off.
template <typename F>
void Quietly(MainWindowPort& port, F&& f) {
  // This is a plain flag, not a counter: a nested call would switch redrawing back on when the
  // inner one ends.
  port.RedrawAllowed = false;
  f();
  port.RedrawAllowed = true;
}

}  // namespace

// Gives the index into SeriesFlags, or -1 for a page without series marks. Callers have to test
// for -1 before indexing.
int TVen::SeriesGroupOfPage(int page) {
  switch (page) {
    case kPageVoltsAmps: return kSeriesVoltsAmps;
    case kPageEventProfiles: return kSeriesEventProfiles;
    case kPageFreqUnbal: return kSeriesFreqUnbal;
    case kPagePower: return kSeriesPower;
    case kPagePowerUnbalance: return kSeriesPowerUnbalance;
    case kPageMainsSignaling: return kSeriesMainsSignaling;
    case kPagePowerHarmonics: return kSeriesPowerHarmonics;
    case kPageInrush: return kSeriesInrush;
    case kPageHarmonics: return kSeriesHarmonics;
    case kPageRMSEvent: return kSeriesRmsEvent;
    case kPageMotorAnalyzer: return kSeriesMotorAnalyzer;
    default: return -1;
  }
}

void TVen::VentanaActivada() {
  MainWindowPort& port = CurrentMainWindowPort();
  // Both flags work once. This one is tested first, so a skipped activation leaves FirstActivation
  // set for the next one.
  if (port.SkipNextActivation) {
    port.SkipNextActivation = false;
    return;
  }
  if (FirstActivation) {
    FirstActivation = false;
    return;
  }
  // With a single view there is no other view whose state the main window could be showing.
  if (port.ViewWindowCount() < 2) return;
  BringMainWindowInStep();
}

// The handlers stay detached from before the first box is set until the main window has taken over
// this view; a tick set here would otherwise be handled as if the user had clicked it.
void TVen::BringMainWindowInStep() {
  MainWindowPort& port = CurrentMainWindowPort();
  SetDateRangeLimits();
  DetachChannelBoxHandlers();
  port.UpdateEventButtons(*this);
  // Read from the page in front, since these four pages take their boxes from flags of their own.
  // Other pages need no step here.
  switch (HojaPestanyas->currentIndex()) {
    case kPageTransients: CheckTransientChannelBoxes(); break;
    case kPageWaveform: SetupWaveformChannelBoxes(); break;
    case kPageWaveEvent: SetupWaveEventChannelBoxes(WaveEventChannels); break;
    case kPagePowerWave: SetupPowerWaveChannelBoxes(); break;
    default: break;
  }
  port.ActivateViewWindow(*this);
  AttachChannelBoxHandlers();
}

// Calls may nest, and the outermost pair does the work. BringMainWindowInStep goes 0 to 1 and
// detaches; SetupWaveformChannelBoxes inside it goes to 2 and back to 1 without effect; the last
// attach reaches 0 and reconnects the boxes.
void TVen::DetachChannelBoxHandlers() {
  if (channelBoxesDetached_++ == 0) CurrentMainWindowPort().DetachChannelBoxes();
}
void TVen::AttachChannelBoxHandlers() {
  // An attach without a matching detach is ignored, so the counter cannot go below 0.
  if (channelBoxesDetached_ > 0 && --channelBoxesDetached_ == 0) CurrentMainWindowPort().AttachChannelBoxes();
}

void TVen::ShowSeriesChecks() {
  MainWindowPort& port = CurrentMainWindowPort();
  const int group = SeriesGroupOfPage(HojaPestanyas->currentIndex());
  Quietly(port, [&] {
    // A page without a series group leaves the marks as the previous page set them.
    if (group < 0) return;
    const SeriesFlagGroup& g = SeriesFlags[static_cast<size_t>(group)];
    port.SetChecked("MaximumGraph", g.max);
    port.SetChecked("AverageGraph", g.avg);
    port.SetChecked("MinimumGraph", g.min);
    port.SetChecked("EventsGraph", g.events);
    // The Series menu's items show the same marks.
    port.SetChecked("SeriesMax", g.max);
    port.SetChecked("SeriesAvg", g.avg);
    port.SetChecked("SeriesMin", g.min);
    port.SetChecked("SeriesEvents", g.events);
  });
}

void TVen::SetChannelBoxCaptions() {
  MainWindowPort& port = CurrentMainWindowPort();
  const bool eu = measurement().config.NomFa == 'E';
  static const char* const euPhase[4] = {"L1N", "L2N", "L3N", "LNG"};
  static const char* const usPhase[4] = {"AN", "BN", "CN", "NG"};
  static const char* const euLine[3] = {"L12", "L23", "L31"};
  static const char* const usLine[3] = {"AB", "BC", "CA"};
  static const char* const euCurrent[4] = {"L1", "L2", "L3", "N"};
  static const char* const usCurrent[4] = {"A", "B", "C", "N"};
  const int page = HojaPestanyas->currentIndex();
  // On a volts page with European names this gives "L1N(V)", "L12(V)" and "L1(A)". On a power page
  // with the other names it gives "AN(W)", and "AB" and "A" stay without a unit.
  std::string phase = "(V)", line = "(V)", current = "(A)";
  if (page == kPagePower || page == kPagePowerHarmonics) phase = "(W)", line = current = "";
  if (page == kPageEnergy) phase = "(Wh)", line = current = "";
  if (page == kPageFlicker) phase = line = current = "";
  for (int i = 0; i < 4; ++i) port.SetCaption(kBoxes[i], (eu ? euPhase : usPhase)[i] + phase);
  for (int i = 0; i < 3; ++i) port.SetCaption(kLineBoxes[i], (eu ? euLine : usLine)[i] + line);
  for (int i = 0; i < 4; ++i) port.SetCaption(kBoxes[4 + i], (eu ? euCurrent : usCurrent)[i] + current);
  // The fourth chart of a power's or an energy's page is the total, not LNG.
  if (page == kPagePower || page == kPageEnergy || page == kPagePowerHarmonics)
    port.SetCaption("Canal4", texts::TxLine(texts::Memo::FasesEU_Delta, 4));
}

// `exists` decides whether a box can be used and `shown` whether it is ticked; a channel can be
// ticked and greyed at once.
void TVen::SetupPanelChannelBoxes(const bool exists[8], const bool shown[8]) {
  MainWindowPort& port = CurrentMainWindowPort();
  for (int c = 0; c < 8; ++c) SetBox(port, c, exists[c], shown[c]);
  // The panel's pages draw no line-to-line channel: the ticks another page
  // left go too (their handlers would address the panel's charts 0-2).
  DetachChannelBoxHandlers();
  LineToLineOff(port);
  AttachChannelBoxHandlers();
}

// One tick is enough: a channel hidden on the volts page still counts when the flicker page shows
// it. The pages listed must have a panel, because the result of Panel is used directly.
bool TVen::ChannelShownForEvents(int c) const {
  if (c < 0 || c > 7) return false;
  for (int page : {kPageVoltsAmps, kPageHarmonics, kPagePower, kPageFlicker})
    if (Panel(page)->shown[c]) return true;
  return DipsSwellsChannels[c];
}

void TVen::SetupDipsSwellsChannelBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  for (int c = 0; c < 8; ++c) SetBox(port, c, ChannelAvailable[c], ChannelShownForEvents(c));
  LineToLineOff(port);
}

// Only the menu items of the eight channels are enabled or greyed; their ticks and the boxes stay
// as they are.
void TVen::SetupStatisticsChannelItems(const bool exists[8]) {
  MainWindowPort& port = CurrentMainWindowPort();
  for (int c = 0; c < 8; ++c) port.SetEnabled(kItems[c], exists[c]);
  LineToLineOff(port);
}

void TVen::SetupTransientChannelBoxes(int item) {
  MainWindowPort& port = CurrentMainWindowPort();
  const ks::vector& store = measurement().records;
  if (item < 0 || item >= store.ItemCount()) return;  // a stale item changes nothing
  // The mask comes from the record, so the channels offered can change from one transient to the
  // next.
  const uint8_t mask = store.InfoAt(item).channelMask;
  for (int c = 0; c < 8; ++c) {
    port.SetEnabled(kBoxes[c], MaskBit(c, mask));
    port.SetEnabled(kItems[c], MaskBit(c, mask));
    // Resets the choice to what the record holds, dropping earlier ticks. The ticks themselves are
    // not drawn here; CheckTransientChannelBoxes does that from these flags.
    TransientChannels[c] = MaskBit(c, mask);
  }
  LineToLineOff(port);
}

void TVen::SetupPowerWaveChannelBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  Quietly(port, [&] {
    for (int c = 0; c < 8; ++c) SetBox(port, c, PowerWaveChannelsAvailable[c], PowerWaveChannelsShown[c]);
    LineToLineOff(port);
  });
}

// Leaves the line-to-line boxes alone, unlike the setup for the power wave page.
void TVen::SetupWaveformChannelBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  DetachChannelBoxHandlers();
  Quietly(port, [&] {
    for (int c = 0; c < 8; ++c) SetBox(port, c, WaveformChannelsAvailable[c], WaveformChannelsShown[c]);
  });
  AttachChannelBoxHandlers();
}

// Sets ticks alone; which boxes are enabled was decided by SetupTransientChannelBoxes.
void TVen::CheckTransientChannelBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  Quietly(port, [&] {
    for (int c = 0; c < 8; ++c) {
      port.SetChecked(kBoxes[c], TransientChannels[c]);
      port.SetChecked(kItems[c], TransientChannels[c]);
    }
  });
}

void TVen::SetupWaveEventChannelBoxes(bool flags[8]) {
  MainWindowPort& port = CurrentMainWindowPort();
  const int32_t topology = measurement().config.Topol;
  // Topologies 2 and 5 offer neither the second nor the third phase, topology 3 lacks just the
  // third, and the others offer all three.
  const bool second = topology != 2 && topology != 5;
  const bool third = topology != 2 && topology != 3 && topology != 5;
  // The boxes show the flags; a box's handler would write its tick back into
  // the flags of the slot it addresses (`Canal12` is slot 0).
  DetachChannelBoxHandlers();
  Quietly(port, [&] {
    // The first phase and the neutral slots, for voltage and current, are offered whatever the
    // topology.
    for (int c : {0, 3, 4, 7}) SetBox(port, c, true, flags[c]);
    for (int c : {1, 5}) {
      // `flags` is the caller's own array, so clearing an entry lasts beyond this call and also
      // removes the channel from what the page will show.
      flags[c] = flags[c] && second;
      SetBox(port, c, second, flags[c]);
    }
    for (int c : {2, 6}) {
      flags[c] = flags[c] && second;
      SetBox(port, c, third, flags[c] && third);
    }
    LineToLineOff(port);
  });
  AttachChannelBoxHandlers();
}

void TVen::SetupMotorChannelBoxes(const bool exists[8], const bool shown[8]) {
  MainWindowPort& port = CurrentMainWindowPort();
  // The boxes show the panel's flags; a handler would write an unticked
  // `Canal1`..`Canal3` back into the flags of the motor's charts 0..2.
  DetachChannelBoxHandlers();
  // The motor's charts 0 to 3 are mapped to the three line-to-line boxes and Canal4, so only the
  // first four entries of `exists` and `shown` are read.
  const char* const boxes[4] = {"Canal12", "Canal23", "Canal31", "Canal4"};
  const char* const items[4] = {"ViewChannels12", "ViewChannels23", "ViewChannels31", "ViewChannels4"};
  for (int i = 0; i < 4; ++i) {
    port.SetEnabled(boxes[i], exists[i]);
    port.SetEnabled(items[i], exists[i]);
    port.SetChecked(boxes[i], shown[i]);
    port.SetChecked(items[i], shown[i]);
  }
  // Slot 3 is left out because Canal4 was set above for the motor's fourth chart.
  for (int c : {0, 1, 2, 4, 5, 6, 7}) {
    port.SetEnabled(kBoxes[c], false);
    port.SetChecked(kBoxes[c], false);
    port.SetEnabled(kItems[c], false);
  }
  // Lines 0, 1, 2 and 4 of the line-to-line phase memo: the three pairs and "Total".
  const texts::Memo memo = measurement().config.NomFa == 'E' ? texts::Memo::FasesEU_Delta : texts::Memo::FasesUS_Delta;
  const size_t lines[4] = {0, 1, 2, 4};
  for (int i = 0; i < 4; ++i) port.SetCaption(boxes[i], texts::TxLine(memo, lines[i]));
  AttachChannelBoxHandlers();
}

void TVen::SetupDipsSwellsPhaseBoxes() {
  MainWindowPort& port = CurrentMainWindowPort();
  const char* const toggles[3] = {"CheckPhase1", "CheckPhase2", "CheckPhase3"};
  // A phase that can be chosen starts out ticked, and one that cannot is greyed and unticked, so
  // one test serves both.
  for (int c = 0; c < 3; ++c) SetBox(port, c, PageBoxEnabled(toggles[c]), PageBoxEnabled(toggles[c]));
  for (int c = 3; c < 8; ++c) SetBox(port, c, false, false);
  LineToLineOff(port);
  // Read back after the boxes are set, so the flags match what the main window shows. Slots 3 to 7
  // keep their flags.
  for (int c = 0; c < 3; ++c) DipsSwellsChannels[c] = port.Checked(kBoxes[c]);
}

// ---- charts of the view

std::vector<TChart*> TVen::ShownCharts() {
  // Stays empty for a page without a panel, so the callers' loops simply do nothing there.
  std::vector<TChart*> out;
  if (GraficosPanel* p = Panel(HojaPestanyas->currentIndex()))
    for (int i = 0; i < kPanelCharts; ++i)
      if (p->exists[i] && p->shown[i] && p->charts[i]) out.push_back(p->charts[i]);
  return out;
}

void TVen::RemoveShownSeries(std::initializer_list<const char*> titles) {
  for (TChart* c : ShownCharts()) {
    // Runs backwards because FreeSeries removes an entry: going forwards, the next series would
    // move into the freed place and be skipped.
    for (int s = c->SeriesCount() - 1; s >= 0; --s) {
      ChartSeries* series = c->Series(s);
      for (const char* t : titles)
        if (series->Title == t) {
          c->FreeSeries(series);
          // The series is gone, so its title must not be compared with the remaining ones.
          break;
        }
    }
  }
}

void TVen::SetChartCursors(bool on) {
  // Goes through all panels, not just the page in front, so cursors do not stay behind on pages
  // the user has left.
  for (GraficosPanel& p : Panels) {
    for (TChart* c : p.charts) {
      if (!c) continue;
      for (int t = 0; t < c->ToolCount(); ++t)
        if (c->Tool(t)->Kind() == tkCursor) c->Tool(t)->Active = on;
      // Switching on ends here; the readout and the marks are cleaned up when the cursors go off.
      if (on) continue;
      ForgetCursorReadout(*c);
      for (int s = c->SeriesCount() - 1; s >= 0; --s)
        if (c->Series(s)->Title == "Marca") c->FreeSeries(c->Series(s));
    }
  }
}

// Adds new series on each call without looking for existing ones. RemoveShownSeries with the same
// two titles takes them away again.
void TVen::AddMaxMinMarkers() {
  for (TChart* c : ShownCharts()) {
    for (const char* title : {"Superior", "Inferior"}) {
      auto* marker = new TPointSeries();
      marker->Title = title;
      c->AddSeries(marker);
    }
  }
}

}  // namespace ks::view

namespace ks::view {

void TVen::LoadChannelColours() {
  MainWindowPort& port = CurrentMainWindowPort();
  for (const ColourCopyRow& row : ViewColourCopyTable()) {
    GraficosPanel* panel = Panel(row.page);
    // Rows for a page without a panel or with an entry outside the panel's colour table are
    // skipped, which keeps the write below within bounds.
    if (!panel || row.entry < 0 || row.entry >= kPanelColours) continue;
    uint32_t colour = port.TraceColor(row.value);
    // This system colour marks an entry with no colour of its own. The preference default takes
    // its place and is written back, so the next load finds a usable colour.
    if (colour == static_cast<uint32_t>(clInactiveBorder)) {
      colour = port.PreferenceDefault(row.form, row.value);
      port.SetTraceColor(row.value, colour);  // the table holds a real colour again
    }
    panel->colours[row.entry] = static_cast<TColor>(colour);
  }
}

// Both items are set to the opposite of `shown` before the click handler runs, so that is the
// state the handler starts from; keep the order and the negation.
void TVen::SyncMaxMinMenu(bool shown) {
  MainWindowPort& port = CurrentMainWindowPort();
  port.SetChecked("ViewMaxMinValues", !shown);
  port.SetChecked("PopupMaxMin", !shown);
  port.ViewMaxMinValuesClick(*this);
}

}  // namespace ks::view
