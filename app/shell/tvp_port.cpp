// The main window's controls that the measurement views set and read, as plain
// controls under their form names, and the operations the views call.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/prefs/pref_descriptors.h"
#include "app/shell/forms.h"
#include "app/shell/max_min_markers.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

// The boxes whose change has to reach CanalClick, by a user's click through the connection in
// NameViewControls or by code through SetChecked. A box missing here would change its tick without
// refilling the page.
constexpr const char* kChannelBoxes[] = {"Canal1",  "Canal2", "Canal3", "Canal4", "Canal12", "Canal23",
                                         "Canal31", "Canal5", "Canal6", "Canal7", "Canal8"};

// A DateTime counts days from this date, with the time of day as the fraction: 2.5 is noon on 1
// January 1900.
const QDate kDayZero(1899, 12, 30);

// Rounds down rather than towards zero, so the fraction left over is never negative: -0.25 is 29
// December 1899 at 18:00, not a time on day zero.
QDate DateOf(DateTime t) { return kDayZero.addDays(static_cast<qint64>(std::floor(t))); }
DateTime DaysOf(QDate d) { return static_cast<DateTime>(kDayZero.daysTo(d)); }

// The value is an index into pickers_, so the enumeration must keep the order in which
// NameViewControls fills that array.
int PickerIndex(Picker p) { return static_cast<int>(p); }

}  // namespace

// Fills the table behind Named, so it has to run after the menus and toolbars are built and before
// a control is used by name. emplace keeps the first object entered under a name; later ones with
// the same name are ignored.
void TVP::NameViewControls() {
  // The menus, toolbars and pop-up menus with everything in them; items come
  // before widgets, so a submenu's name reaches its item.
  QList<QObject*> roots{menuBar(),           CommToolbar,         MainToolbar,     TimeIntZoomToolbar,
                        GraphControlToolbar, EventsToolbar,       ChannelsToolbar, PopupMenuSummary,
                        PopupMenuChart,      PopupMenuTransients, PopupMenuScreens};
  for (QObject* root : roots)
    for (QAction* a : root->findChildren<QAction*>())
      if (!a->objectName().isEmpty()) named_.emplace(a->objectName().toStdString(), a);
  for (QObject* root : roots) {
    named_.emplace(root->objectName().toStdString(), root);
    for (QWidget* w : root->findChildren<QWidget*>())
      if (!w->objectName().isEmpty()) named_.emplace(w->objectName().toStdString(), w);
  }
  QDateTimeEdit* pickers[4] = {DtpFromDate, DtpFromTime, DtpToDate, DtpToTime};
  std::copy(std::begin(pickers), std::end(pickers), pickers_);
  // The connection uses clicked, which Qt emits for the user's action but not for setChecked.
  // SetChecked therefore calls the handler itself, and a change made by code does not run it
  // twice.
  for (const char* n : kChannelBoxes) {
    const std::string box = n;
    connect(qobject_cast<QCheckBox*>(Named(n)), &QCheckBox::clicked, this, [this, box]() { CanalClick(box); });
  }
}

QObject* TVP::Named(std::string_view name) const {
  auto it = named_.find(name);
  return it == named_.end() ? nullptr : it->second;
}

bool TVP::Checked(std::string_view name) const {
  QObject* o = Named(name);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->isChecked();
  auto* a = qobject_cast<QAction*>(o);
  return a && a->isChecked();
}

// Sets a button or an action by name and runs the handler that belongs to it. It returns early
// when the state is already right, so handlers that set boxes from within a refill come to an end
// instead of calling each other for ever. Unknown names are ignored.
void TVP::SetChecked(std::string_view name, bool on) {
  QObject* o = Named(name);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    if (b->isChecked() == on) return;
    b->setChecked(on);
  } else if (auto* a = qobject_cast<QAction*>(o)) {
    if (a->isChecked() == on) return;
    a->setChecked(on);
  } else {
    return;
  }
  // A tick by code runs the box's click handler, as the user's would.
  for (const char* box : kChannelBoxes)
    if (name == box) CanalClick(std::string(name));
  const std::pair<const char*, SeriesKind> graphBoxes[] = {{"MaximumGraph", SeriesKind::Max},
                                                           {"AverageGraph", SeriesKind::Avg},
                                                           {"MinimumGraph", SeriesKind::Min},
                                                           {"EventsGraph", SeriesKind::Events}};
  for (const auto& [box, kind] : graphBoxes)
    if (name == box) GraphBoxClick(kind);
}

bool TVP::Enabled(std::string_view name) const {
  QObject* o = Named(name);
  if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
  if (auto* w = qobject_cast<QWidget*>(o)) return w->isEnabled();
  return false;
}

void TVP::SetEnabled(std::string_view name, bool on) {
  QObject* o = Named(name);
  if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(on);
  if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(on);
}

// For a widget this asks whether it was itself hidden, not whether it can be seen now: a control
// inside an invisible parent can still count as visible. An unknown name gives false.
bool TVP::Visible(std::string_view name) const {
  QObject* o = Named(name);
  if (auto* a = qobject_cast<QAction*>(o)) return a->isVisible();
  if (auto* w = qobject_cast<QWidget*>(o)) return !w->isHidden();
  return false;
}

void TVP::SetVisible(std::string_view name, bool on) {
  QObject* o = Named(name);
  if (auto* a = qobject_cast<QAction*>(o)) a->setVisible(on);
  if (auto* w = qobject_cast<QWidget*>(o)) w->setVisible(on);
}

std::string TVP::Caption(std::string_view name) const {
  QObject* o = Named(name);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text().toStdString();
  if (auto* a = qobject_cast<QAction*>(o)) return a->text().toStdString();
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text().toStdString();
  return {};
}

void TVP::SetCaption(std::string_view name, const std::string& text) {
  QObject* o = Named(name);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(QString::fromStdString(text));
  if (auto* a = qobject_cast<QAction*>(o)) a->setText(QString::fromStdString(text));
  if (auto* l = qobject_cast<QLabel*>(o)) l->setText(QString::fromStdString(text));
}

std::string TVP::Hint(std::string_view name) const {
  QObject* o = Named(name);
  if (auto* a = qobject_cast<QAction*>(o)) return a->toolTip().toStdString();
  if (auto* w = qobject_cast<QWidget*>(o)) return w->toolTip().toStdString();
  return {};
}

void TVP::SetHint(std::string_view name, const std::string& text) {
  QObject* o = Named(name);
  if (auto* a = qobject_cast<QAction*>(o)) a->setToolTip(QString::fromStdString(text));
  if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(QString::fromStdString(text));
}

// Lists the numbers 1 to n with the signals blocked, so refilling the box does not look like a
// choice by the user. `selected` counts from zero: with n = 3, 2 selects "3", while 3 is out of
// range and leaves nothing selected.
void TVP::SetNumberList(int n, int selected) {
  const QSignalBlocker quiet(CBNumGrafica);
  CBNumGrafica->clear();
  for (int i = 1; i <= n; ++i) CBNumGrafica->addItem(QString::number(i));
  CBNumGrafica->setCurrentIndex(selected < n ? selected : -1);
}

int TVP::ViewWindowCount() const { return static_cast<int>(mdi_->subWindowList().size()); }

// The cast picks the overload for the port type; without it the call would resolve to this same
// method and never return.
void TVP::UpdateEventButtons(view::TVen& view) { UpdateEventButtons(static_cast<view::ViewWindowPort&>(view)); }

void TVP::ViewCursorsClick(view::TVen&) { ViewCursorsClick(); }

// Flips the switch from the menu item's state and sets the pop-up's twin to match. Both are
// blocked meanwhile, so their signals cannot start a second toggle; the markers follow from the
// new state.
void TVP::ViewMaxMinValuesClick(view::TVen& view) {
  const bool on = !ViewMaxMinValues->isChecked();
  {
    const QSignalBlocker a(ViewMaxMinValues), b(PopupMaxMin);
    ViewMaxMinValues->setChecked(on);
    PopupMaxMin->setChecked(on);
  }
  if (on)
    BuildMaxMinMarkers(view);
  else
    RemoveMaxMinMarkers(view.Panels);
}

// The qualified name is needed because the member hides the free function of the same name.
void TVP::BuildMaxMinMarkers(view::TVen& view) {
  ks::shell::BuildMaxMinMarkers(view.Panels, MarkerCaptions::FromTextTable());
}

// The inverse of SetPickerValue: 1 January 1900 at 18:00 gives 2 + 64800000 / 86400000 = 2.75.
DateTime TVP::PickerValue(Picker picker) const {
  const QDateTimeEdit* e = pickers_[PickerIndex(picker)];
  const QDateTime dt = e->dateTime();
  return DaysOf(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Rounding to milliseconds can reach a full day, which is not a valid QTime. A value of
// 2.999999999 rounds to 86400000 ms and is cut to 86399999, so the picker shows 23:59:59.999 of
// the same day.
void TVP::SetPickerValue(Picker picker, DateTime value) {
  QDateTimeEdit* e = pickers_[PickerIndex(picker)];
  const double day = std::floor(value);
  const int ms = static_cast<int>(std::lround((value - day) * 86400000.0));
  e->setDateTime(QDateTime(DateOf(day), QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999))));
}

void TVP::SetPickerDateRange(Picker picker, DateTime minimum, DateTime maximum) {
  QDateTimeEdit* e = pickers_[PickerIndex(picker)];
  e->setDateRange(DateOf(minimum), DateOf(maximum));
}

void TVP::AddWindowMenuItem(view::TVen& view, const std::string& caption) {
  // The view's item lives with the view.
  auto* item = new QAction(&view);
  item->setObjectName("WindowMenuItem");
  windowItems_[&view] = item;
  AddWindowMenuItem(&view, item, QString::fromStdString(caption));
}

void TVP::RemoveWindowMenuItem(view::TVen& view) {
  auto it = windowItems_.find(&view);
  QAction* item = it == windowItems_.end() ? nullptr : it->second;
  // The action is a child of the view and is deleted with it. The entry has to go now, because
  // ActivateViewWindow walks this map and would otherwise use a dead pointer.
  if (it != windowItems_.end()) windowItems_.erase(it);
  RemoveWindowMenuItem(item);
  // The view left alone comes to the front without an activation of its own
  // bringing the main window into its state (one view is set up by its load
  // and its pages): it does so once the closing one is gone.
  QTimer::singleShot(0, this, [this] {
    KeepChannelsRow();
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
    // With no view left, or with several, there is nothing to bring into step. The view is looked
    // up afresh here because the list may have changed since the timer was set.
    if (subs.size() != 1 || subs.front()->isHidden()) return;
    if (auto* left = qobject_cast<view::TVen*>(subs.front()->widget()); left && left->ViewLoaded)
      left->BringMainWindowInStep();
  });
}

// A hidden bar gets its item disabled as well as unticked, so the user cannot bring the bar back
// from this menu while the item stays that way.
void TVP::SyncToolbarsMenu() {
  const std::pair<QAction*, QToolBar*> items[] = {{ToolbarsComm, CommToolbar},
                                                  {ToolbarsMain, MainToolbar},
                                                  {ToolbarsTimeIntZoom, TimeIntZoomToolbar},
                                                  {ToolbarsGraphControl, GraphControlToolbar},
                                                  {ToolbarsEvents, EventsToolbar},
                                                  {ToolbarsChannels, ChannelsToolbar}};
  for (const auto& [item, bar] : items) {
    const bool shown = !bar->isHidden();
    item->setChecked(shown);
    item->setEnabled(shown);
  }
}

// Captions go one way, from the boxes to the menu items, so a box has to be renamed before this
// runs. In the phase list the prompt is entry 0, which puts channel n at entry n.
void TVP::SyncChannelCaptions() {
  static const std::pair<const char*, const char*> pairs[] = {{"Canal1", "ViewChannels1"}, {"Canal2", "ViewChannels2"},
                                                              {"Canal3", "ViewChannels3"}, {"Canal4", "ViewChannels4"},
                                                              {"Canal5", "ViewChannels5"}, {"Canal6", "ViewChannels6"},
                                                              {"Canal7", "ViewChannels7"}, {"Canal8", "ViewChannels8"}};
  for (const auto& [box, item] : pairs) SetCaption(item, Caption(box));
  // The Statistics page's phase list: the prompt, then the eight boxes.
  if (view::ViewWindowPort* v = ActiveWindowPort()) {
    std::vector<std::string> phases{Text(texts::Label::CadenaSelectPhase)};
    for (const auto& [box, item] : pairs) phases.push_back(Caption(box));
    v->SetPhaseItems(phases);
  }
}

// The numbers are the page numbers that ConnectPageCommands hands to PagesItemClick, so the tables
// have to agree. Page 9 has no item and is left out.
void TVP::SyncPagesMenu(view::TVen& view) {
  static const std::pair<const char*, int> items[] = {
      {"PagesSummary", 0},        {"PagesSpreadsheet", 1}, {"PagesVoltsAmps", 2},     {"PagesStatistics", 3},
      {"PagesDipsSwells", 4},     {"PagesEventProf", 5},   {"PagesTransients", 6},    {"PagesFreqUnbal", 7},
      {"PagesPower", 8},          {"PagesEnergy", 10},     {"PagesEnergyLosses", 11}, {"PagesFlicker", 12},
      {"PagesRVC", 13},           {"PagesMainsSign", 14},  {"PagesPowerHarm", 15},    {"PagesWaveform", 16},
      {"PagesInrushCurrent", 17}, {"PagesScreens", 18},    {"PagesHarmonics", 19},    {"PagesWaveEvent", 20},
      {"PagesRMSEvent", 21},      {"PagesPowerWave", 22},  {"PagesMotorAnalyzer", 23}};
  for (const auto& [name, page] : items) SetVisible(name, view.PageVisible(page));
}

// Brings the main window's controls into line with the view now in front. A view with records gets
// its time window, series, zoom and colours; one with screens alone gets a reduced set of
// toolbars. A view with neither changes nothing but the ticks of the window items.
void TVP::ActivateViewWindow(view::TVen& view) {
  if (!view.measurement().records.IsEmpty()) {
    view.SetDateRangeLimits();
    view.ShowTimeWindowOnMainForm();
    view.ShowSeriesChecks();
    view.UpdateZoomButtons();
    view.LoadChannelColours();
    view.ShowActivePage();
    // The cursor switch re-applied to this view: its click leaves it as it was.
    const bool cursors = Checked("ViewCursors") || Checked("PopupCursors");
    ViewCursors->setChecked(!cursors);
    ViewCursorsClick();
    view.SyncMaxMinMenu(Checked("ViewMaxMinValues") || Checked("PopupMaxMin"));
    SyncPagesMenu(view);
  } else if (!view.measurement().screens.empty()) {
    // Screens alone have no time window: the time toolbar would show the
    // dates of the view before. The Screens page sets its own selector up.
    SetVisible("TimeIntZoomToolbar", false);
    SetVisible("EventsToolbar", true);
    SetVisible("GraphControlToolbar", false);
    SetVisible("ChannelsToolbar", false);
    view.ShowActivePage();
    SyncPagesMenu(view);
  }
  for (auto& [v, item] : windowItems_) item->setChecked(v == &view);
}

void TVP::SaveView(view::TVen& view) { SaveCommand(&view); }

// A callback set in services_ answers in place of the message box. With the box itself, anything
// other than Yes or No, such as closing it with Escape, counts as Cancel.
view::MainWindowPort::Answer TVP::AskYesNoCancel(const std::string& text, const std::string& caption) {
  const QString t = QString::fromStdString(text), c = QString::fromStdString(caption);
  if (services_.askYesNoCancel) return services_.askYesNoCancel(t, c);
  auto r = QMessageBox::question(this, c, t, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void TVP::ShowLoadingNotice() {
  // exchange empties the prepared text while taking it, so it serves one notice and the next load
  // falls back to the standard caption.
  const std::string first =
      nextLoadingStep_.empty() ? texts::Tx(texts::Label::CadenaLoadingRecords) : std::exchange(nextLoadingStep_, {});
  if (auto* f = findChild<TFrmLoading*>()) {
    // A busy bar (it moves by itself) until a step counts its units; Cancel
    // stops the load at its next step.
    f->BeginLoad();
    f->SetStep(QString::fromStdString(first), 0, true);
    f->Present();
  }
}

void TVP::SetLoadingStatus(const std::string& text) {
  // The last step of a load (the pages drawn) can be stopped too.
  if (auto* f = findChild<TFrmLoading*>()) f->SetStep(QString::fromStdString(text), 0, true);
}

void TVP::EnableTimeControls(bool on) {
  for (const char* n : {"DtpFromDate", "DtpFromTime", "DtpToDate", "DtpToTime", "BtnApplyTime"}) SetEnabled(n, on);
}

// The limits are 1 and 3: at 1 only zooming in is offered, at 2 all three buttons, at 3 zooming
// out and restoring.
void TVP::RefreshScreenZoomButtons(int screenZoom) {
  EnableZoomIn(screenZoom != 3);
  EnableZoomOut(screenZoom != 1);
  EnableRestoreZoom(screenZoom != 1);
}

// The defaults of the colour-preference forms, by value name (one table for
// every form, so the form name is not needed).
uint32_t TVP::PreferenceDefault(const std::string&, const std::string& name) const {
  return prefs::ColourDefault(name);
}

// `TraceColorTable` holds the forms' values at their places in the value
// table; other names (none the program uses) go to a side table.
uint32_t TVP::TraceColor(const std::string& name) const {
  const int i = prefs::ColourIndex(name);
  if (i >= 0 && static_cast<size_t>(i) < TraceColorTable.size()) return TraceColorTable[static_cast<size_t>(i)];
  auto it = traceColours_.find(name);
  return it == traceColours_.end() ? 0 : it->second;
}

// Must use the same index test as TraceColor, or a colour would be written in one place and read
// from another. A name without a place within the table goes to the side table, where TraceColor
// answers 0 for a name never set.
void TVP::SetTraceColor(const std::string& name, uint32_t colour) {
  const int i = prefs::ColourIndex(name);
  if (i >= 0 && static_cast<size_t>(i) < TraceColorTable.size())
    TraceColorTable[static_cast<size_t>(i)] = colour;
  else
    traceColours_[name] = colour;
}

void TVP::CloseLoadingNotice() {
  if (auto* f = findChild<TFrmLoading*>()) f->Dismiss();
}

// Returns null when there is no notice or it is not working. The wrapper is made on first use,
// holds a reference to the form and is kept for later loads; the main window owns it, so callers
// must not delete it.
WorkProgress* TVP::LoadingProgress() {
  auto* f = findChild<TFrmLoading*>();
  if (!f || !f->Working()) return nullptr;
  if (!loadingProgress_) loadingProgress_ = std::make_unique<LoadingNoticeProgress>(*f);
  return loadingProgress_.get();
}

}  // namespace ks::shell
