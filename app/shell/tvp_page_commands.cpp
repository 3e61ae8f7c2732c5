// The main window's page, channel and toolbar commands on the view in front:
// the View / Pages items, the channel boxes with their View / Channels twins,
// and the toolbars of the control bar.
#include <QSignalBlocker>
#include <string_view>

#include "app/charts/record_counts.h"
#include "app/model/event_records.h"
#include "app/shell/tvp.h"
#include "app/view/view_pages.h"

namespace ks::shell {

namespace {

using charts::CountRow;
using charts::GraficosPanel;
using Rows = std::initializer_list<CountRow>;
using namespace charts;  // the counter rows and page numbers

constexpr const char* kPhaseBoxes[] = {"Canal1", "Canal2", "Canal3", "Canal4"};
constexpr const char* kLineBoxes[] = {"Canal12", "Canal23", "Canal31"};
// Runs parallel to kBoxOfChannel: index c holds the item and the box of channel c + 1. An entry
// moved in one list must move in the other, or ticks land on the wrong channel.
constexpr const char* kChannelItems[] = {"ViewChannels1", "ViewChannels2", "ViewChannels3", "ViewChannels4",
                                         "ViewChannels5", "ViewChannels6", "ViewChannels7", "ViewChannels8"};
constexpr const char* kBoxOfChannel[] = {"Canal1", "Canal2", "Canal3", "Canal4",
                                         "Canal5", "Canal6", "Canal7", "Canal8"};

template <typename List>
bool AnyOf(const RecordCountTable& c, const List& rows) {
  for (CountRow r : rows)
    if (c.Present(r)) return true;
  return false;
}
// A braced list cannot deduce the template's List parameter, hence this overload. The explicit
// template argument in its body matters: a plain AnyOf would pick this function again and recurse
// without end.
bool AnyOf(const RecordCountTable& c, Rows rows) { return AnyOf<Rows>(c, rows); }

bool Contains(std::initializer_list<const char*> names, std::string_view name) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// The channel a box stands for: the sixth character of its name as a number,
// 1 when it is none ("Canal12" addresses channel 1 like "Canal1").
int ChannelOfBox(std::string_view box) {
  // The caller subtracts one and indexes arrays with the result, so it has to stay within 1 to 8.
  // "Canal23" has '2' at index 5 and gives 2, hence slot 1; a shorter name, or one with another
  // character there, gives 1.
  if (box.size() > 5 && box[5] >= '1' && box[5] <= '8') return box[5] - '0';
  return 1;
}

// The pages refilled by the standard scheme: the records the page needs at
// all (outer) and per chart (inner), how many slots it has, the top offset of
// its layout and whether it is laid out only while redrawing is on.
struct StandardPage {
  int page;
  // An empty inner list means that the outer rows serve for both tests. Otherwise both must hold:
  // on the Flicker page a recording with CountDVV alone passes the outer test but not the inner,
  // so no chart is refilled and the page is just laid out.
  std::vector<CountRow> outer, inner;
  bool lossRows;  // the outer and inner rows are the energy-loss counters
  int slotCount;
  int top;
  bool layoutOnlyWhileRedraw;
};

// Returns a pointer into static tables built on the first call, so the caller must not free it.
// The counters matter for Power Harmonics alone, where they choose between two rules. Null means
// that the page has no standard refill.
const StandardPage* StandardPageOf(int page, const RecordCountTable& c) {
  static const std::vector<CountRow> flickerOuter{CountPst, CountPlt, CountPst1min, CountPInst, CountDVV};
  static const std::vector<CountRow> flickerInner{CountPst, CountPlt, CountPst1min, CountPInst};
  static const std::vector<CountRow> harmonics{
      CountVHarm,     CountAHarm,     CountTHD_GFAll, CountTHD_SRAll, CountTHD_SFAll,  CountInterVHarm, CountInterAHarm,
      CountEspectroV, CountEspectroA, CountTHDV,      CountTHDA,      CountEspectroFV, CountEspectroFA, CountKFactorA};
  static const std::vector<StandardPage> pages{
      {kPagePowerUnbalance,
       {CountActLoadUnbalance, CountActLoadUnbalancePhase, CountReactLoadUnbalance, CountReactLoadUnbalancePhase,
        CountInducLoadUnbalance, CountInducLoadUnbalancePhase, CountCapacLoadUnbalance, CountCapacLoadUnbalancePhase,
        CountTotalLoadUnbalance, CountTotalLoadUnbalancePhase},
       {},
       false,
       8,
       44,
       false},
      {kPageEnergy, {CountEActiva, CountEReactiva, CountEAparente}, {}, false, 8, 22, false},
      {kPageEnergyLosses, {}, {}, true, 8, 22, false},
      {kPageFlicker, flickerOuter, flickerInner, false, 8, 22, false},
      {kPageMainsSignaling, {CountMains1V3s, CountMains2V3s, CountMains1, CountMains2}, {}, false, 8, 22, false},
      {kPageHarmonics, harmonics, {}, false, 8, 22, true},
      {kPageMotorAnalyzer,
       {CountMotorPowerW, CountMotorTorqueNM, CountMotorSpeed, CountMotorEfficiency, CountMotorPowerHP,
        CountMotorTorqueLBFT, CountNemaLVU, CountNemaHVF, CountNemaUDF, CountNemaHDF, CountNemaTDF},
       {},
       false,
       4,
       22,
       true},
  };
  // Power Harmonics: with fundamental-power spectra those alone, else the
  // power spectra and power harmonics.
  static const StandardPage withFw{kPagePowerHarmonics, {CountEspectroFW}, {}, false, 4, 22, true};
  static const StandardPage withoutFw{
      kPagePowerHarmonics, {CountEspectroW, CountWHarm}, {CountEspectroW}, false, 4, 22, true};
  if (page == kPagePowerHarmonics) return c.Present(CountEspectroFW) ? &withFw : &withoutFw;
  for (const StandardPage& p : pages)
    if (p.page == page) return &p;
  return nullptr;
}

// The energy-loss page has empty lists in the table, so the flag sends both tests to the loss
// counters; the loop alone would find nothing and that page would never be refilled.
bool Holds(const RecordCountTable& c, const StandardPage& p, const std::vector<CountRow>& rows) {
  if (p.lossRows) return c.AnyPresent(CountLossActive, CountEnergyLossTotal);
  for (CountRow r : rows)
    if (c.Present(r)) return true;
  return false;
}

}  // namespace

// The position in the first array is the page number handed to PagesItemClick. The null at 9
// stands for a page without a menu item and keeps PagesEnergy at 10; dropping it would shift the
// pages after it.
void TVP::ConnectPageCommands() {
  QAction* const pages[] = {PagesSummary,   PagesSpreadsheet,  PagesVoltsAmps,     PagesStatistics,   PagesDipsSwells,
                            PagesEventProf, PagesTransients,   PagesFreqUnbal,     PagesPower,        nullptr,
                            PagesEnergy,    PagesEnergyLosses, PagesFlicker,       PagesRVC,          PagesMainsSign,
                            PagesPowerHarm, PagesWaveform,     PagesInrushCurrent, PagesScreens,      PagesHarmonics,
                            PagesWaveEvent, PagesRMSEvent,     PagesPowerWave,     PagesMotorAnalyzer};
  for (int page = 0; page < 24; ++page)
    if (pages[page]) connect(pages[page], &QAction::triggered, this, [this, page] { PagesItemClick(page); });
  QAction* const channels[] = {ViewChannels1, ViewChannels2, ViewChannels3, ViewChannels4,
                               ViewChannels5, ViewChannels6, ViewChannels7, ViewChannels8};
  for (int c = 0; c < 8; ++c)
    connect(channels[c], &QAction::triggered, this, [this, c, item = channels[c]] {
      // Qt flips a checkable action before it emits triggered, so that flip is undone here. An
      // item that was off goes on by Qt, off here and on again in ViewChannelsClick; without this
      // line the two toggles would cancel out.
      item->setChecked(!item->isChecked());  // the handler does the toggle
      ViewChannelsClick(c + 1);
    });
  const std::pair<QAction*, QToolBar*> bars[] = {{ToolbarsComm, CommToolbar},
                                                 {ToolbarsMain, MainToolbar},
                                                 {ToolbarsTimeIntZoom, TimeIntZoomToolbar},
                                                 {ToolbarsGraphControl, GraphControlToolbar},
                                                 {ToolbarsEvents, EventsToolbar},
                                                 {ToolbarsChannels, ChannelsToolbar}};
  for (const auto& [item, bar] : bars)
    connect(item, &QAction::triggered, this, [this, item = item, bar = bar] {
      item->setChecked(!item->isChecked());  // the handler does the toggle
      ToolbarsItemClick(item, bar);
    });
}

// The name table below repeats the order of the array in ConnectPageCommands, so a page added
// there needs its name here at the same index, and both limits of 24 raised.
void TVP::PagesItemClick(int page) {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (ViewWindowCount() < 1 && !ActiveViewSource) return;
  if (!v) return;
  static const char* const items[] = {
      "PagesSummary",   "PagesSpreadsheet",  "PagesVoltsAmps",     "PagesStatistics",   "PagesDipsSwells",
      "PagesEventProf", "PagesTransients",   "PagesFreqUnbal",     "PagesPower",        nullptr,
      "PagesEnergy",    "PagesEnergyLosses", "PagesFlicker",       "PagesRVC",          "PagesMainsSign",
      "PagesPowerHarm", "PagesWaveform",     "PagesInrushCurrent", "PagesScreens",      "PagesHarmonics",
      "PagesWaveEvent", "PagesRMSEvent",     "PagesPowerWave",     "PagesMotorAnalyzer"};
  if (page < 0 || page >= 24) return;
  // The null entry is tested before the look-up because a string_view must not be built from a
  // null pointer. If no item is found the tick is skipped, but the page still changes.
  if (auto* item = qobject_cast<QAction*>(items[page] ? Named(items[page]) : nullptr)) item->setChecked(true);
  v->SetActivePage(page);
  v->QuitarCursores();
}

// Toggles the item, then brings the box to the same state through SetChecked. If that changes the
// box, CanalClick runs, refills the page and copies the boxes back to the menu; if the box already
// agrees, nothing is refilled.
void TVP::ViewChannelsClick(int channel) {
  if (channel < 1 || channel > 8) return;
  auto* item = qobject_cast<QAction*>(Named(kChannelItems[channel - 1]));
  item->setChecked(!item->isChecked());
  SetChecked(kBoxOfChannel[channel - 1], item->isChecked());
}

// Reached from a user's click and from SetChecked, in both cases after the box has taken its new
// state. Refilling the Power page can tick other boxes and so enter this method again before the
// first call has finished.
void TVP::CanalClick(const std::string& box) {
  if (channelBoxesDetached_) return;
  // 1. The markers go for the change and come back at the end.
  const bool markers = ViewMaxMinValues->isChecked();
  if (markers) SwitchMaxMin(false);
  // 2. The menu twins follow the boxes.
  for (int c = 0; c < 8; ++c) qobject_cast<QAction*>(Named(kChannelItems[c]))->setChecked(Checked(kBoxOfChannel[c]));
  // 3. Nothing more until the view has loaded (printing has no state here).
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v || !v->ViewLoaded) return;
  ++channelBoxClicks_;
  const int slot = ChannelOfBox(box) - 1;
  RefillChannelPage(*v, box, slot, Checked(box));
  v->ChannelBoxesChanged();
  if (markers) SwitchMaxMin(true);
}

// Stores the state `on` for the zero-based slot `s`, refills charts and lays the page out. Pages
// with their own needs are handled in the switch and return there; the others reach the rule from
// StandardPageOf. The state is stored before the redraw flag is tested, so a later refill can find
// it.
void TVP::RefillChannelPage(view::ViewWindowPort& v, const std::string& box, int s, bool on) {
  const int page = v.ActivePageIndex();
  const RecordCountTable& counts = v.Counts;
  const bool legend = ViewLegend->isChecked();
  const bool redraw = RedrawAllowed;
  GraficosPanel* panel = v.Panel(page);
  // Rebuilds every chart of a one-chart-per-channel event page from scratch.
  auto rebuild = [&](const bool flags[8], auto present, auto index) {
    for (int i = 0; i < 8; ++i) panel->RemovePanelChart(i);
    bool first = true;
    for (int i = 0; i < 8; ++i) {
      if (!present(i) || !flags[i]) {
        panel->shown[i] = false;
        continue;
      }
      charts::TChart* chart = panel->CreatePanelChart(i, v.PageSheet(page));
      panel->exists[i] = panel->shown[i] = true;
      v.RunFiller(page, chart, i, index, index, first);
      first = false;
    }
    v.LayoutPagePanel(page, 0);
  };
  switch (page) {
    case kPageVoltsAmps: {
      const bool isLine = Contains({"Canal12", "Canal23", "Canal31"}, box);
      auto fromEither = [&] {
        for (int i = 0; i < 3; ++i) panel->shown[i] = Checked(kPhaseBoxes[i]) || Checked(kLineBoxes[i]);
        panel->shown[3] = Checked("Canal4");
        for (int i = 4; i < 8; ++i) panel->shown[i] = Checked(kBoxOfChannel[i]);
      };
      if (v.DeviceType() == '5') {
        // Phase-to-neutral and line-to-line boxes exclude each other; the
        // boxes unticked here run no handler.
        if (Contains({"Canal1", "Canal2", "Canal3", "Canal4"}, box) || isLine) {
          // Picks the family that was not clicked: a click on "Canal12" clears the four phase
          // boxes, whether it ticked or unticked that box.
          const std::vector<const char*> others =
              isLine ? std::vector<const char*>(std::begin(kPhaseBoxes), std::end(kPhaseBoxes))
                     : std::vector<const char*>(std::begin(kLineBoxes), std::end(kLineBoxes));
          for (const char* other : others) {
            // Set on the widget itself, because SetChecked would run CanalClick for a cleared
            // channel box and start a nested refill.
            auto* b = qobject_cast<QCheckBox*>(Named(other));
            const QSignalBlocker quiet(b);
            b->setChecked(false);
          }
        }
        bool anyPhase = false, anyLine = false;
        for (const char* b : kPhaseBoxes) anyPhase = anyPhase || Checked(b);
        for (const char* b : kLineBoxes) anyLine = anyLine || Checked(b);
        // Phase boxes win over line boxes. With "Canal12" alone ticked, slots 0 to 3 become on,
        // off, off, off. With nothing ticked neither branch runs and the slots keep their state,
        // apart from the clicked one set further down.
        if (anyPhase) {
          for (int i = 0; i < 4; ++i) panel->shown[i] = Checked(kPhaseBoxes[i]);
        } else if (anyLine) {
          for (int i = 0; i < 3; ++i) panel->shown[i] = Checked(kLineBoxes[i]);
          panel->shown[3] = false;
        }
        if (v.measurement().config.appMode == 17) fromEither();
      } else {
        fromEither();
      }
      // Needed when the last ticked box of both families is cleared: neither branch above touches
      // the slots then, and this line turns the clicked one off.
      panel->shown[s] = on;
      if (redraw && AnyOf(counts, {CountMedidaV,
                                   CountMedidaA,
                                   CountMedidaHalfCycleV,
                                   CountMedidaHalfCycleA,
                                   CountMedidaPeakV,
                                   CountMedidaPeakA,
                                   CountMedidaCrestFactorV,
                                   CountMedidaCrestFactorA,
                                   CountMedidaDCV,
                                   CountMedidaDCA,
                                   CountMedidaFundV,
                                   CountMedidaFundA,
                                   CountOverdeviation,
                                   CountUnderdeviation,
                                   CountRMSVoltPhN,
                                   CountRMSVoltPhPh,
                                   CountRMSCurrent,
                                   CountMedidaPhiV,
                                   CountMedidaPhiA,
                                   CountVin,
                                   CountAin,
                                   CountVout,
                                   CountAout})) {
        bool first = true;
        for (int i = 0; i < 8; ++i) {
          if (!panel->shown[i] || !panel->charts[i]) continue;
          v.RunFiller(page, panel->charts[i], i, v.ShownStart, v.ShownEnd, first);
          first = false;
        }
      }
      v.LayoutPagePanel(page, 22);
      if (v.NeutralVoltageAvailable && box == "Canal4") v.NeutralVoltageShown = panel->shown[3];
      return;
    }
    case kPageDipsSwells:
      v.DipsSwellsChannels[s] = on;
      if (redraw) v.RunFiller(page, v.FixedChart("GrDipsSwells"), 0, 0, 0, legend);
      return;
    case kPageEventProfiles: {
      // Until the profiles are loaded the click is not stored in the view's flags. Without a valid
      // current profile it is stored, but nothing is rebuilt.
      if (!ProfilesLoaded) return;
      v.DipsSwellsChannels[s] = on;
      const int current = v.CurrentProfile;
      if (current < 0 || current >= static_cast<int>(v.ProfileList.size())) return;
      const ks::vector& store = v.measurement().records;
      // The lock object lives to the end of this case, so the item pointer is used and the charts
      // are rebuilt under it.
      const auto lock = store.ReadLock();
      const int item = v.ProfileList[current];
      // Range and type code are checked before the cast. An item that fails either test leaves a
      // null profile and a zero mask, so the rebuild removes the charts and creates none.
      const bool isProfile = item >= 0 && item < store.ItemCount() && store.InfoAt(item).typeCode == code::PerfilRMS;
      const auto* profile = isProfile ? static_cast<const PerfilRMS*>(store.ItemAt(item)) : nullptr;
      const uint8_t mask = profile ? profile->profileMask : 0;
      // Bit i of the mask stands for slot i: a mask of 5 lets slots 0 and 2 through if their
      // channel flags are on as well.
      rebuild(
          v.DipsSwellsChannels, [mask](int i) { return (mask >> i) & 1; }, current);
      return;
    }
    case kPageTransients:
      v.TransientChannels[s] = on;
      if (redraw && panel->charts[0])
        v.RunFiller(page, panel->charts[0], v.CurrentTransient, v.TransientFrom, v.TransientTo, legend);
      return;
    case kPagePower:
      // The slot is set first because RefillPowerPage gives up when no slot is shown. The layout
      // runs in either case, so hiding the last chart still updates the page.
      panel->shown[s] = on;
      RefillPowerPage(v);
      v.LayoutPagePanel(page, 22);
      return;
    case kPageWaveform:
      v.WaveformChannelsShown[s] = on;
      if (redraw && panel->charts[0]) v.RunFiller(page, panel->charts[0], 0, v.WaveformFrom, v.WaveformTo, legend);
      return;
    case kPageWaveEvent:
      v.WaveEventChannels[s] = on;
      if (!redraw) return;
      if (panel->charts[0]) v.RunFiller(page, panel->charts[0], v.CurrentWaveEvent, 0, 0, legend);
      v.LayoutPagePanel(page, 22);
      return;
    case kPageRMSEvent:
      v.RmsEventChannels[s] = on;
      rebuild(
          v.RmsEventChannels, [](int) { return true; }, 0);
      return;
    case kPagePowerWave:
      v.PowerWaveChannelsShown[s] = on;
      if (redraw && panel->charts[0]) v.RunFiller(page, panel->charts[0], 0, v.PowerWaveFrom, v.PowerWaveTo, legend);
      return;
    default: break;
  }
  const StandardPage* rule = StandardPageOf(page, counts);
  if (!rule || !panel) return;  // Summary, Spreadsheet, Statistics, Freq/Unbal, RVC, Inrush, Screens
  panel->shown[s] = on;
  bool anyShown = false;
  for (int i = 0; i < rule->slotCount; ++i) anyShown = anyShown || panel->shown[i];
  const std::vector<CountRow>& inner = rule->inner.empty() ? rule->outer : rule->inner;
  if (redraw && anyShown && Holds(counts, *rule, rule->outer) && Holds(counts, *rule, inner)) {
    bool first = true;
    for (int i = 0; i < rule->slotCount; ++i) {
      // Charts of hidden slots are refilled too, since `exists` decides here and not `shown`. The
      // first visible one gets the flag: with slots off, on, on the charts receive false, true,
      // false.
      if (!panel->exists[i] || !panel->charts[i]) continue;
      const bool firstShown = first && panel->shown[i];
      if (panel->shown[i]) first = false;
      v.RunFiller(page, panel->charts[i], i, v.ShownStart, v.ShownEnd, firstShown);
    }
  }
  if (redraw || !rule->layoutOnlyWhileRedraw) v.LayoutPagePanel(page, rule->top);
}

// Walks the eight slots and either refills the chart or turns its channel off when the page's
// boxes and the configuration rule it out. SetChecked on a channel box runs CanalClick, which can
// lead back here, so passes may nest; SetChecked does nothing once a box has the wanted state,
// which ends the recursion.
void TVP::RefillPowerPage(view::ViewWindowPort& v) {
  GraficosPanel* panel = v.Panel(kPagePower);
  bool anyShown = false;
  for (bool b : panel->shown) anyShown = anyShown || b;
  if (!RedrawAllowed || !anyShown) return;
  if (!AnyOf(v.Counts, view::PowerPageCounters())) return;
  auto box = [&](const char* n) { return v.PageBoxChecked(n); };
  auto offAndDisabled = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) {
      SetEnabled(n, false);
      SetChecked(n, false);  // runs the box's handler when it changes
    }
  };
  const int topology = v.measurement().config.Topol;
  const bool mode17 = v.measurement().config.appMode == 17;
  bool first = true;
  for (int j = 0; j < 8; ++j) {
    if (!panel->exists[j] || !panel->charts[j]) continue;
    const bool anyPower = box("CheckPActiva") || box("CheckPReactiva") || box("CheckPAparente") ||
                          box("CheckDistPower") || box("CheckPF") || box("CheckDPF");
    if (j == 3 && !anyPower && mode17 && (box("CheckWin") || box("CheckWout") || box("CheckEffFactor"))) {
      offAndDisabled({"Canal4", "ViewChannels4"});
      continue;
    }
    if (topology == 5 && j == 0 && !box("CheckPReactiva") && v.IsPowerChannelHidden(0)) {
      offAndDisabled({"Canal1", "ViewChannels1"});
      continue;
    }
    const bool lineTopology = topology == 1 || topology == 4 || topology == 6 || topology == 8;
    // One hidden phase turns off the boxes of all three, yet just this chart is skipped here; the
    // other two slots are tested in their own turn.
    if (lineTopology && j <= 2 && v.IsPowerPhaseHidden(j) &&
        !(box("CheckPReactiva") || box("CheckPActiva") || box("CheckPAparente") || box("CheckVAHarm") ||
          box("CheckPF"))) {
      offAndDisabled({"Canal1", "Canal2", "Canal3", "ViewChannels1", "ViewChannels2", "ViewChannels3"});
      continue;
    }
    v.RunFiller(kPagePower, panel->charts[j], j, v.ShownStart, v.ShownEnd, first);
    first = false;
    // Comes up when channel 4 is unticked while another channel stays shown. SetChecked runs
    // CanalClick, which sets shown[3], so the nested pass finds the slot shown and does not enter
    // this branch again.
    if (j == 3 && !panel->shown[3]) {
      // The fourth chart cannot stay hidden while the page is refilled.
      SetEnabled("Canal4", true);
      SetChecked("Canal4", true);
      SetEnabled("ViewChannels4", true);
      qobject_cast<QAction*>(Named("ViewChannels4"))->setChecked(true);
    }
  }
}

// The bar follows the item's new tick. The Channels bar is not part of the first row, so switching
// it leaves the other offsets as they are.
void TVP::ToolbarsItemClick(QAction* item, QToolBar* bar) {
  item->setChecked(!item->isChecked());
  SetToolbarWidths();
  bar->setVisible(item->isChecked());
  if (bar != ChannelsToolbar) ArrangeToolbars();
}

// Adds up the designed widths, not the actual ones. With the five bars shown the left edges are 0,
// 201, 315, 755 and 1078; with MainToolbar hidden, TimeIntZoomToolbar moves from 315 to 201.
void TVP::ArrangeToolbars() {
  SetToolbarWidths();
  // The first row, left to right, in the designed widths; the Channels
  // toolbar keeps its own place on the second row.
  const std::pair<QToolBar*, int> row[] = {{CommToolbar, 201},
                                           {MainToolbar, 114},
                                           {TimeIntZoomToolbar, 440},
                                           {GraphControlToolbar, 323},
                                           {EventsToolbar, 295}};
  int x = 0;
  for (const auto& [bar, width] : row) {
    // A hidden bar takes no room and keeps the offset recorded last. isHidden can be false for a
    // bar that is invisible just because its parent window is, so such a bar is still placed.
    if (bar->isHidden()) continue;
    toolbarLefts_[bar] = x;
    x += width;
  }
}

int TVP::ToolbarLeft(const QToolBar* bar) const {
  auto it = toolbarLefts_.find(bar);
  return it == toolbarLefts_.end() ? 0 : it->second;
}

}  // namespace ks::shell
