// The page dispatcher: the main window's controls for the active page and the
// page's content; the page layout; and the redraw of the active page's charts
// by its table of fillers, gates and layouts.
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

#include "app/model/texts/translated_text_table.h"
#include "app/view/power_selection.h"
#include "app/view/toolbar_row.h"
#include "app/view/tven.h"
#include "app/view/view_pages.h"

namespace ks::view {

using namespace ks::charts;
using texts::Label;

namespace {

// Height in pixels of one toolbar line; LayoutSheet multiplies it by the lines a row wraps to, so
// a row on two lines takes 44. The top offsets in the redraw table and in the page steps are
// numbers of their own, so they do not follow a change made here.
constexpr int kToolbarHeight = 22;
// AjustarTamanyoHojaP uses this both for the strip cut from the tabs and for the height of the
// bars placed there, which is why the two meet exactly.
constexpr int kScrollBarHeight = 14;

using Rows = std::vector<CountRow>;

// An empty list gives false. A caller for which an empty list means "no condition" has to test for
// emptiness first, as RedrawPageCharts and PageGate do.
bool AnyCounter(const RecordCountTable& c, const Rows& rows) {
  for (CountRow r : rows)
    if (c.Present(r)) return true;
  return false;
}

// What the redraw does for a page: which filler calls and under which gate.
enum class Refill {
  Nothing,
  // Falls through to the per-chart loop when no service for redrawing this page is installed.
  VoltsAmps,
  DipsSwells,
  Transient,
  FreqUnbal,
  PerChart,
  Waveform,
  Inrush,
  WaveEvent,
  RmsEvent,
  PowerWave
};

// RedrawPageCharts and PageGate find the row by its page number. A page without a row has no chart
// refilled by the redraw, and PageGate answers false for it.
struct RedrawRule {
  int page;
  Refill refill;
  // Used as the loop bound over the panel's exists, shown and charts arrays, so it must not exceed
  // kPanelCharts. Refills outside the per-chart loop do not read it.
  int charts;       // charts of the per-chart loop
  Rows gate;        // counters of which one must be present (empty: none needed)
  // Not used for Refill::RmsEvent, which lays out the panel itself while it creates the charts.
  int layoutTop;    // top offset of the layout after the refill, -1 for none
  bool needsShown;  // the loop starts only when a chart of the panel is shown
};

// The rows are built on the first call, so PowerPageCounters() runs then and not during static
// initialisation. The energy losses row has an empty gate because its condition is a range of
// counters, not a list; code that reads the gates must handle that page first, or the empty gate
// would count as passed.
const std::vector<RedrawRule>& RedrawRules() {
  static const std::vector<RedrawRule> rules{
      {kPageVoltsAmps, Refill::VoltsAmps, 8, {}, -1, false},
      {kPageDipsSwells, Refill::DipsSwells, 0, {}, -1, false},
      {kPageTransients, Refill::Transient, 1, {CountTransitorio}, 0, false},
      {kPageFreqUnbal, Refill::FreqUnbal, 2, {}, -1, false},
      {kPagePower, Refill::PerChart, 4, PowerPageCounters(), -1, false},
      {kPagePowerUnbalance,
       Refill::PerChart,
       4,
       {CountActLoadUnbalance, CountActLoadUnbalancePhase, CountReactLoadUnbalance, CountReactLoadUnbalancePhase,
        CountInducLoadUnbalance, CountInducLoadUnbalancePhase, CountCapacLoadUnbalance, CountCapacLoadUnbalancePhase,
        CountTotalLoadUnbalance, CountTotalLoadUnbalancePhase},
       44,
       false},
      {kPageEnergy,
       Refill::PerChart,
       4,
       {CountEActiva, CountEReactiva, CountEAparente, CountEForward, CountEReverse},
       -1,
       false},
      {kPageEnergyLosses, Refill::PerChart, 4, {}, 22, false},  // gate: the loss rows, below
      {kPageFlicker, Refill::PerChart, 4, {CountPst, CountPlt, CountPst1min, CountPInst, CountDVV}, -1, false},
      {kPageMainsSignaling, Refill::PerChart, 4, {CountMains1, CountMains2, CountMains1V3s, CountMains2V3s}, -1, false},
      {kPagePowerHarmonics,
       Refill::PerChart,
       8,
       {CountWHarm, CountTHDW, CountTHDW_GF, CountTHDW_GR, CountEspectroFW, CountKFactorW},
       -1,
       false},
      {kPageWaveform, Refill::Waveform, 1, {}, 0, false},
      {kPageInrush, Refill::Inrush, 1, {}, 0, false},
      {kPageHarmonics,
       Refill::PerChart,
       8,
       {CountVHarm, CountAHarm, CountTHD_GFAll, CountTHD_GRAll, CountTHD_SFAll, CountTHD_SRAll, CountInterVHarm,
        CountInterAHarm, CountEspectroV, CountEspectroA, CountTHDV, CountTHDA, CountEspectroFV, CountEspectroFA,
        CountKFactorA},
       -1,
       true},
      {kPageWaveEvent, Refill::WaveEvent, 1, {}, 22, false},
      {kPageRMSEvent, Refill::RmsEvent, 8, {}, 0, false},
      {kPagePowerWave, Refill::PowerWave, 1, {}, 0, false},
      {kPageMotorAnalyzer,
       Refill::PerChart,
       4,
       {CountMotorPowerW, CountMotorTorqueNM, CountMotorSpeed, CountMotorEfficiency, CountNemaLVU, CountNemaHVF,
        CountNemaUDF, CountNemaHDF, CountNemaTDF, CountMotorPowerHP, CountMotorTorqueLBFT},
       22,
       false},
  };
  return rules;
}

// The redraw fills chart 0 of the frequency page only when one of these counters is present, and
// chart 1 by the list below. The page change does not consult either list.
const Rows kFreqChart0{CountFrecuencia,  CountFrecuencia10s, CountUnbalanceVn, CountUnbalanceVz, CountUnbalanceAn,
                       CountUnbalanceAz, CountFrecTol,       CountFrecTolPerc, CountFrecMod,     CountFrecModPerc};
const Rows kFreqChart1{CountSequenceVpos, CountSequenceVneg,  CountSequenceVzero, CountSequenceApos,
                       CountSequenceAneg, CountSequenceAzero, CountVoltImbal,     CountAmpImbal};

// The tick step in ShowActivePage walks this list to check one item and clear the others. A name
// passed to it that is missing here would leave every item cleared.
const char* const kPagesItems[] = {
    "PagesSummary",    "PagesSpreadsheet", "PagesVoltsAmps", "PagesStatistics", "PagesDipsSwells",    "PagesEventProf",
    "PagesTransients", "PagesFreqUnbal",   "PagesPower",     "PagesEnergy",     "PagesEnergyLosses",  "PagesFlicker",
    "PagesRVC",        "PagesMainsSign",   "PagesPowerHarm", "PagesWaveform",   "PagesInrushCurrent", "PagesScreens",
    "PagesHarmonics",  "PagesWaveEvent",   "PagesRMSEvent",  "PagesPowerWave",  "PagesMotorAnalyzer"};

// The pages whose shown charts lose their cursor marks on a page change.
bool DropsCursorMarks(int page) {
  // QuitarCursores passes the tab that is current when it runs, and asks only while one of the two
  // cursor menu items is checked.
  switch (page) {
    case kPageVoltsAmps:
    case kPageEventProfiles:
    case kPageTransients:
    case kPageFreqUnbal:
    case kPagePower:
    case kPageEnergy:
    case kPageFlicker:
    case kPageMainsSignaling:
    case kPagePowerHarmonics:
    case kPageWaveform:
    case kPageInrush:
    case kPagePowerWave: return true;
    default: return false;
  }
}

// The pages whose tabs leave room below for the time scroll bar.
bool ReducedTabs(int page, bool histogram) {
  switch (page) {
    case kPageVoltsAmps:
    case kPageTransients:
    case kPageFreqUnbal:
    case kPagePower:
    case kPageEnergy:
    case kPageFlicker:
    case kPageMainsSignaling:
    case kPageWaveform:
    case kPageHarmonics:
    case kPagePowerWave:
    case kPageMotorAnalyzer: return true;
    // The histogram gives its page the full height; the other views of the power harmonics page
    // keep the strip for the bar. AjustarTamanyoHojaP passes the state of ArmWHistogram for this.
    case kPagePowerHarmonics: return !histogram;
    default: return false;
  }
}

// The Max/Avg/Min boxes serve a harmonics page's histogram only: a page that
// opens on its time evolution or phase angles hides them, as the view
// buttons' handler does.
void HideGraphToolbarOutsideHistogram(TVen& view, bool power) {
  // Has to run after the page's own steps, because ShowChartPageToolbars and the page's
  // graph(true) both show the toolbar again. The power page's buttons carry the prefix ArmW, those
  // of the other harmonics page only Arm.
  if (view.PageBoxChecked(power ? "ArmWTimeEvol" : "ArmTimeEvol") ||
      view.PageBoxChecked(power ? "ArmWPhaseAngle" : "ArmPhaseAngle"))
    CurrentMainWindowPort().SetVisible("GraphControlToolbar", false);
}

}  // namespace

// The visible row counts of the spreadsheet grid, remembered for all views
// (one for the dispatcher, one for the layout).
static int gDispatcherRows = 0;
// Kept apart from the dispatcher's count, so that a change already noticed on a page change does
// not suppress the check made by the layout, and the other way round.
static int gLayoutRows = 0;

// When the grid shows fewer rows than before and not every record fits, a
// scroll position past the bar's maximum is pulled back to it.
void TVen::KeepSheetScrollInRange(int& remembered) {
  auto* grid = ControlAs<QTableView>("Rejilla");
  // The lower bound of 1 keeps the division below defined if the header reports a section size of
  // 0. The division drops a partly visible row: a viewport 250 high with rows of 30 counts as 8.
  const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
  const int visible = grid->viewport()->height() / rowHeight;
  // The code reacts to any change of the count, growth included. When every record fits, it
  // returns without storing the new count, so the remembered value stays that of the last time the
  // grid had to scroll.
  if (visible == remembered || visible >= measurement().records.ItemCount()) return;
  remembered = visible;
  auto* bar = ControlAs<QAbstractSlider>("BarraRejilla");
  if (bar->maximum() < bar->value()) bar->setValue(bar->maximum());
}

// ---- page change

void TVen::QuitarCursores() {
  if (!ViewLoaded) return;  // the load sets up its first page itself
  // While this is false SheetResized returns at once, so resize events raised by the steps below
  // do not lay out sheets one by one; AjustarTamanyoHojaP does that for the whole control. An
  // early return added between here and the end would leave sheets unable to follow later resizes.
  resizeHandlerInstalled_ = false;
  MainWindowPort& port = CurrentMainWindowPort();
  const int page = HojaPestanyas->currentIndex();
  if ((port.Checked("ViewCursors") || port.Checked("PopupCursors")) && DropsCursorMarks(page))
    RemoveShownSeries({"Marca"});
  // Set-up comes before layout: the layout recomputes tabsReduced_, replacing what the page's
  // steps stored, and it reads the ArmWHistogram box as those steps leave it.
  ShowActivePage();
  AjustarTamanyoHojaP();
  resizeHandlerInstalled_ = true;
}

// A view brought to the front keeps ticks the view before left where its
// set-up keeps ticks: the page was drawn with other ticks than its boxes now
// show. It follows its boxes, and is redrawn when it had been drawn.
void TVen::FollowVoltsAmpsBoxes() {
  // Charts 0 to 2 answer to two boxes each, a phase one and a line one; chart 3 answers to Canal4
  // alone, and charts 4 to 7 to Canal5 to Canal8. So chart 1 counts as ticked with Canal2 clear
  // and Canal23 set, and chart 6 reads current[2], which is Canal7.
  static const char* const phase[4] = {"Canal1", "Canal2", "Canal3", "Canal4"};
  static const char* const line[3] = {"Canal12", "Canal23", "Canal31"};
  static const char* const current[4] = {"Canal5", "Canal6", "Canal7", "Canal8"};
  MainWindowPort& port = CurrentMainWindowPort();
  GraficosPanel& panel = *Panel(kPageVoltsAmps);
  bool changed = false;
  for (int i = 0; i < kPanelCharts; ++i) {
    if (!panel.exists[i]) continue;
    const bool ticked =
        i < 4 ? port.Checked(phase[i]) || (i < 3 && port.Checked(line[i])) : port.Checked(current[i - 4]);
    if (ticked == panel.shown[i]) continue;
    panel.shown[i] = ticked;
    changed = true;
  }
  // A negative flag number means the page keeps no drawn state. A page not yet drawn needs no
  // redraw here, since ShowActivePage draws it a few steps later with the shown flags set above.
  // RedrawPageCharts works on the current tab, so this must run while the volts and amps page is
  // in front.
  const int flag = kViewPages[static_cast<size_t>(kPageVoltsAmps)].drawnFlag;
  if (changed && flag >= 0 && PageDrawn[flag]) RedrawPageCharts();
}

// Gives chart pages a common starting state with everything shown and enabled. Pages call it
// before their own steps, which then take away what they do not want: the frequency page hides the
// channels again and the energy page disables the Average button. Called later, it would undo
// those choices.
void TVen::ShowChartPageToolbars() {
  MainWindowPort& port = CurrentMainWindowPort();
  port.SetVisible("TimeIntZoomToolbar", true);
  Control("BarraDesplGrafico")->show();
  port.SetVisible("ChannelsToolbar", true);
  port.SetEnabled("ChannelsToolbar", true);
  port.EnableZoomIn(ZoomInAllowed);
  port.EnableZoomOut(ZoomOutAllowed);
  port.EnableRestoreZoom(true);
  port.UpdateEventButtons(*this);
  port.SetVisible("GraphControlToolbar", true);
  for (const char* b : {"MaximumGraph", "AverageGraph", "MinimumGraph", "EventsGraph"}) port.SetEnabled(b, true);
}

void TVen::ResetSpreadsheet() {
  // The entries of PageServices may be empty, and calling an empty std::function throws, hence the
  // test before the call here and throughout the dispatcher.
  if (InstalledPageServices().initSpreadsheetHeader) InstalledPageServices().initSpreadsheetHeader(*this);
  ControlAs<QAbstractSlider>("BarraRejilla")->setValue(0);
}

// Works in three stages: common steps that switch cursors and markers off, a switch with the
// current page's own steps, and common steps that bring captions, toolbars, cursors and markers in
// line with the result. Within a case the later call wins, so the order of lines that touch the
// same control matters. Cases leave with break, because a return would skip the closing stage.
void TVen::ShowActivePage() {
  MainWindowPort& port = CurrentMainWindowPort();
  PageServices& services = InstalledPageServices();
  const int page = HojaPestanyas->currentIndex();
  const bool legend = port.Checked("ViewLegend");

  // Shorthands of the page steps.
  auto time = [&](bool on) {
    // Also governs the menu item of the toolbar. Pages that hide the toolbar but leave the menu
    // item available, such as the transients, set the two separately instead of calling
    // time(false).
    port.SetVisible("TimeIntZoomToolbar", on);
    port.SetEnabled("ToolbarsTimeIntZoom", on);
  };
  auto channelsOn = [&]() {
    port.SetVisible("ChannelsToolbar", true);
    port.SetEnabled("ChannelsToolbar", true);
    port.SetEnabled("ViewChannels", true);
  };
  // With disable false the toolbar is hidden but keeps whatever enabled state the page before
  // left.
  auto channelsOff = [&](bool disable) {
    port.SetVisible("ChannelsToolbar", false);
    if (disable) port.SetEnabled("ChannelsToolbar", false);
    port.SetEnabled("ViewChannels", false);
  };
  auto graph = [&](bool on) { port.SetVisible("GraphControlToolbar", on); };
  auto events = [&](bool on) { port.SetVisible("EventsToolbar", on); };
  auto zoom = [&](bool in, bool out, bool restore) {
    port.EnableZoomIn(in);
    port.EnableZoomOut(out);
    port.EnableRestoreZoom(restore);
  };
  auto bars = [&](bool timeBar, bool powerWave) {
    Control("BarraDesplGrafico")->setVisible(timeBar);
    Control("ScrollBarPowerWave")->setVisible(powerWave);
  };
  // Puts the remembered ticks of a group into the four buttons without touching whether they are
  // enabled; each page decides that itself.
  auto series = [&](int group) {
    const SeriesFlagGroup& g = SeriesFlags[static_cast<size_t>(group)];
    port.SetChecked("MaximumGraph", g.max);
    port.SetChecked("AverageGraph", g.avg);
    port.SetChecked("MinimumGraph", g.min);
    port.SetChecked("EventsGraph", g.events);
  };
  // The flags stand for colour preferences, waveform export, cursors, legend and max/min markers,
  // in that order. Each call also disables cut and paste and enables copy, so a page that needs
  // other edit items must set them afterwards.
  auto menus = [&](bool c, bool x, bool u, bool l, bool m) {
    port.SetEnabled("EditColorPref", c);
    port.SetEnabled("PopupColorPref", c);
    port.SetEnabled("PopupExportWaveform", x);
    port.SetEnabled("ViewCursors", u);
    port.SetEnabled("PopupCursors", u);
    port.SetEnabled("ViewLegend", l);
    port.SetEnabled("PopupLegend", l);
    port.SetEnabled("ViewMaxMinValues", m);
    port.SetEnabled("PopupMaxMin", m);
    port.SetEnabled("EditCut", false);
    port.SetEnabled("EditCopy", true);
    port.SetEnabled("EditPaste", false);
  };
  // Comparing through string_view compares the characters; two const char pointers would be
  // compared by address.
  auto tick = [&](const char* item) {
    for (const char* i : kPagesItems) port.SetChecked(i, std::string_view(i) == item);
  };
  // Sets the wording of the event number box and of the four navigation buttons. The Tools menu
  // captions are set here only on request, but the closing steps copy the button hints into them
  // for every page.
  auto eventTexts = [&](Label n, Label sel, Label f, Label p, Label x, Label l, bool toolsCaptions) {
    port.SetCaption("LabelNumGrafica", port.Text(n));
    port.SetHint("CBNumGrafica", port.Text(sel));
    const std::pair<const char*, const char*> buttons[] = {{"BotonPrimerEvento", "ToolsFirstEvent"},
                                                           {"BotonEventoAnterior", "ToolsPreviousEvent"},
                                                           {"BotonEventoSiguiente", "ToolsNextEvent"},
                                                           {"BotonUltimoEvento", "ToolsLastEvent"}};
    const Label texts[4] = {f, p, x, l};
    for (int i = 0; i < 4; ++i) {
      port.SetHint(buttons[i].first, port.Text(texts[i]));
      if (toolsCaptions) port.SetCaption(buttons[i].second, port.Text(texts[i]));
    }
  };
  // Draws a page once and leaves later visits to the charts already filled. Pages call it after
  // setting their boxes and series buttons, so the fillers run with those in place. Pages without
  // this call either fill their charts on every visit or leave the drawing to other steps.
  auto firstVisit = [&]() {
    const int flag = kViewPages[static_cast<size_t>(page)].drawnFlag;
    if (flag < 0 || PageDrawn[flag]) return;
    PageDrawn[flag] = true;
    RedrawPageCharts();
  };
  // The chart loop of a page with its filler; index gives the filler's chart
  // or item argument.
  auto chartLoop = [&](int p, bool guard, const std::function<int(int)>& index, double from, double to) {
    // Does nothing when the guard fails, the page has no filler or no chart is shown. Otherwise
    // every existing chart is filled, hidden ones included. The index function translates the
    // chart number into the filler's argument, which for some pages is an item number common to
    // all charts.
    GraficosPanel& panel = *Panel(p);
    if (!guard || !services.fillers[p]) return;
    if (std::none_of(panel.shown, panel.shown + kPanelCharts, [](bool b) { return b; })) return;
    bool first = true;
    for (int i = 0; i < kPanelCharts; ++i) {
      if (!panel.exists[i] || !panel.charts[i]) continue;
      // The first shown chart is the one that gets true. With charts 0 to 3 present and chart 0
      // hidden, the fillers receive false, true, false, false.
      const bool isFirst = first && panel.shown[i];
      if (isFirst) first = false;
      services.fillers[p](*this, p, panel.charts[i], index(i), from, to, isFirst);
    }
  };
  auto panelBoxes = [&](int p) {
    GraficosPanel& panel = *Panel(p);
    SetupPanelChannelBoxes(panel.exists, panel.shown);
  };
  auto layout = [&](int p, int top) { Panel(p)->LayoutPanel(sheets_[p]->width(), sheets_[p]->height(), top); };
  // A negative index, or any index into an empty list, gives false.
  auto validIndex = [](int i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; };

  // Common steps before the page's own.
  const bool cursorsWereOn = port.Checked("ViewCursors");
  // The click handler runs here and again in the closing steps, both times only if the item was
  // checked on entry. Cursors and, below, markers are thereby taken off the old state and put back
  // on the page as set up. The entry state is kept in a local because the handler may change the
  // check mark in between.
  if (cursorsWereOn) port.ViewCursorsClick(*this);
  const bool markersWereOn = port.Checked("ViewMaxMinValues");
  if (markersWereOn) port.ViewMaxMinValuesClick(*this);
  SetChannelBoxCaptions();
  // The default for all pages; the summary, the spreadsheet and the statistics turn the time
  // controls off again in their own steps.
  port.EnableTimeControls(true);

  const RecordCountTable& c = Counts;
  switch (page) {
    case kPageSummary:
      bars(false, false);
      time(true);
      graph(false);
      events(false);
      channelsOff(false);
      port.SyncToolbarsMenu();
      tick("PagesSummary");
      port.SetEnabled("EditColorPref", false);
      port.SetEnabled("PopupColorPref", false);
      port.EnableTimeControls(false);
      port.UpdateEventButtons(*this);
      zoom(false, false, false);
      for (const char* i : {"PopupExportWaveform", "ViewCursors", "PopupCursors", "ViewLegend", "PopupLegend",
                            "ViewMaxMinValues", "PopupMaxMin"})
        port.SetEnabled(i, false);
      // The menus shorthand is not used on this page because it disables cut and paste, which the
      // summary needs.
      for (const char* i : {"EditCut", "EditCopy", "EditPaste", "SummaryCut", "SummaryCopy", "SummaryPaste"})
        port.SetEnabled(i, true);
      break;
    case kPageSpreadsheet:
      tabsReduced_ = false;
      time(true);
      port.SetEnabled("ViewChannels", false);
      bars(false, false);
      port.EnableTimeControls(false);
      // Comes before the fill below, so that the rows are filled from a scroll position within the
      // bar's range.
      KeepSheetScrollInRange(gDispatcherRows);
      if (services.setSheetColumnCaptions) services.setSheetColumnCaptions(*this);
      events(false);
      graph(false);
      channelsOff(false);
      port.SyncToolbarsMenu();
      port.UpdateEventButtons(*this);
      zoom(false, false, false);
      tick("PagesSpreadsheet");
      if (services.fillSpreadsheet) services.fillSpreadsheet(*this, 0);
      menus(false, false, false, false, false);
      // Must follow the menus call, which enables copy.
      port.SetEnabled("EditCopy", false);
      break;
    case kPageVoltsAmps:
      ShowChartPageToolbars();
      // The order of these four steps matters: the boxes are restored, then the set-up may adjust
      // them, then the charts' shown flags are brought in line with the boxes, and only that
      // settled state is remembered for the next visit.
      RestoreVoltsAmpsBoxes();
      if (services.setUpVoltsAmpsChannels)
        services.setUpVoltsAmpsChannels(*this);
      else
        panelBoxes(page);
      FollowVoltsAmpsBoxes();
      RememberVoltsAmpsBoxes();
      time(true);
      events(false);
      port.SyncToolbarsMenu();
      port.SetEnabled("EventsGraph", true);
      tick("PagesVoltsAmps");
      port.SetEnabled("ViewChannels", true);
      menus(true, false, true, true, true);
      series(kSeriesVoltsAmps);
      bars(true, false);
      firstVisit();
      break;
    case kPageStatistics:
      time(true);
      port.SetEnabled("ViewChannels", false);
      events(false);
      channelsOff(false);
      graph(false);
      port.SyncToolbarsMenu();
      port.UpdateEventButtons(*this);
      bars(false, false);
      // The statistics offer the channels that exist on the volts and amps panel, so that panel's
      // exists flags must be right before this page is shown.
      SetupStatisticsChannelItems(Panel(kPageVoltsAmps)->exists);
      zoom(false, false, false);
      port.EnableTimeControls(false);
      tick("PagesStatistics");
      menus(false, false, false, false, false);
      if (services.updateStatistics) services.updateStatistics(*this);
      break;
    case kPageDipsSwells:
      SetupDipsSwellsChannelBoxes();
      time(true);
      port.SetEnabled("ViewChannels", true);
      events(false);
      port.SetVisible("ChannelsToolbar", true);
      port.SetEnabled("ChannelsToolbar", true);
      graph(false);
      port.SyncToolbarsMenu();
      bars(false, false);
      port.UpdateEventButtons(*this);
      SetupDipsSwellsPhaseBoxes();
      zoom(false, false, false);
      tick("PagesDipsSwells");
      // Filled on every visit and not through firstVisit. The chart is a fixed one found by name,
      // not part of a panel, and the time range is passed as 0 to 0.
      if (services.fillers[kPageDipsSwells])
        services.fillers[kPageDipsSwells](*this, page, FixedChart("GrDipsSwells"), 0, 0, 0, legend);
      menus(false, false, false, true, false);
      if (services.placeDipsSwellsGrids) services.placeDipsSwellsGrids(*this);
      break;
    case kPageEventProfiles:
      time(false);
      graph(true);
      events(true);
      port.SyncToolbarsMenu();
      eventTexts(Label::CadenaEventProfNum, Label::CadenaSelectEvent, Label::CadenaFirstEvent, Label::CadenaPrevEvent,
                 Label::CadenaNextEvent, Label::CadenaLastEvent, true);
      tick("PagesEventProf");
      port.SetEnabled("MaximumGraph", true);
      port.SetEnabled("MinimumGraph", true);
      port.SetEnabled("EventsGraph", false);
      series(kSeriesEventProfiles);
      channelsOn();
      zoom(false, false, false);
      port.UpdateEventButtons(*this);
      bars(false, false);
      // Until the profiles are loaded the number list gets -1 in place of a selection.
      port.SetNumberList(static_cast<int>(ProfileList.size()), port.ProfilesLoaded ? CurrentProfile : -1);
      // The filler's range arguments carry the profile number here, not times: with profile 3
      // selected it receives 3 and 3, and the chart number as its index.
      chartLoop(
          page, port.RedrawAllowed && validIndex(CurrentProfile, ProfileList.size()), [&](int i) { return i; },
          CurrentProfile, CurrentProfile);
      layout(page, 0);
      panelBoxes(page);
      menus(true, false, true, true, true);
      break;
    case kPageTransients: {
      bars(false, false);
      eventTexts(Label::CadenaTransientNum, Label::CadenaSelectTrans, Label::CadenaFirstTrans, Label::CadenaPrevTrans,
                 Label::CadenaNextTrans, Label::CadenaLastTrans, false);
      port.SetVisible("TimeIntZoomToolbar", false);
      port.SetEnabled("ToolbarsTimeIntZoom", true);
      channelsOn();
      events(true);
      graph(false);
      port.SyncToolbarsMenu();
      zoom(false, false, TransientZoom[1]);
      tick("PagesTransients");
      port.SetNumberList(c[CountTransitorio], 0);
      const int item = port.TransientsLoaded ? CurrentTransient : 0;
      // The item is a position among all records, not the ordinal of the transient, which is why
      // it is checked against the record count and not against the transient counter.
      if (c[CountTransitorio] > 0 && item >= 0 && item < measurement().records.ItemCount()) {
        SetupTransientChannelBoxes(CurrentTransient);
        if (services.fillers[page] && Panel(page)->charts[0])
          services.fillers[page](*this, page, Panel(page)->charts[0], item, TransientFrom, TransientTo, legend);
      }
      menus(true, true, true, true, true);
      port.SetCaption("PopupExportWaveform", port.Text(Label::ExportMenuItemWave));
      break;
    }
    case kPageFreqUnbal: {
      ShowChartPageToolbars();
      bars(true, false);
      port.UpdateEventButtons(*this);
      time(true);
      // Takes back the channel toolbar that ShowChartPageToolbars has just shown, and disables it
      // as well.
      channelsOff(true);
      events(false);
      graph(true);
      port.SyncToolbarsMenu();
      port.SetEnabled("MaximumGraph", true);
      port.SetEnabled("MinimumGraph", true);
      series(kSeriesFreqUnbal);
      zoom(ZoomInAllowed, ZoomOutAllowed, true);
      tick("PagesFreqUnbal");
      // Unlike the chart loop, this skips hidden charts and marks none as first. It runs on each
      // visit, so the two charts follow the current time window without a drawn flag.
      GraficosPanel& panel = *Panel(page);
      for (int i = 0; i < 2; ++i)
        if (panel.shown[i] && panel.charts[i] && services.fillers[page])
          services.fillers[page](*this, page, panel.charts[i], i, WindowStart, WindowEnd, false);
      menus(true, false, true, true, true);
      break;
    }
    case kPagePower: {
      const int pm = measurement().config.pm;
      // A mode number outside the text table gives an empty text instead of a bad lookup. With
      // three lines in the table, 0 to 2 find a text, while -1 and 3 leave the label with just the
      // trailing spaces.
      const std::string mode =
          pm >= 0 && static_cast<size_t>(pm) < texts::MainTextTable().LineCount(texts::Memo::MemoLabelPowerMode)
              ? texts::TxLine(texts::Memo::MemoLabelPowerMode, static_cast<size_t>(pm))
              : std::string();
      ControlAs<QLabel>("LabelPowerMode")->setText(QString::fromStdString(mode + "      "));
      ShowChartPageToolbars();
      tick("PagesPower");
      time(true);
      port.SetEnabled("ViewChannels", true);
      bars(true, false);
      events(false);
      port.SetVisible("ChannelsToolbar", true);
      port.SetEnabled("ChannelsToolbar", true);
      port.SyncToolbarsMenu();
      ShowChartPageToolbars();
      panelBoxes(page);
      menus(true, false, true, true, true);
      series(kSeriesPower);
      // Must stay after the second ShowChartPageToolbars call, which enables this button.
      port.SetEnabled("EventsGraph", false);
      firstVisit();
      break;
    }
    case kPagePowerUnbalance:
      // One chart, the total: no channel to choose (the boxes of the page
      // before stood over it); its Max, Avg and Min boxes, which a page
      // before may have hidden.
      port.SetVisible("ChannelsToolbar", false);
      graph(true);
      port.SyncToolbarsMenu();
      series(kSeriesPowerUnbalance);
      port.SetEnabled("EditColorPref", true);
      port.SetEnabled("PopupColorPref", true);
      firstVisit();
      break;
    case kPageEnergy: {
      ShowChartPageToolbars();
      const SeriesFlagGroup& g = SeriesFlags[kSeriesEnergyBoxes];
      port.SetEnabled("MaximumGraph", true);
      port.SetChecked("MaximumGraph", g.avg);
      port.SetEnabled("AverageGraph", false);
      port.SetChecked("AverageGraph", g.max);
      port.SetEnabled("MinimumGraph", false);
      port.SetChecked("MinimumGraph", g.min);
      port.SetEnabled("EventsGraph", false);
      port.SetChecked("EventsGraph", g.events);
      panelBoxes(page);
      bars(true, false);
      time(true);
      port.SetEnabled("ViewChannels", true);
      events(false);
      port.SetVisible("ChannelsToolbar", true);
      port.SetEnabled("ChannelsToolbar", true);
      port.SyncToolbarsMenu();
      tick("PagesEnergy");
      // Without apparent energy records the box is disabled and cleared. This is done before
      // firstVisit, so the first drawing starts with the box in its final state.
      const bool apparent = c.Present(CountEAparente);
      Control("CheckAppEnergy")->setEnabled(apparent);
      if (!apparent) SetCheckedQuietly("CheckAppEnergy", false);
      menus(true, false, true, true, true);
      firstVisit();
      break;
    }
    case kPageEnergyLosses: {
      time(true);
      events(false);
      port.SetVisible("ChannelsToolbar", false);
      port.SyncToolbarsMenu();
      // Both energy pages read the same group of flags, so ticks stored there show up on either
      // page.
      const SeriesFlagGroup& g = SeriesFlags[kSeriesEnergyBoxes];
      for (const char* b : {"MaximumGraph", "AverageGraph", "MinimumGraph"}) port.SetEnabled(b, true);
      port.SetEnabled("EventsGraph", false);
      port.SetChecked("MaximumGraph", g.max);
      port.SetChecked("AverageGraph", g.avg);
      port.SetChecked("MinimumGraph", g.min);
      port.SetChecked("EventsGraph", g.events);
      port.SetEnabled("ViewLegend", true);
      port.SetEnabled("PopupLegend", true);
      port.SetEnabled("EditColorPref", true);
      port.SetEnabled("PopupColorPref", true);
      firstVisit();
      break;
    }
    case kPageFlicker:
      bars(true, false);
      time(true);
      port.SetEnabled("ViewChannels", true);
      graph(false);
      events(false);
      port.SetVisible("ChannelsToolbar", true);
      port.SetEnabled("ChannelsToolbar", true);
      port.SyncToolbarsMenu();
      // This page does not call ShowChartPageToolbars, so it has to set the zoom buttons from the
      // current permissions itself.
      zoom(ZoomInAllowed, ZoomOutAllowed, true);
      tick("PagesFlicker");
      panelBoxes(page);
      menus(true, false, true, true, true);
      firstVisit();
      break;
    case kPageRVC:
      bars(true, false);
      port.UpdateEventButtons(*this);
      time(true);
      channelsOff(true);
      graph(true);
      events(false);
      port.SyncToolbarsMenu();
      zoom(ZoomInAllowed, ZoomOutAllowed, true);
      // This is a fixed chart without a row in the redraw table, so RedrawPageCharts does not fill
      // it while this page is in front. It is filled here on each visit and together with the dips
      // and swells page.
      if (services.fillers[kPageRVC])
        services.fillers[kPageRVC](*this, kPageRVC, FixedChart("GrVRT"), 0, WindowStart, WindowEnd, false);
      menus(false, false, false, false, false);
      break;
    case kPageMainsSignaling:
      ShowChartPageToolbars();
      port.SetEnabled("AverageGraph", true);
      tick("PagesMainsSign");
      time(true);
      port.SetEnabled("ViewChannels", true);
      events(false);
      port.SetVisible("ChannelsToolbar", true);
      port.SetEnabled("ChannelsToolbar", true);
      port.SyncToolbarsMenu();
      panelBoxes(page);
      menus(true, false, true, true, true);
      series(kSeriesMainsSignaling);
      firstVisit();
      break;
    case kPagePowerHarmonics: {
      ShowChartPageToolbars();
      port.UpdateEventButtons(*this);
      time(true);
      port.SetEnabled("ViewChannels", true);
      port.SetEnabled("EventsGraph", false);
      port.SetEnabled("ChannelsToolbar", true);
      port.SetVisible("ChannelsToolbar", true);
      events(false);
      graph(true);
      port.SyncToolbarsMenu();
      // Without the phase service the button is still shown, but disabled; the same happens when
      // the service finds no phases.
      if (c.Present(CountWHarm)) {
        Control("ArmWPhaseAngle")
            ->setEnabled(services.hasPowerHarmonicPhases && services.hasPowerHarmonicPhases(*this));
        Control("ArmWPhaseAngle")->show();
      }
      // With none of these counters there is nothing for the histogram or the time evolution to
      // show, so both buttons go. If the CountEspectroFW records are there, the phase angle view
      // is chosen instead. This has to be settled before the charts are filled further down.
      if (!AnyCounter(c, {CountWHarm, CountTHDW, CountTHDW_GR, CountTHDW_GF, CountKFactorW})) {
        EnableAndShow("ArmWHistogram", false);
        EnableAndShow("ArmWTimeEvol", false);
        if (c.Present(CountEspectroFW)) SetCheckedQuietly("ArmWPhaseAngle", true);
      }
      series(kSeriesPowerHarmonics);
      panelBoxes(page);
      port.SetEnabled("EditColorPref", false);
      port.SetEnabled("PopupColorPref", false);
      GraficosPanel& panel = *Panel(page);
      // One of the first four charts must be shown for anything to be filled, although the loop
      // itself runs over the whole panel. With only chart 5 shown, the loop is not entered.
      if (panel.shown[0] || panel.shown[1] || panel.shown[2] || panel.shown[3])
        chartLoop(
            page, AnyCounter(c, {CountWHarm, CountTHDW, CountTHDW_GF, CountTHDW_GR, CountEspectroFW, CountKFactorW}),
            [](int i) { return i; }, WindowStart, WindowEnd);
      EnablePowerHarmonicsChannelBoxes();
      HideGraphToolbarOutsideHistogram(*this, true);
      break;
    }
    case kPageWaveform:
      bars(false, false);
      time(true);
      channelsOn();
      // This case prepares the controls and does not fill the chart; that is done by the Waveform
      // branch of RedrawPageCharts.
      SetupWaveformChannelBoxes();
      graph(false);
      events(false);
      port.SyncToolbarsMenu();
      // Zoom out widens the sample window to the cycles it leaves out.
      zoom(false, WaveformWindowLeavesSamplesOut(), TransientZoom[2]);
      tick("PagesWaveform");
      menus(true, true, true, true, true);
      port.SetCaption("PopupExportWaveform", port.Text(Label::ExportMenuItemWave));
      break;
    case kPageInrush:
      ShowChartPageToolbars();
      time(false);
      graph(true);
      events(true);
      port.SyncToolbarsMenu();
      eventTexts(Label::CadenaInrushCurrentNum, Label::CadenaSelectInrush, Label::CadenaFirstInrush,
                 Label::CadenaPrevInrush, Label::CadenaNextInrush, Label::CadenaLastInrush, true);
      tick("PagesInrushCurrent");
      port.SetEnabled("MaximumGraph", true);
      port.SetEnabled("MinimumGraph", true);
      port.SetEnabled("AverageGraph", false);
      port.SetEnabled("EventsGraph", false);
      series(kSeriesInrush);
      channelsOff(true);
      zoom(false, false, false);
      port.UpdateEventButtons(*this);
      bars(false, false);
      // CountInrushCurrent is used as a plain number here, not as a row to look up in Counts.
      // CurrentInrush, in contrast, is a position among the records, as its check against the
      // record count below shows.
      port.SetNumberList(CountInrushCurrent, port.InrushLoaded ? CurrentInrush : -1);
      chartLoop(
          page,
          port.RedrawAllowed && CountInrushCurrent > 0 && CurrentInrush >= 0 &&
              CurrentInrush < measurement().records.ItemCount(),
          [&](int) { return CurrentInrush; }, 0, 0);
      layout(page, 0);
      panelBoxes(page);
      menus(true, false, true, true, true);
      port.SetCaption("PopupExportWaveform", port.Text(Label::ExportMenuItemWave));
      break;
    case kPageScreens: {
      // Screens alone have no time window to show.
      time(!measurement().records.IsEmpty());
      graph(false);
      eventTexts(Label::CadenaScreenNum, Label::CadenaSelectScreen, Label::CadenaFirstScreen, Label::CadenaPrevScreen,
                 Label::CadenaNextScreen, Label::CadenaLastScreen, true);
      port.SetNumberList(c[CountScreens], CurrentScreen);
      port.SetEnabled("ViewChannels", false);
      events(true);
      port.SetEnabled("ChannelsToolbar", false);
      port.SetVisible("ChannelsToolbar", false);
      port.SyncToolbarsMenu();
      port.RefreshScreenZoomButtons(ScreenZoom);
      tick("PagesScreens");
      port.UpdateEventButtons(*this);
      bars(false, false);
      menus(false, false, false, false, false);
      // The index is checked against the list of screens itself, not against the counter given to
      // the number list above.
      if (services.showScreenImage && validIndex(CurrentScreen, measurement().screens.size()))
        services.showScreenImage(*this, CurrentScreen);
      break;
    }
    case kPageHarmonics: {
      tick("PagesHarmonics");
      ShowChartPageToolbars();
      port.UpdateEventButtons(*this);
      time(true);
      port.SetEnabled("ViewChannels", true);
      port.SetEnabled("EventsGraph", false);
      port.SetEnabled("ChannelsToolbar", true);
      port.SetVisible("ChannelsToolbar", true);
      events(false);
      graph(true);
      port.SyncToolbarsMenu();
      ControlAs<QComboBox>("SelectorHarm")->setCurrentIndex(measurement().config.Armon);
      // Phases of either kind, voltage or current, are enough to enable the button. A missing
      // service counts as no phases.
      if (c[CountVHarm] + c[CountAHarm] > 0) {
        const bool phases = (services.hasVoltageHarmonicPhases && services.hasVoltageHarmonicPhases(*this)) ||
                            (services.hasCurrentHarmonicPhases && services.hasCurrentHarmonicPhases(*this));
        Control("ArmPhaseAngle")->setEnabled(phases);
        Control("ArmPhaseAngle")->show();
      }
      // Hides the histogram and time evolution when no counter they could draw from is present.
      // The list is wider than the next one: it includes CountEspectroV, CountEspectroA, CountTHDV
      // and CountTHDA.
      if (!AnyCounter(c, {CountVHarm, CountAHarm, CountTHD_GRAll, CountTHD_GFAll, CountTHD_SRAll, CountTHD_SFAll,
                          CountInterVHarm, CountInterAHarm, CountKFactorA, CountEspectroV, CountEspectroA, CountTHDV,
                          CountTHDA})) {
        EnableAndShow("ArmHistogram", false);
        EnableAndShow("ArmTimeEvol", false);
      }
      // Because those four are left out here, the two tests can differ. With only CountTHDV and
      // CountEspectroFV present, the test above leaves the histogram button alone, while this one
      // selects the phase angle view.
      if (!AnyCounter(c, {CountVHarm, CountAHarm, CountTHD_GFAll, CountTHD_GRAll, CountTHD_SFAll, CountTHD_SRAll,
                          CountInterVHarm, CountInterAHarm, CountKFactorA}) &&
          c[CountEspectroFV] + c[CountEspectroFA] >= 1)
        SetCheckedQuietly("ArmPhaseAngle", true);
      series(kSeriesHarmonics);
      if (services.setUpHarmonicsChannels)
        services.setUpHarmonicsChannels(*this);
      else
        panelBoxes(page);
      port.SetEnabled("EditColorPref", false);
      port.SetEnabled("PopupColorPref", false);
      chartLoop(
          page,
          AnyCounter(c, {CountVHarm, CountAHarm, CountTHD_GFAll, CountTHD_SFAll, CountTHD_SRAll, CountTHD_GRAll,
                         CountInterVHarm, CountInterAHarm, CountEspectroV, CountEspectroA, CountTHDV, CountTHDA,
                         CountEspectroFV, CountEspectroFA, CountKFactorA}),
          [](int i) { return i; }, WindowStart, WindowEnd);
      HideGraphToolbarOutsideHistogram(*this, false);
      break;
    }
    case kPageWaveEvent:
    case kPageRMSEvent: {
      const bool wave = page == kPageWaveEvent;
      // Both event pages share the list and the current position in it. An invalid position still
      // sets up the toolbars but skips filling and the tab captions.
      const bool valid = validIndex(CurrentWaveEvent, EventoVessorList.size());
      if (!wave) SetupWaveEventChannelBoxes(RmsEventChannels);
      // Has to come after the channel boxes are set up, since that step decides the state of the
      // boxes; the wave page repeats the same pair of steps further down.
      if (!wave && measurement().config.Topol == 4) port.SetEnabled("Canal8", false);
      if (wave) {
        Control("BarraDesplGrafico")->hide();
        port.SetVisible("TimeIntZoomToolbar", false);
        port.SetEnabled("ToolbarsTimeIntZoom", true);
        channelsOn();
        graph(false);
      } else {
        time(false);
        graph(true);
      }
      events(true);
      port.SyncToolbarsMenu();
      if (wave)
        eventTexts(Label::CadenaWaveEventNum, Label::CadenaSelectWaveEvent, Label::CadenaFirstWaveEvent,
                   Label::CadenaPrevWaveEvent, Label::CadenaNextWaveEvent, Label::CadenaLastWaveEvent, true);
      else
        eventTexts(Label::CadenaRMSEventNum, Label::CadenaSelectRMSEvent, Label::CadenaFirstRMSEvent,
                   Label::CadenaPrevRMSEvent, Label::CadenaNextRMSEvent, Label::CadenaLastRMSEvent, true);
      if (wave) {
        zoom(false, false, TransientZoom[2]);
      } else {
        tick("PagesRMSEvent");
        for (const char* b : {"MaximumGraph", "AverageGraph", "MinimumGraph"}) port.SetEnabled(b, true);
        port.SetEnabled("EventsGraph", false);
        const SeriesFlagGroup& g = SeriesFlags[kSeriesRmsEvent];
        port.SetChecked("MaximumGraph", g.max);
        port.SetChecked("AverageGraph", g.avg);
        port.SetChecked("MinimumGraph", g.min);
        port.SetChecked("EventsGraph", false);
        channelsOn();
        zoom(false, false, false);
      }
      port.UpdateEventButtons(*this);
      if (!wave) bars(false, false);
      port.SetNumberList(static_cast<int>(EventoVessorList.size()), CurrentWaveEvent);
      if (wave) {
        tick("PagesWaveEvent");
        if (valid) {
          SetupWaveEventChannelBoxes(WaveEventChannels);
          if (measurement().config.Topol == 4) port.SetEnabled("Canal8", false);
          if (services.fillers[page] && Panel(page)->charts[0])
            services.fillers[page](*this, page, Panel(page)->charts[0], 0, 0, 0, legend);
          layout(page, 22);
        }
      } else {
        // The charts of the event's channels, whatever the event before had
        // (an unticked box removed its chart).
        GraficosPanel& rms = *Panel(page);
        // An invalid event ends the loop before its first pass, so the panel keeps its charts and
        // flags.
        for (int i = 0; i < kPanelCharts && valid; ++i) {
          if (RmsEventChannels[i] && !rms.charts[i]) rms.CreatePanelChart(i, sheets_[page]);
          // The exists flag follows the chart object, the shown flag also needs the event to have
          // the channel. A chart left over from an event with more channels therefore still exists
          // but is not shown.
          rms.exists[i] = rms.charts[i] != nullptr;
          rms.shown[i] = RmsEventChannels[i] && rms.exists[i];
        }
        chartLoop(
            page, port.RedrawAllowed && valid, [](int i) { return i; }, 0, 0);
        layout(page, 0);
      }
      menus(true, true, true, true, true);
      port.SetCaption("PopupExportWaveform", port.Text(wave ? Label::ExportMenuItemWave : Label::ExportMenuItemRmsEvt));
      // Both tabs get new captions whichever of the two pages is in front, because the event they
      // name is the same.
      if (valid) {
        const std::string waveCaption = WaveEventCaption();
        const std::string rmsCaption = RmsEventCaption(CurrentWaveEvent);
        HojaPestanyas->setTabText(kPageWaveEvent, QString::fromStdString(waveCaption));
        HojaPestanyas->setTabText(kPageRMSEvent, QString::fromStdString(rmsCaption));
      }
      break;
    }
    case kPagePowerWave:
      SetupPowerWaveChannelBoxes();
      // The only page that shows ScrollBarPowerWave, in place of the ordinary time bar.
      bars(false, true);
      time(true);
      channelsOn();
      graph(false);
      events(false);
      port.SyncToolbarsMenu();
      zoom(false, false, false);
      tick("PagesPowerWave");
      // A waveform record alone is not enough: the measurement must also be in the power wave
      // mode. RedrawPageCharts applies the same two conditions.
      if (measurement().records.CountOfType(code::Waveform) >= 1 && measurement().config.appMode == kAppPowerWave) {
        SetupPowerWaveChannelBoxes();
        if (services.fillers[page] && Panel(page)->charts[0])
          services.fillers[page](*this, page, Panel(page)->charts[0], 0, PowerWaveFrom, PowerWaveTo, legend);
      }
      port.SetEnabled("EditColorPref", false);
      port.SetEnabled("PopupColorPref", false);
      port.SetEnabled("PopupExportWaveform", true);
      for (const char* i :
           {"ViewCursors", "PopupCursors", "ViewLegend", "PopupLegend", "ViewMaxMinValues", "PopupMaxMin"})
        port.SetEnabled(i, true);
      port.SetCaption("PopupExportWaveform", port.Text(Label::ExportMenuItemWave));
      break;
    case kPageMotorAnalyzer: {
      GraficosPanel& panel = *Panel(page);
      // Sets the boxes before the check below, which may draw the charts. That check looks for
      // series in the charts instead of using a drawn flag, so it draws again on each visit as
      // long as they are all empty.
      SetupMotorChannelBoxes(panel.exists, panel.shown);
      // Charts never filled (the page first shown before its controls
      // were used) are drawn now.
      if (std::none_of(panel.charts, panel.charts + kPanelCharts,
                       [](const TChart* c) { return c && c->SeriesCount() > 0; }))
        RedrawPageCharts();
      time(true);
      events(false);
      port.SyncToolbarsMenu();
      port.SetEnabled("EventsGraph", false);
      tick("PagesMotorAnalyzer");
      port.SetEnabled("ViewChannels", true);
      menus(true, false, true, true, true);
      series(kSeriesMotorAnalyzer);
      bars(false, false);
      break;
    }
    default: break;
  }

  // Common steps after the page's own.
  port.SetCaption("ToolsFirstEvent", port.Hint("BotonPrimerEvento"));
  // The captions are copied from the button hints after the page has set its texts. Pages that set
  // none leave the hints, and so the captions, of an earlier page.
  port.SetCaption("ToolsPreviousEvent", port.Hint("BotonEventoAnterior"));
  port.SetCaption("ToolsNextEvent", port.Hint("BotonEventoSiguiente"));
  port.SetCaption("ToolsLastEvent", port.Hint("BotonUltimoEvento"));
  // Runs after the switch because each page decides there which toolbars are visible.
  port.ArrangeToolbars();
  if (cursorsWereOn) port.ViewCursorsClick(*this);
  if (markersWereOn) port.ViewMaxMinValuesClick(*this);
}

// ---- layout

void TVen::AjustarTamanyoHojaP() {
  // Sizes the tab control and the two bars first, then every sheet except the summary, whether in
  // front or not. A sheet that gets its real size later is laid out again through SheetResized.
  const int page = HojaPestanyas->currentIndex();
  tabsReduced_ = ReducedTabs(page, PageBoxChecked("ArmWHistogram"));
  // For a window 600 high and a page with a time bar, the tabs take 586 and the bars start at 586.
  // Both bars get the same place, since at most one of them is meant to be seen at a time.
  HojaPestanyas->setGeometry(0, 0, width(), height() - (tabsReduced_ ? kScrollBarHeight : 0));
  for (const char* bar : {"BarraDesplGrafico", "ScrollBarPowerWave"})
    Control(bar)->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
  if (measurement().records.IsEmpty()) {
    // Screens alone: their page still follows the window's size.
    if (!measurement().screens.empty()) LayoutSheet(kPageScreens);
    return;
  }
  KeepSheetScrollInRange(gLayoutRows);
  // The control is disabled while the sheets are rearranged and enabled again at the end; the
  // return for an empty store comes before this point.
  HojaPestanyas->setEnabled(false);
  for (int p = 0; p < kPageCount; ++p)
    if (p != kPageSummary) LayoutSheet(p);  // the Summary is laid out by its own layout
  // The grid is filled again because its new height can change how many rows it shows.
  if (InstalledPageServices().fillSpreadsheet) InstalledPageServices().fillSpreadsheet(*this, 0);
  HojaPestanyas->setEnabled(true);
}

void TVen::LayoutSheet(int p) {
  // Sorts the sheet's direct children into toolbars, pictures that fill the sheet and other
  // controls, then gives out the height from top to bottom: toolbars, panel or fixed charts, the
  // rest. Chart widgets are passed over because the panel and the fixed chart list place them.
  // Controls inside a toolbar are not direct children and stay with its layout.
  QWidget* sheet = sheets_[p];
  const int w = sheet->width(), h = sheet->height();
  // The top is the full height of the toolbars, while extra counts only the lines beyond the first
  // of each. One toolbar wrapped to three lines gives a top of 66 and an extra of 44.
  int top = 0, extra = 0;
  std::vector<QWidget*> others, filling;
  for (QWidget* child : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<ChartWidget*>(child)) continue;
    if (child->layout() && qobject_cast<QHBoxLayout*>(child->layout())) {
      // A toolbar whose controls wrap takes a second line.
      const auto* row = qobject_cast<ToolbarRow*>(child);
      // A row of another class does not report wrapping and counts as one line.
      const int lines = row ? row->LinesFor(w) : 1;
      child->setGeometry(0, top, w, lines * kToolbarHeight);
      top += lines * kToolbarHeight;
      extra += (lines - 1) * kToolbarHeight;
    } else if (child->property(kFillsSheet).toBool()) {
      filling.push_back(child);
    } else if (!child->isHidden()) {
      // Hidden controls take no share of the height. The test uses isHidden because isVisible
      // would be false for every control of a sheet that is behind another one. Toolbars and
      // filling pictures are handled before this test and are placed even when hidden.
      others.push_back(child);
    }
  }
  // A picture anchored to every side of its sheet takes all below the toolbars.
  for (QWidget* f : filling) f->setGeometry(0, top, w, std::max(1, h - top));
  // The screen is drawn anew for the sheet's size (it is scaled to fit).
  const PageServices& services = InstalledPageServices();
  if (p == kPageScreens && services.showScreenImage && CurrentScreen >= 0 &&
      static_cast<size_t>(CurrentScreen) < measurement().screens.size())
    services.showScreenImage(*this, CurrentScreen);
  const ViewPageInfo& info = kViewPages[static_cast<size_t>(p)];
  if (info.panelSlot >= 0) {
    // Must be stored before LayoutPanel, which is not given it as an argument. It stays in the
    // panel for the later layouts that ShowActivePage and RedrawPageCharts start with only a top
    // offset.
    Panels[info.panelSlot].toolbarExtra = extra;
    Panels[info.panelSlot].LayoutPanel(w, h, info.topOffset);
  }
  int y = top;
  for (const auto& [name, fixed] : fixedCharts_) {
    if (fixed.page != p) continue;
    // A fixed chart takes the whole free height, or half of it when other controls need room. In a
    // sheet 600 high with a top of 22 that is 578 or 289.
    const int height = others.empty() ? h - top : (h - top) / 2;
    fixed.chart->SetBounds(0, y, w, std::max(1, height));
    y += height;
  }
  // Grids, labels and scroll bars share what is left, one under the other.
  if (!others.empty()) {
    // Labels and scroll bars count in the division but take only 18 each. With 289 left for a grid
    // and a label, each is 144: the grid gets 144, the label 18, and the remainder stays free at
    // the bottom. The minimum of 18 keeps controls usable on a very low sheet, even if they then
    // run past its edge.
    const int each = std::max(18, (h - y) / static_cast<int>(others.size()));
    for (QWidget* o : others) {
      const bool small = qobject_cast<QLabel*>(o) || qobject_cast<QScrollBar*>(o);
      const int height = small ? 18 : each;
      o->setGeometry(0, y, w, height);
      y += height;
    }
  }
}

// The page control gives a sheet its size when it lays the sheet out: for a
// hidden window when it is first shown, for a page behind others when it
// comes to the front, and always after the window's own resize handler has
// run. So each new sheet size lays that page out again, once the load is done.
void TVen::SheetResized(int p) {
  // Ignores the resizes that arrive during a page change, when the flag is down and
  // AjustarTamanyoHojaP lays out the sheets anyway.
  if (!resizeHandlerInstalled_ || p == kPageSummary || measurement().records.IsEmpty()) return;
  LayoutSheet(p);
  // Runs after LayoutSheet, because the number of visible rows is computed from the grid's new
  // height.
  if (p == kPageSpreadsheet && InstalledPageServices().fillSpreadsheet) {
    KeepSheetScrollInRange(gLayoutRows);
    InstalledPageServices().fillSpreadsheet(*this, 0);
  }
}

// ---- redraw

void TVen::RedrawPageCharts() {
  // Finds the current page's rule, fills its charts by the refill kind, lays out the panel and
  // finally renews the markers. It always works on the tab in front, so a caller that wants
  // another page drawn must bring it forward first.
  const ks::vector& store = measurement().records;
  // Returns before the wait cursor is set and before the pending marker request is looked at,
  // which therefore survives until there are records.
  if (store.IsEmpty()) return;
  MainWindowPort& port = CurrentMainWindowPort();
  PageServices& services = InstalledPageServices();
  const int page = HojaPestanyas->currentIndex();
  const bool legend = port.Checked("ViewLegend");
  const Configuration& config = measurement().config;
  const PageServices::Filler& fill = services.fillers[page];
  // Override cursors form a stack, so this needs its matching restore below. The branches of the
  // switch must leave with break; a return would keep the wait cursor on the application.
  QApplication::setOverrideCursor(Qt::WaitCursor);

  auto layout = [&](int top) {
    if (top >= 0) Panel(page)->LayoutPanel(sheets_[page]->width(), sheets_[page]->height(), top);
  };
  const auto rule =
      std::find_if(RedrawRules().begin(), RedrawRules().end(), [&](const RedrawRule& r) { return r.page == page; });
  if (rule != RedrawRules().end()) {
    GraficosPanel* panel = Panel(page);
    // The result is tested only by the per-chart loop and the transient branch; the other branches
    // check records, counters or list positions of their own. PageGate repeats this condition, so
    // the two have to be changed together.
    const bool gate = page == kPageEnergyLosses ? Counts.AnyPresent(CountLossActive, CountEnergyLossTotal)
                                                : rule->gate.empty() || AnyCounter(Counts, rule->gate);
    switch (rule->refill) {
      case Refill::Nothing: break;
      case Refill::VoltsAmps:
        // The installed service takes over the whole drawing. Without it the ordinary loop below
        // runs over the eight charts of the rule, whose empty gate lets it pass.
        if (services.redrawVoltsAmpsPage) {
          services.redrawVoltsAmpsPage(*this);
          break;
        }
        [[fallthrough]];
      case Refill::PerChart: {
        if (!gate || !fill || !panel) break;
        // With every harmonics chart hidden the loop is skipped; pages without this flag have
        // their hidden charts filled regardless.
        if (rule->needsShown && std::none_of(panel->shown, panel->shown + kPanelCharts, [](bool b) { return b; }))
          break;
        bool first = true;
        for (int i = 0; i < rule->charts; ++i) {
          if (!panel->exists[i] || !panel->charts[i]) continue;
          if (page == kPagePower) {
            // A phase chart without data for the ticked quantities keeps its old
            // content, and its channel box goes off.
            const bool reactive = PageBoxChecked("CheckPReactiva");
            // The continue comes before the first-chart logic, so a skipped chart does not use up
            // the first mark and the next shown chart gets it.
            if (config.Topol == 5 && i == 0 && !reactive && PowerChannelHidden(*this, 0)) {
              port.SetEnabled("Canal1", false);
              port.SetChecked("Canal1", false);
              port.SetEnabled("ViewChannels1", false);
              port.SetChecked("ViewChannels1", false);
              continue;
            }
            const bool line = config.Topol == 1 || config.Topol == 4 || config.Topol == 6 || config.Topol == 8;
            const bool phaseQuantity = reactive || PageBoxChecked("CheckPActiva") || PageBoxChecked("CheckPAparente") ||
                                       PageBoxChecked("CheckVAHarm") || PageBoxChecked("CheckPF");
            // Applies to the first three charts, and only while none of the five quantity boxes is
            // ticked. One hidden phase is enough to disable and clear all three channels, in the
            // toolbar and in the menu, but each chart is still tested separately for whether it
            // keeps its content.
            if (line && i <= 2 && PowerPhaseHidden(*this, i) && !phaseQuantity) {
              for (const char* n : {"Canal1", "Canal2", "Canal3", "ViewChannels1", "ViewChannels2", "ViewChannels3"}) {
                port.SetEnabled(n, false);
                port.SetChecked(n, false);
              }
              continue;
            }
          }
          const bool isFirst = first && panel->shown[i];
          if (isFirst) first = false;
          fill(*this, page, panel->charts[i], i, WindowStart, WindowEnd, isFirst);
          // Done after the fill, so that the chart already has its content when the tick makes it
          // appear.
          if (page == kPagePower && i == 3 && !panel->shown[3]) {
            port.SetEnabled("Canal4", true);
            port.SetChecked("Canal4", true);  // its click handler shows the chart
          }
        }
        break;
      }
      case Refill::DipsSwells:
        if (fill) fill(*this, page, FixedChart("GrDipsSwells"), 0, 0, 0, legend);
        if (services.fillers[kPageRVC])
          services.fillers[kPageRVC](*this, kPageRVC, FixedChart("GrVRT"), 0, WindowStart, WindowEnd, false);
        break;
      case Refill::Transient:
        // The page change can draw before the transients are loaded by falling back to item 0; the
        // redraw waits for the load. It also passes the shown state of the chart as the last
        // argument, not the legend setting.
        if (gate && port.TransientsLoaded && fill && panel->charts[0] && CurrentTransient >= 0 &&
            CurrentTransient < store.ItemCount())
          fill(*this, page, panel->charts[0], CurrentTransient, TransientFrom, TransientTo, panel->shown[0]);
        break;
      case Refill::FreqUnbal:
        // Each of the two charts is tested against its own counters, so one may be refilled while
        // the other keeps its content.
        for (int i = 0; i < 2; ++i)
          if (panel->shown[i] && panel->charts[i] && fill && AnyCounter(Counts, i == 0 ? kFreqChart0 : kFreqChart1))
            fill(*this, page, panel->charts[i], i, WindowStart, WindowEnd, false);
        break;
      case Refill::Waveform:
        // Only the combination of Tipo '5' and the power wave mode is excluded; either one alone
        // still draws. Tipo is compared with the character '5', not the number 5.
        if (store.CountOfType(code::Waveform) > 0 && !(config.Tipo == '5' && config.appMode == kAppPowerWave) && fill &&
            panel->charts[0])
          fill(*this, page, panel->charts[0], 0, WaveformFrom, WaveformTo, false);
        break;
      case Refill::Inrush:
        if (CountInrushCurrent > 0 && port.InrushLoaded && CurrentInrush >= 0 && CurrentInrush < store.ItemCount()) {
          // The chart is replaced, not cleared, so a pointer to the old one must not be kept
          // across a redraw. The new chart gets its place from the common layout call after the
          // switch.
          panel->RemovePanelChart(0);
          TChart* chart = panel->CreatePanelChart(0, sheets_[page]);
          panel->exists[0] = panel->shown[0] = true;
          if (fill) fill(*this, page, chart, CurrentInrush, 0, 0, true);
        }
        break;
      case Refill::WaveEvent:
        if (fill && panel->charts[0] && CurrentWaveEvent >= 0 &&
            CurrentWaveEvent < static_cast<int>(EventoVessorList.size()))
          fill(*this, page, panel->charts[0], 0, 0, 0, false);
        break;
      case Refill::RmsEvent: {
        if (CurrentWaveEvent < 0 || CurrentWaveEvent >= static_cast<int>(EventoVessorList.size())) break;
        // All old charts go first, because the event may have other channels than the one before.
        // The position is checked before this, so an invalid event leaves the panel as it is. The
        // first chart created gets the first mark, whatever its channel number.
        for (int i = 0; i < kPanelCharts; ++i) panel->RemovePanelChart(i);
        bool first = true;
        for (int i = 0; i < kPanelCharts; ++i) {
          if (RmsEventChannels[i]) {
            TChart* chart = panel->CreatePanelChart(i, sheets_[page]);
            panel->exists[i] = panel->shown[i] = true;
            if (fill) fill(*this, page, chart, i, 0, 0, first);
            first = false;
          }
          layout(0);
        }
        break;
      }
      case Refill::PowerWave:
        if (store.CountOfType(code::Waveform) > 0 && config.appMode == kAppPowerWave && fill && panel->charts[0])
          fill(*this, page, panel->charts[0], 0, PowerWaveFrom, PowerWaveTo, false);
        break;
    }
    // The RMS event branch has already laid out the panel at the top, once per pass of its loop.
    if (rule->refill != Refill::RmsEvent) layout(rule->layoutTop);
  }
  QApplication::restoreOverrideCursor();

  // Stands outside the rule, so pages without a row also get their markers restored. The flag is
  // cleared after the handler has run, which lets the handler still see it set.
  if (port.MaxMinRestorePending) {
    port.ViewMaxMinValuesClick(*this);
    port.MaxMinRestorePending = false;
  }
  // The markers are built again because they belong to chart contents that may just have been
  // replaced.
  if (port.Checked("ViewMaxMinValues")) port.BuildMaxMinMarkers(*this);
}

// Tells whether the records hold something the redraw could draw on a page, without drawing. The
// losses page is answered first because its row has an empty gate, which would otherwise count as
// passed.
bool TVen::PageGate(int page) const {
  if (page == kPageEnergyLosses) return Counts.AnyPresent(CountLossActive, CountEnergyLossTotal);
  const auto rule =
      std::find_if(RedrawRules().begin(), RedrawRules().end(), [&](const RedrawRule& r) { return r.page == page; });
  return rule != RedrawRules().end() && (rule->gate.empty() || AnyCounter(Counts, rule->gate));
}

}  // namespace ks::view
