// The main window's control set: every menu, toolbar and pop-up menu with its
// object name, caption, hint, shortcut, separators and state at start. The
// commands that later parts of the program bring are bound where they are
// built; until then their items do nothing.
#include <QLayout>
#include <QMenuBar>
#include <QStyle>
#include <algorithm>

#include "app/shell/instrument_helpers.h"
#include "app/shell/tvp.h"

namespace ks::shell {

namespace {

// One row of a menu table. The rows are filled by position, so the order of the fields matters: a
// row such as {&FileSaveAs, "FileSaveAs", "Save as...", "Ctrl+S", false, false} starts greyed and
// without a check mark. The row itself is needed only while its item is being built.
struct ItemDesign {
  // Address of the window's member that receives the new action. Null is allowed: the item is then
  // built but no pointer to it is kept.
  QAction** slot;
  // A null name makes the row a separator for AddItems, whatever its other fields say.
  const char* name;
  const char* caption;
  // Must not be null, because AddItem reads its first character without a check; that is why even
  // kSeparator carries an empty string here.
  const char* shortcut;  // empty: none
  bool enabled;
  bool checkable;
};

// Builds one item at the end of the menu, which owns the action; the member behind the slot only
// points to it. The action is also returned, so that the loop over the pages can put it in a
// group.
QAction* AddItem(QMenu* menu, const ItemDesign& s) {
  QAction* a = menu->addAction(QString::fromUtf8(s.caption));
  a->setObjectName(QString::fromLatin1(s.name));
  if (*s.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(s.shortcut)));
  a->setEnabled(s.enabled);
  // Sets only whether the item can carry a check mark. It starts unchecked, and an item that
  // should start checked needs a setChecked afterwards, as ToolbarsComm and ToolbarsMain get.
  a->setCheckable(s.checkable);
  if (s.slot) *s.slot = a;
  return a;
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const char* caption) {
  QMenu* m = bar->addMenu(QString::fromUtf8(caption));
  m->setObjectName(QString::fromLatin1(name));
  return m;
}

// Builds a menu that opens from an entry of its parent. The entry is the submenu's own menuAction,
// so it lands after whatever the parent holds at the time of the call.
QMenu* AddSubMenu(QMenu* parent, const char* name, const char* caption, bool enabled) {
  QMenu* m = parent->addMenu(QString::fromUtf8(caption));
  m->setObjectName(QString::fromLatin1(name));
  // Menu and entry share one object name, so a search by name must also give the type, QMenu or
  // QAction, to get the one it wants.
  m->menuAction()->setObjectName(QString::fromLatin1(name));
  // Disabling a QMenu also greys its entry in the parent menu, so the submenu can't be opened
  // while its own items keep their separate enabled states.
  m->setEnabled(enabled);
  return m;
}

// The owner is the menu's parent and deletes it with itself. The menu hangs on no menu bar and
// stays unseen until code pops it up.
QMenu* AddPopup(QWidget* owner, const char* name) {
  auto* m = new QMenu(owner);
  m->setObjectName(QString::fromLatin1(name));
  return m;
}

// A separator in the list of items.
constexpr ItemDesign kSeparator{nullptr, nullptr, nullptr, "", true, false};

// Appends the rows in the order given, after what the menu already holds. A menu can therefore be
// filled in several calls with submenus between them, as MenuView and MenuWindows are.
void AddItems(QMenu* menu, std::initializer_list<ItemDesign> items) {
  for (const ItemDesign& s : items) {
    if (!s.name)
      menu->addSeparator();
    else
      AddItem(menu, s);
  }
}

// Adds a toolbar to the window's top area, behind those added before it in the same row, so the
// order of the calls is the order on screen. The user can't move it.
QToolBar* AddBar(QMainWindow* w, const char* name, const char* caption) {
  QToolBar* t = w->addToolBar(QString::fromUtf8(caption));
  t->setObjectName(QString::fromLatin1(name));
  t->setMovable(false);
  t->setIconSize(QSize(16, 16));
  return t;
}

// Adds a fixed 22 by 22 button, which leaves 3 pixels around the toolbar's 16-pixel icon on each
// side. The toolbar wraps the widget in an action: to show or hide the button alone, change that
// action's visibility, since Qt doesn't support setVisible on a widget added this way.
QToolButton* AddButton(QToolBar* bar, const char* name, const char* hint, QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(QString::fromUtf8(hint));
  b->setIcon(bar->style()->standardIcon(icon));
  b->setAutoRaise(true);
  b->setFixedSize(22, 22);
  bar->addWidget(b);
  return b;
}

// The box starts unchecked and takes its width from its caption, so a longer caption widens what
// SetToolbarWidths has to make room for.
QCheckBox* AddBox(QToolBar* bar, const char* name, const char* caption) {
  auto* c = new QCheckBox(QString::fromUtf8(caption), bar);
  c->setObjectName(QString::fromLatin1(name));
  bar->addWidget(c);
  return c;
}

// Builds either a date field or a time field from the same widget class. Each one still holds a
// full date and time and merely shows part of it, so code reading a moment split over two fields
// must take the date from one and the time from the other.
QDateTimeEdit* AddPicker(QToolBar* bar, const char* name, bool time) {
  auto* p = new QDateTimeEdit(bar);
  p->setObjectName(QString::fromLatin1(name));
  // The date format is read from the default locale once, when the field is built; a later change
  // of the default locale doesn't reach it.
  p->setDisplayFormat(time ? QStringLiteral("HH:mm") : QLocale().dateFormat(QLocale::ShortFormat));
  p->setCalendarPopup(!time);
  p->setFixedWidth(time ? 62 : 100);
  bar->addWidget(p);
  return p;
}

}  // namespace

// Builds the menus, then the toolbars, then the pop-up menus, storing each control in its member,
// and only then sets widths and connects commands. Call it once per window: a second call would
// add another full set and leave the members pointing to the new one alone.
void TVP::BuildControls() {
  // Each menu title carries its access key (Alt+F for File), in each language
  // a letter of its own; an item's "&&" is a plain "&".
  QMenuBar* bar = menuBar();

  MenuFile = AddMenu(bar, "MenuFile", "&File");
  // Rows with false as their fifth value start greyed: the WiFi card, saving, both exports, both
  // closes and the two print commands. A disabled action's shortcut doesn't fire either, so Ctrl+S
  // has no effect until FileSaveAs is enabled.
  AddItems(MenuFile,
           {
               {&FileDownload, "FileDownload", "Download", "Ctrl+D", true, false},
               {&FileOpenSDCard, "FileOpenSDCard", "ZELVO Tavik SD card", "Ctrl+F", true, false},
               {&FileOpenWifiSDCard, "FileOpenWifiSDCard", "ZELVO Tavik WiFi SD card", "Ctrl+W", false, false},
               {&FileTavikRemoteControl, "FileTavikRemoteControl", "ZELVO Tavik Remote control", "Ctrl+T", true, false},
               kSeparator,
               {&FileOpen, "FileOpen", "Open file", "Ctrl+O", true, false},
               {&FileSaveAs, "FileSaveAs", "Save as...", "Ctrl+S", false, false},
               {&FileExport, "FileExport", "Export data", "Ctrl+E", false, false},
               {&FileExportComtrade, "FileExportComtrade", "Export waveforms (COMTRADE)", "", false, false},
               {&FileClose, "FileClose", "Close", "Ctrl+F4", false, false},
               {&FileCloseAll, "FileCloseAll", "Close all", "Ctrl+Alt+F4", false, false},
               kSeparator,
               {&FilePrintSetup, "FilePrintSetup", "Print setup", "", true, false},
               {&FilePrintPage, "FilePrintPage", "Print current page", "Ctrl+P", false, false},
               {&FilePrintReport, "FilePrintReport", "Print report", "Ctrl+R", false, false},
               kSeparator,
               {&FileExit, "FileExit", "Exit", "Ctrl+Q", true, false},
           });

  MenuEdit = AddMenu(bar, "MenuEdit", "&Edit");
  AddItems(MenuEdit, {
                         {&EditCut, "EditCut", "Cut", "", true, false},
                         {&EditCopy, "EditCopy", "Copy", "", true, false},
                         {&EditPaste, "EditPaste", "Paste", "", true, false},
                         {&EditColorPref, "EditColorPref", "Color preferences", "", true, false},
                     });

  MenuView = AddMenu(bar, "MenuView", "&View");
  ViewPages = AddSubMenu(MenuView, "ViewPages", "Pages", true);
  // A QActionGroup is exclusive by default: checking one page unchecks the one before, and a click
  // on the checked page leaves it checked. No page is checked here, so the group starts without a
  // choice.
  auto* pages = new QActionGroup(this);
  // This loop calls AddItem itself because AddItems doesn't hand back the actions the group needs.
  // A kSeparator row would not work here: the test for a null name is in AddItems, and AddItem
  // would make an item with no caption.
  for (const ItemDesign& s : std::initializer_list<ItemDesign>{
           {&PagesSummary, "PagesSummary", "Summary", "", true, true},
           {&PagesSpreadsheet, "PagesSpreadsheet", "Spreadsheet", "", true, true},
           {&PagesVoltsAmps, "PagesVoltsAmps", "Voltage and Current", "", true, true},
           {&PagesStatistics, "PagesStatistics", "Statistics", "", true, true},
           {&PagesDipsSwells, "PagesDipsSwells", "Dips and Swells", "", true, true},
           {&PagesEventProf, "PagesEventProf", "Event Profiles", "", true, true},
           {&PagesTransients, "PagesTransients", "Transients", "", true, true},
           {&PagesFreqUnbal, "PagesFreqUnbal", "Frequency / Unbalance", "", true, true},
           {&PagesPower, "PagesPower", "Power", "", true, true},
           {&PagesEnergy, "PagesEnergy", "Energy", "", true, true},
           {&PagesEnergyLosses, "PagesEnergyLosses", "Energy Losses", "", true, true},
           {&PagesFlicker, "PagesFlicker", "Flicker", "", true, true},
           {&PagesRVC, "PagesRVC", "Rapid Voltage Changes", "", true, true},
           {&PagesMainsSign, "PagesMainsSign", "Mains Signaling", "", true, true},
           {&PagesPowerHarm, "PagesPowerHarm", "Power Harmonics", "", true, true},
           {&PagesWaveform, "PagesWaveform", "Waveform", "", true, true},
           {&PagesInrushCurrent, "PagesInrushCurrent", "Inrush Current", "", true, true},
           {&PagesScreens, "PagesScreens", "Screens", "", true, true},
           {&PagesHarmonics, "PagesHarmonics", "Harmonics", "", true, true},
           {&PagesWaveEvent, "PagesWaveEvent", "Wave Event", "", true, true},
           {&PagesRMSEvent, "PagesRMSEvent", "RMS Event", "", true, true},
           {&PagesPowerWave, "PagesPowerWave", "Power Wave", "", true, true},
           {&PagesMotorAnalyzer, "PagesMotorAnalyzer", "Motor Analyzer", "", true, true},
       })
    pages->addAction(AddItem(ViewPages, s));

  // These items are in no group, so several channels can be checked at once. Order and captions
  // match the boxes of the Channels toolbar, and the suffixes match too: ViewChannels5 and Canal5
  // are both "L1 (A)". The suffixes don't follow the display order, since 12, 23 and 31 come
  // before 5.
  ViewChannels = AddSubMenu(MenuView, "ViewChannels", "Channels", true);
  AddItems(ViewChannels, {
                             {&ViewChannels1, "ViewChannels1", "L1N (V)", "", true, true},
                             {&ViewChannels2, "ViewChannels2", "L2N (V)", "", true, true},
                             {&ViewChannels3, "ViewChannels3", "L3N (V)", "", true, true},
                             {&ViewChannels4, "ViewChannels4", "LNG (V)", "", true, true},
                             {&ViewChannels12, "ViewChannels12", "L12 (V)", "", true, true},
                             {&ViewChannels23, "ViewChannels23", "L23 (V)", "", true, true},
                             {&ViewChannels31, "ViewChannels31", "L31 (V)", "", true, true},
                             {&ViewChannels5, "ViewChannels5", "L1 (A)", "", true, true},
                             {&ViewChannels6, "ViewChannels6", "L2 (A)", "", true, true},
                             {&ViewChannels7, "ViewChannels7", "L3 (A)", "", true, true},
                             {&ViewChannels8, "ViewChannels8", "N (A)", "", true, true},
                         });

  ViewToolbars = AddSubMenu(MenuView, "ViewToolbars", "Toolbars", true);
  AddItems(ViewToolbars, {
                             {&ToolbarsComm, "ToolbarsComm", "Communication", "", true, true},
                             {&ToolbarsMain, "ToolbarsMain", "Main", "", true, true},
                             {&ToolbarsTimeIntZoom, "ToolbarsTimeIntZoom", "Time && Zoom", "", true, true},
                             {&ToolbarsGraphControl, "ToolbarsGraphControl", "Graphic Control", "", true, true},
                             {&ToolbarsEvents, "ToolbarsEvents", "Events", "", true, true},
                             {&ToolbarsChannels, "ToolbarsChannels", "Channels", "", true, true},
                         });
  // These two match the toolbars left visible once the toolbars below are built; the other four
  // are hidden there and their items stay unchecked. The check is set before ConnectViewCommands
  // runs, so no connection made there sees it as a change.
  ToolbarsComm->setChecked(true);
  ToolbarsMain->setChecked(true);
  // Added after the three submenus so that these items stand below them.
  AddItems(MenuView, {
                         {&ViewCursors, "ViewCursors", "Cursors", "", true, true},
                         {&ViewLegend, "ViewLegend", "Legend", "", true, true},
                         {&ViewMaxMinValues, "ViewMaxMinValues", "Max/Min values", "", true, true},
                         kSeparator,
                         {&ViewEventList, "ViewEventList", "Event list", "", true, false},
                         {&ViewPhasors, "ViewPhasors", "Phasor diagram", "", true, false},
                     });

  // The same four choices as the boxes of the Graphic Control toolbar, but separate objects with
  // their own check state: a change to one side reaches the other only if code carries it over.
  MenuSeries = AddMenu(bar, "MenuSeries", "&Series");
  AddItems(MenuSeries, {
                           {&SeriesMax, "SeriesMax", "Maximum", "", true, true},
                           {&SeriesAvg, "SeriesAvg", "Average", "", true, true},
                           {&SeriesMin, "SeriesMin", "Minimum", "", true, true},
                           {&SeriesEvents, "SeriesEvents", "Events", "", true, true},
                       });

  MenuTools = AddMenu(bar, "MenuTools", "&Tools");
  AddItems(MenuTools, {
                          {&ToolsFirstEvent, "ToolsFirstEvent", "First event", "", true, false},
                          {&ToolsPreviousEvent, "ToolsPreviousEvent", "Previous event", "", true, false},
                          {&ToolsNextEvent, "ToolsNextEvent", "Next event", "", true, false},
                          {&ToolsLastEvent, "ToolsLastEvent", "Last event", "", true, false},
                          kSeparator,
                          {&ToolsZoomIn, "ToolsZoomIn", "Zoom in", "", true, false},
                          {&ToolsZoomOut, "ToolsZoomOut", "Zoom out", "", true, false},
                          {&ToolsRestoreZoom, "ToolsRestoreZoom", "Restore zoom", "", true, false},
                      });

  MenuWindows = AddMenu(bar, "MenuWindows", "&Windows");
  // The whole submenu starts disabled while its two items are enabled, so enabling WindowsTile is
  // enough to make both usable.
  WindowsTile = AddSubMenu(MenuWindows, "WindowsTile", "Tile", false);
  AddItems(WindowsTile, {
                            {&WindowsTileHoriz, "WindowsTileHoriz", "Tile horizontally", "", true, false},
                            {&WindowsTileVert, "WindowsTileVert", "Tile vertically", "", true, false},
                        });
  // The list ends with a separator that sets off entries added below it. Until there are some it
  // isn't seen, because a QMenu by default hides a separator at its end.
  AddItems(MenuWindows, {
                            {&WindowsCascade, "WindowsCascade", "Cascade", "", false, false},
                            {&WindowsToggle, "WindowsToggle", "Toggle", "", false, false},
                            {&WindowsArrange, "WindowsArrange", "Arrange icons", "", false, false},
                            kSeparator,
                        });
  WindowItems = new QActionGroup(this);
  // Unlike the group of the pages, this one allows no checked item at all: at most one is checked,
  // and the checked one can be unchecked again.
  WindowItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

  // The toolbars of the control bar: the first row, then Channels on its own.
  CommToolbar = AddBar(this, "CommToolbar", "Communication");
  ComPortSelector = new DropDownComboBox(CommToolbar);
  ComPortSelector->setObjectName("ComPortSelector");
  ComPortSelector->setToolTip(QStringLiteral("Select serial port"));
  // A port of the list, or the device path of one typed in (a USB adapter
  // the list does not know, a pseudo-terminal, a link).
  ComPortSelector->setEditable(true);
  // Enter in the field would otherwise append the typed text to the list. With NoInsert the text
  // stays in the edit field only and the list keeps just the entries that code puts there.
  ComPortSelector->setInsertPolicy(QComboBox::NoInsert);
  ComPortSelector->setFixedWidth(160);
  CommToolbar->addWidget(ComPortSelector);
  BotonDownload = AddButton(CommToolbar, "BotonDownload", "Download recorded data", QStyle::SP_ArrowDown);
  BotonSD = AddButton(CommToolbar, "BotonSD", "ZELVO Tavik SD card", QStyle::SP_DriveHDIcon);
  ButtonWiFi = AddButton(CommToolbar, "ButtonWiFi", "ZELVO Tavik WiFi SD card", QStyle::SP_DriveNetIcon);
  // Starts disabled like its menu counterpart FileOpenWifiSDCard. Button and item are separate
  // objects, so both must be switched together.
  ButtonWiFi->setEnabled(false);

  MainToolbar = AddBar(this, "MainToolbar", "Main");
  BotonOpenFile = AddButton(MainToolbar, "BotonOpenFile", "Open file", QStyle::SP_DialogOpenButton);
  BotonSaveFile = AddButton(MainToolbar, "BotonSaveFile", "Save file", QStyle::SP_DialogSaveButton);
  // Starts disabled, as FileSaveAs does in the File menu.
  BotonSaveFile->setEnabled(false);
  BotonPrintPage = AddButton(MainToolbar, "BotonPrintPage", "Print current page", QStyle::SP_FileDialogContentsView);
  BotonExport = AddButton(MainToolbar, "BotonExport", "Export data", QStyle::SP_FileDialogDetailedView);
  BotonPrintReport = AddButton(MainToolbar, "BotonPrintReport", "Print report", QStyle::SP_FileDialogInfoView);
  BotonEventList = AddButton(MainToolbar, "BotonEventList", "Event list", QStyle::SP_FileDialogListView);

  TimeIntZoomToolbar = AddBar(this, "TimeIntZoomToolbar", "Time & Zoom");
  // Four fields make up two moments: date and time of the start, then date and time of the end.
  DtpFromDate = AddPicker(TimeIntZoomToolbar, "DtpFromDate", false);
  DtpFromTime = AddPicker(TimeIntZoomToolbar, "DtpFromTime", true);
  DtpToDate = AddPicker(TimeIntZoomToolbar, "DtpToDate", false);
  DtpToTime = AddPicker(TimeIntZoomToolbar, "DtpToTime", true);
  BtnApplyTime = AddButton(TimeIntZoomToolbar, "BtnApplyTime", "Update Time", QStyle::SP_BrowserReload);
  BotonZoomMas = AddButton(TimeIntZoomToolbar, "BotonZoomMas", "Zoom in", QStyle::SP_ArrowUp);
  BotonZoomMenos = AddButton(TimeIntZoomToolbar, "BotonZoomMenos", "Zoom out", QStyle::SP_ArrowDown);
  BotonRestoreZoom = AddButton(TimeIntZoomToolbar, "BotonRestoreZoom", "Restore zoom", QStyle::SP_DialogResetButton);

  GraphControlToolbar = AddBar(this, "GraphControlToolbar", "Graphic Control");
  MaximumGraph = AddBox(GraphControlToolbar, "MaximumGraph", "Maximum");
  AverageGraph = AddBox(GraphControlToolbar, "AverageGraph", "Average");
  MinimumGraph = AddBox(GraphControlToolbar, "MinimumGraph", "Minimum");
  EventsGraph = AddBox(GraphControlToolbar, "EventsGraph", "Events");

  EventsToolbar = AddBar(this, "EventsToolbar", "Events");
  // The label has no text yet. The toolbar gets a fixed width, so a text set later needs a new
  // call of SetToolbarWidths to get more room if it doesn't fit.
  LabelNumGrafica = new QLabel(EventsToolbar);
  LabelNumGrafica->setObjectName("LabelNumGrafica");
  EventsToolbar->addWidget(LabelNumGrafica);
  CBNumGrafica = new QComboBox(EventsToolbar);
  CBNumGrafica->setObjectName("CBNumGrafica");
  CBNumGrafica->setToolTip(QStringLiteral("Select event profile"));
  // A fixed width keeps the toolbar the same size whatever profiles the list holds; without it the
  // box's wanted width would follow its entries.
  CBNumGrafica->setFixedWidth(180);
  EventsToolbar->addWidget(CBNumGrafica);
  BotonPrimerEvento =
      AddButton(EventsToolbar, "BotonPrimerEvento", "First event profile", QStyle::SP_MediaSkipBackward);
  BotonEventoAnterior =
      AddButton(EventsToolbar, "BotonEventoAnterior", "Previous event profile", QStyle::SP_MediaSeekBackward);
  BotonEventoSiguiente =
      AddButton(EventsToolbar, "BotonEventoSiguiente", "Next event profile", QStyle::SP_MediaSeekForward);
  BotonUltimoEvento = AddButton(EventsToolbar, "BotonUltimoEvento", "Last event profile", QStyle::SP_MediaSkipForward);

  // Toolbars added after the break start a new row. It must stay between the Events and Channels
  // toolbars, or Channels would join the first row.
  addToolBarBreak();
  ChannelsToolbar = AddBar(this, "ChannelsToolbar", "Channels");
  LabelChannels = new QLabel(QStringLiteral("Display channels    "), ChannelsToolbar);
  LabelChannels->setObjectName("LabelChannels");
  ChannelsToolbar->addWidget(LabelChannels);
  Canal1 = AddBox(ChannelsToolbar, "Canal1", "L1N (V)");
  Canal2 = AddBox(ChannelsToolbar, "Canal2", "L2N (V)");
  Canal3 = AddBox(ChannelsToolbar, "Canal3", "L3N (V)");
  Canal4 = AddBox(ChannelsToolbar, "Canal4", "LNG (V)");
  Canal12 = AddBox(ChannelsToolbar, "Canal12", "L12 (V)");
  Canal23 = AddBox(ChannelsToolbar, "Canal23", "L23 (V)");
  Canal31 = AddBox(ChannelsToolbar, "Canal31", "L31 (V)");
  Canal5 = AddBox(ChannelsToolbar, "Canal5", "L1 (A)");
  Canal6 = AddBox(ChannelsToolbar, "Canal6", "L2 (A)");
  Canal7 = AddBox(ChannelsToolbar, "Canal7", "L3 (A)");
  Canal8 = AddBox(ChannelsToolbar, "Canal8", "N (A)");
  // While a view is open, the row of the Channels toolbar keeps its height on
  // the pages that hide the toolbar: the views' tab row stays where it is
  // (maximised, it moved down and up by the row's height from page to page).
  ChannelsRowSpace = AddBar(this, "ChannelsRowSpace", "");
  // The main window's standard context menu lists the toolbars by their toggle actions. Hiding
  // this one keeps an entry without a caption, for a bar that is only a spacer, out of that menu.
  ChannelsRowSpace->toggleViewAction()->setVisible(false);
  ChannelsRowSpace->hide();
  // Made after ChannelsRowSpace exists, because KeepChannelsRow uses it. The window is the
  // connection's context object, so the connection ends with the window.
  connect(ChannelsToolbar, &QToolBar::visibilityChanged, this, [this] { KeepChannelsRow(); });
  // Without a view only the Communication and Main toolbars show, as after the
  // last view closed.
  for (QToolBar* t : {TimeIntZoomToolbar, GraphControlToolbar, EventsToolbar, ChannelsToolbar}) t->hide();

  // Pop-up menus.
  PopupMenuSummary = AddPopup(this, "PopupMenuSummary");
  // These are actions of their own, apart from those of the Edit menu with the same captions:
  // disabling EditCut leaves SummaryCut usable.
  AddItems(PopupMenuSummary, {
                                 {&SummaryCut, "SummaryCut", "Cut", "", true, false},
                                 {&SummaryCopy, "SummaryCopy", "Copy", "", true, false},
                                 {&SummaryPaste, "SummaryPaste", "Paste", "", true, false},
                                 {&SummaryUndo, "SummaryUndo", "Undo", "", true, false},
                                 {&SummarySelectAll, "SummarySelectAll", "Select all", "", true, false},
                             });
  PopupMenuChart = AddPopup(this, "PopupMenuChart");
  // The last three items can be checked and stand for the same choices as Cursors, Legend and
  // Max/Min values in the View menu, yet each holds its own state, which must be kept in step by
  // code.
  AddItems(PopupMenuChart,
           {
               {&PopupZoomIn, "PopupZoomIn", "Zoom in", "", true, false},
               {&PopupZoomOut, "PopupZoomOut", "Zoom out", "", true, false},
               {&PopupRestoreZoom, "PopupRestoreZoom", "Restore zoom", "", true, false},
               kSeparator,
               {&PopupLeftVertScale, "PopupLeftVertScale", "Left axis vertical scale", "", true, false},
               {&PopupRightVertScale, "PopupRightVertScale", "Right axis vertical scale", "", true, false},
               kSeparator,
               {&PopupColorPref, "PopupColorPref", "Color preferences", "", true, false},
               {&PopupSaveEMF, "PopupSaveEMF", "Save chart as SVG", "", true, false},
               {&PopupExportWaveform, "PopupExportWaveform", "Export waveform", "", true, false},
               kSeparator,
               {&PopupCursors, "PopupCursors", "View cursors", "", true, true},
               {&PopupLegend, "PopupLegend", "View legend", "", true, true},
               {&PopupMaxMin, "PopupMaxMin", "View max/min values", "", true, true},
           });
  PopupMenuTransients = AddPopup(this, "PopupMenuTransients");
  // A shorter set than the chart's menu, with its own actions: checking PopupLegend doesn't check
  // TransientsLegend.
  AddItems(PopupMenuTransients,
           {
               {&TransientsRestoreZoom, "TransientsRestoreZoom", "Restore zoom", "", true, false},
               kSeparator,
               {&TransientsSaveEMF, "TransientsSaveEMF", "Save chart as SVG", "", true, false},
               {&TransientsExportWaveform, "TransientsExportWaveform", "Export waveform", "", true, false},
               kSeparator,
               {&TransientsLegend, "TransientsLegend", "View legend", "", true, true},
           });
  PopupMenuScreens = AddPopup(this, "PopupMenuScreens");
  AddItems(PopupMenuScreens, {
                                 {&Zoomin1, "Zoomin1", "Zoom in", "", true, false},
                                 {&Zoomout1, "Zoomout1", "Zoom out", "", true, false},
                                 {&Restorezoom1, "Restorezoom1", "Restore zoom", "", true, false},
                                 {&CopyToClipboard, "CopyToClipboard", "Copy to clipboard", "", true, false},
                                 {&PopupScreensSave, "PopupScreensSave", "Save screen as...", "", true, false},
                             });

  // Has to come after the last control is in its toolbar, because it measures the contents of six
  // toolbars and uses their pointers unchecked.
  SetToolbarWidths();
  // The connecting calls stand last, when the members assigned above point to real objects;
  // connecting from a null sender would fail with no more than a warning at run time.
  ConnectFileCommands();
  ConnectViewCommands();
  ConnectExportCommands();
  ConnectInstrumentCommands();
  ConnectClipboardCommands();
}

// Can be called again whenever captions or contents change. The fixed width set earlier doesn't
// alter what a toolbar's layout asks for, so a bar can also shrink back to its designed width. The
// spacer bar ChannelsRowSpace isn't in the table.
void TVP::SetToolbarWidths() {
  const std::pair<QToolBar*, int> widths[] = {
      {CommToolbar, 201},         {MainToolbar, 114},   {TimeIntZoomToolbar, 440},
      {GraphControlToolbar, 323}, {EventsToolbar, 295}, {ChannelsToolbar, 769},
  };
  // The designed widths; a toolbar whose controls need more in this style
  // (or language) takes what they need rather than hiding some of them. A
  // toolbar not shown yet keeps the size of its controls' first captions
  // until its layout is told they changed.
  for (const auto& [bar, width] : widths) {
    // Drops the layout's cached size, so it must come before sizeHint is read; otherwise a hidden
    // toolbar could be measured with its old captions.
    bar->layout()->invalidate();
    // The larger value wins. In CommToolbar the port box and three buttons alone take 160 + 3 × 22
    // = 226 pixels, more than the designed 201, so the hint decides. In TimeIntZoomToolbar the
    // fields and buttons take 2 × 100 + 2 × 62 + 4 × 22 = 412, so the designed 440 holds unless
    // spacing and margins need more than the other 28.
    bar->setFixedWidth(std::max(width, bar->sizeHint().width()));
  }
}

// Shows the spacer only when a view is open and the Channels toolbar is hidden. With the toolbar
// shown, the toolbar itself fills the row; with no view, the row may collapse. The connection in
// BuildControls reacts to the toolbar's visibility alone, so a change in the number of views that
// leaves the toolbar as it was needs a call of its own.
void TVP::KeepChannelsRow() {
  // isHidden tells whether the toolbar itself was hidden. A test with isVisible would also fail
  // while the main window isn't on screen, and the spacer would then be added to a toolbar that is
  // about to show.
  const bool keep = ViewWindowCount() > 0 && ChannelsToolbar->isHidden();
  // Takes the wanted height, not the current one, since a toolbar hidden from the start may not
  // have been laid out yet. It is set before the spacer is shown, so the row has its right height
  // from the first moment.
  if (keep) ChannelsRowSpace->setFixedHeight(ChannelsToolbar->sizeHint().height());
  ChannelsRowSpace->setVisible(keep);
}

}  // namespace ks::shell
