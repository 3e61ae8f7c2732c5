// The main window's controls that the measurement views set and read, as plain
// controls under their form names, and the operations the views call.
#include <QApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <cmath>

#include "app/shell/forms.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

constexpr const char* kChannelBoxes[] = {"Canal1",  "Canal2", "Canal3", "Canal4", "Canal12", "Canal23",
                                         "Canal31", "Canal5", "Canal6", "Canal7", "Canal8"};
constexpr const char* kDataToolbars[] = {"ChannelsToolbar", "GraphControlToolbar", "EventsToolbar",
                                         "TimeIntZoomToolbar"};

const QDate kDayZero(1899, 12, 30);

QDate DateOf(DateTime t) { return kDayZero.addDays(static_cast<qint64>(std::floor(t))); }
DateTime DaysOf(QDate d) { return static_cast<DateTime>(kDayZero.daysTo(d)); }

int PickerIndex(Picker p) { return static_cast<int>(p); }

view::TVen* ViewIn(QMdiSubWindow* sub) { return sub ? qobject_cast<view::TVen*>(sub->widget()) : nullptr; }

}  // namespace

void TVP::BuildViewControls() {
  auto addToolbar = [&](const char* name, const QString& title) {
    QToolBar* t = addToolBar(title);
    t->setObjectName(name);
    t->hide();
    named_[name] = t;
    return t;
  };
  auto addAction = [&](QWidget* where, const char* name, const QString& caption, bool checkable) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    where->addAction(a);
    named_[name] = a;
    return a;
  };

  QToolBar* time = addToolbar("TimeIntZoomToolbar", tr("Time & Zoom"));
  for (const char* n : {"BotonZoomMas", "BotonZoomMenos", "BotonRestoreZoom"}) addAction(time, n, n + 5, false);
  const char* pickerNames[4] = {"DtpFromDate", "DtpFromTime", "DtpToDate", "DtpToTime"};
  for (int i = 0; i < 4; ++i) {
    pickers_[i] = new QDateTimeEdit(time);
    pickers_[i]->setObjectName(pickerNames[i]);
    pickers_[i]->setDisplayFormat(i % 2 == 0 ? "dd/MM/yyyy" : "HH:mm:ss");
    pickers_[i]->setMinimumDate(kDayZero);
    time->addWidget(pickers_[i]);
    named_[pickerNames[i]] = pickers_[i];
  }
  addAction(time, "BtnApplyTime", tr("Apply"), false);

  QToolBar* graph = addToolbar("GraphControlToolbar", tr("Graphic Control"));
  for (const char* n : {"MaximumGraph", "AverageGraph", "MinimumGraph", "EventsGraph"})
    addAction(graph, n, QString(n).remove("Graph"), true);
  QToolBar* events = addToolbar("EventsToolbar", tr("Events"));
  for (const char* n : {"BotonPrimerEvento", "BotonEventoAnterior", "BotonEventoSiguiente", "BotonUltimoEvento"})
    addAction(events, n, n + 5, false);
  QToolBar* channels = addToolbar("ChannelsToolbar", tr("Channels"));
  for (const char* n : kChannelBoxes) {
    QAction* a = addAction(channels, n, n, true);
    const std::string box = n;
    connect(a, &QAction::triggered, this, [this, box]() { CanalClick(box); });
  }

  QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
  viewMenu->setObjectName("MenuView");
  for (const char* n : {"ViewLegend", "ViewCursors", "ViewMaxMinValues"}) addAction(viewMenu, n, n + 4, true);
  static_cast<QAction*>(named_["ViewLegend"])->setChecked(true);
  QMenu* toolbars = viewMenu->addMenu(tr("Toolbars"));
  addAction(toolbars, "ToolbarsTimeIntZoom", tr("Time & Zoom"), true);
  QMenu* pages = viewMenu->addMenu(tr("Pages"));
  pages->setObjectName("ViewPages");
  for (const char* n :
       {"PagesSummary",      "PagesSpreadsheet",   "PagesVoltsAmps", "PagesStatistics", "PagesDipsSwells",
        "PagesEventProf",    "PagesTransients",    "PagesFreqUnbal", "PagesPower",      "PagesEnergy",
        "PagesEnergyLosses", "PagesFlicker",       "PagesRVC",       "PagesMainsSign",  "PagesPowerHarm",
        "PagesWaveform",     "PagesInrushCurrent", "PagesScreens",   "PagesWaveEvent",  "PagesRMSEvent",
        "PagesPowerWave",    "PagesMotorAnalyzer"})
    addAction(pages, n, n + 5, true);
  QMenu* channelsMenu = viewMenu->addMenu(tr("Channels"));
  channelsMenu->setObjectName("ViewChannels");
  named_["ViewChannels"] = channelsMenu->menuAction();
  for (const char* n :
       {"ViewChannels1", "ViewChannels2", "ViewChannels3", "ViewChannels4", "ViewChannels12", "ViewChannels23",
        "ViewChannels31", "ViewChannels5", "ViewChannels6", "ViewChannels7", "ViewChannels8"})
    addAction(channelsMenu, n, n + 12, true);
  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  for (const char* n : {"EditCut", "EditCopy", "EditPaste", "EditColorPref"}) addAction(edit, n, n + 4, false);
  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  for (const char* n : {"ToolsZoomIn", "ToolsZoomOut", "ToolsRestoreZoom", "ToolsFirstEvent", "ToolsPreviousEvent",
                        "ToolsNextEvent", "ToolsLastEvent"})
    addAction(tools, n, n + 5, false);
  // The chart and Summary popup menus' items.
  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenuChart");
  for (const char* n : {"PopupCursors", "PopupLegend", "PopupMaxMin", "PopupColorPref", "PopupExportWaveform",
                        "PopupZoomIn", "PopupZoomOut", "PopupRestoreZoom", "SummaryCut", "SummaryCopy", "SummaryPaste"})
    addAction(popup, n, n + 5,
              std::string_view(n) == "PopupCursors" || std::string_view(n) == "PopupLegend" ||
                  std::string_view(n) == "PopupMaxMin");
  auto* label = new QLabel(events);
  label->setObjectName("LabelNumGrafica");
  events->addWidget(label);
  named_["LabelNumGrafica"] = label;
  numberList_ = new QComboBox(events);
  numberList_->setObjectName("CBNumGrafica");
  events->addWidget(numberList_);
  named_["CBNumGrafica"] = numberList_;
  for (const char* n : {"BotonZoomMas", "BotonZoomMenos", "BotonRestoreZoom", "ToolsZoomIn", "ToolsZoomOut",
                        "ToolsRestoreZoom", "BtnApplyTime"})
    dataCommands_ << static_cast<QAction*>(named_[n]);
}

QObject* TVP::Named(std::string_view name) const {
  auto it = named_.find(name);
  return it == named_.end() ? nullptr : it->second;
}

void TVP::CanalClick(const std::string& box) {
  if (channelBoxesDetached_ || !RedrawAllowed) return;
  auto* view = ViewIn(mdi_->activeSubWindow());
  if (!view || !view->ViewLoaded) return;
  ++channelBoxClicks_;
  (void)box;
  view->RedrawPageCharts();
}

bool TVP::Checked(std::string_view name) const {
  auto* a = qobject_cast<QAction*>(Named(name));
  return a && a->isChecked();
}

void TVP::SetChecked(std::string_view name, bool on) {
  auto* a = qobject_cast<QAction*>(Named(name));
  if (!a || a->isChecked() == on) return;
  a->setChecked(on);
  // A tick by code runs the box's click handler, as the user's would.
  for (const char* box : kChannelBoxes)
    if (name == box) CanalClick(std::string(name));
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
  if (auto* a = qobject_cast<QAction*>(o)) return a->text().toStdString();
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text().toStdString();
  return {};
}

void TVP::SetCaption(std::string_view name, const std::string& text) {
  QObject* o = Named(name);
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

void TVP::SetNumberList(int n, int selected) {
  const QSignalBlocker quiet(numberList_);
  numberList_->clear();
  for (int i = 1; i <= n; ++i) numberList_->addItem(QString::number(i));
  numberList_->setCurrentIndex(selected < n ? selected : -1);
}

int TVP::ViewWindowCount() const { return static_cast<int>(mdi_->subWindowList().size()); }

void TVP::UpdateEventButtons(view::TVen& view) {
  const int page = view.ActivePageIndex();
  int count = 0;
  switch (page) {
    case charts::kPageEventProfiles: count = static_cast<int>(view.ProfileList.size()); break;
    case charts::kPageTransients: count = view.Counts[charts::CountTransitorio]; break;
    case charts::kPageInrush: count = view.CountInrushCurrent; break;
    case charts::kPageScreens: count = view.Counts[charts::CountScreens]; break;
    case charts::kPageWaveEvent:
    case charts::kPageRMSEvent: count = static_cast<int>(view.EventoVessorList.size()); break;
    default: break;
  }
  for (const char* n : {"BotonPrimerEvento", "BotonEventoAnterior", "BotonEventoSiguiente", "BotonUltimoEvento",
                        "ToolsFirstEvent", "ToolsPreviousEvent", "ToolsNextEvent", "ToolsLastEvent"})
    SetEnabled(n, count > 1);
}

void TVP::ViewCursorsClick(view::TVen& view) {
  const bool on = !Checked("ViewCursors");
  static_cast<QAction*>(named_["ViewCursors"])->setChecked(on);
  static_cast<QAction*>(named_["PopupCursors"])->setChecked(on);
  view.SetChartCursors(on);
}

void TVP::ViewMaxMinValuesClick(view::TVen& view) {
  const bool on = !Checked("ViewMaxMinValues");
  static_cast<QAction*>(named_["ViewMaxMinValues"])->setChecked(on);
  static_cast<QAction*>(named_["PopupMaxMin"])->setChecked(on);
  if (on)
    BuildMaxMinMarkers(view);
  else
    view.RemoveShownSeries({"Superior", "Inferior"});
}

void TVP::BuildMaxMinMarkers(view::TVen& view) { view.AddMaxMinMarkers(); }

DateTime TVP::PickerValue(Picker picker) const {
  const QDateTimeEdit* e = pickers_[PickerIndex(picker)];
  const QDateTime dt = e->dateTime();
  return DaysOf(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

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
  for (auto& [v, item] : windowItems_) item->setChecked(false);
  QAction* item = MenuWindows->addAction(QString::fromStdString(caption));
  item->setCheckable(true);
  item->setChecked(true);
  view::TVen* target = &view;
  connect(item, &QAction::triggered, this, [this, target]() {
    for (QMdiSubWindow* sub : mdi_->subWindowList())
      if (ViewIn(sub) == target) mdi_->setActiveSubWindow(sub);
  });
  windowItems_[&view] = item;
}

void TVP::RemoveWindowMenuItem(view::TVen& view) {
  auto it = windowItems_.find(&view);
  if (it != windowItems_.end()) {
    MenuWindows->removeAction(it->second);
    it->second->deleteLater();
    windowItems_.erase(it);
  }
  if (!windowItems_.empty()) return;
  // The last view: no data commands, no zoom, no data toolbars.
  EnableDataCommands(false);
  for (const char* t : kDataToolbars) SetVisible(t, false);
}

void TVP::SyncToolbarsMenu() {
  auto* item = qobject_cast<QAction*>(Named("ToolbarsTimeIntZoom"));
  const bool shown = Visible("TimeIntZoomToolbar");
  item->setChecked(shown);
  item->setEnabled(shown);
}

void TVP::SyncChannelCaptions() {
  static const std::pair<const char*, const char*> pairs[] = {{"Canal1", "ViewChannels1"}, {"Canal2", "ViewChannels2"},
                                                              {"Canal3", "ViewChannels3"}, {"Canal4", "ViewChannels4"},
                                                              {"Canal5", "ViewChannels5"}, {"Canal6", "ViewChannels6"},
                                                              {"Canal7", "ViewChannels7"}, {"Canal8", "ViewChannels8"}};
  for (const auto& [box, item] : pairs) SetCaption(item, Caption(box));
}

void TVP::SyncPagesMenu(view::TVen& view) {
  static const std::pair<const char*, int> items[] = {
      {"PagesSummary", 0},        {"PagesSpreadsheet", 1},   {"PagesVoltsAmps", 2},     {"PagesStatistics", 3},
      {"PagesDipsSwells", 4},     {"PagesEventProf", 5},     {"PagesTransients", 6},    {"PagesFreqUnbal", 7},
      {"PagesPower", 8},          {"PagesEnergy", 10},       {"PagesEnergyLosses", 11}, {"PagesFlicker", 12},
      {"PagesRVC", 13},           {"PagesMainsSign", 14},    {"PagesPowerHarm", 15},    {"PagesWaveform", 16},
      {"PagesInrushCurrent", 17}, {"PagesScreens", 18},      {"PagesWaveEvent", 20},    {"PagesRMSEvent", 21},
      {"PagesPowerWave", 22},     {"PagesMotorAnalyzer", 23}};
  for (const auto& [name, page] : items) SetVisible(name, view.PageVisible(page));
}

void TVP::ActivateViewWindow(view::TVen& view) {
  if (!view.measurement().records.IsEmpty()) {
    view.SetDateRangeLimits();
    view.ShowTimeWindowOnMainForm();
    view.ShowSeriesChecks();
    view.UpdateZoomButtons();
    view.LoadChannelColours();
    view.ShowActivePage();
    view.SyncMaxMinMenu(Checked("ViewMaxMinValues") || Checked("PopupMaxMin"));
    SyncPagesMenu(view);
  } else if (!view.measurement().screens.empty()) {
    SetVisible("TimeIntZoomToolbar", true);
    SetVisible("EventsToolbar", true);
    SetVisible("GraphControlToolbar", false);
    SetVisible("ChannelsToolbar", false);
  }
  for (auto& [v, item] : windowItems_) item->setChecked(v == &view);
}

void TVP::SaveView(view::TVen& view) {
  QString path = services_.askSavePath ? services_.askSavePath(&view)
                                       : QFileDialog::getSaveFileName(this, tr("Save"), QString(), "*.hxqo");
  if (path.isEmpty() || !services_.saveFile) return;
  if (services_.saveFile(&view, path)) view.UnsavedChanges = false;
}

view::MainWindowPort::Answer TVP::AskYesNoCancel(const std::string& text, const std::string& caption) {
  const QString t = QString::fromStdString(text), c = QString::fromStdString(caption);
  if (services_.askYesNoCancel) return services_.askYesNoCancel(t, c);
  auto r = QMessageBox::question(this, c, t, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void TVP::HideChildWindows() {
  QList<QMdiSubWindow*> subs = mdi_->subWindowList();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) (*it)->hide();
}

void TVP::ShowChildWindows() {
  QList<QMdiSubWindow*> subs = mdi_->subWindowList();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) (*it)->show();
}

void TVP::ShowLoadingNotice() {
  if (auto* f = findChild<TFrmLoading*>()) f->show();
}

void TVP::SetLoadingStatus(const std::string& text) {
  if (auto* f = findChild<TFrmLoading*>()) f->SetStatus(QString::fromStdString(text));
}

void TVP::EnableZoomIn(bool on) {
  for (const char* n : {"BotonZoomMas", "ToolsZoomIn"}) SetEnabled(n, on);
}

void TVP::EnableZoomOut(bool on) {
  for (const char* n : {"BotonZoomMenos", "ToolsZoomOut"}) SetEnabled(n, on);
}

void TVP::EnableRestoreZoom(bool on) {
  for (const char* n : {"BotonRestoreZoom", "ToolsRestoreZoom"}) SetEnabled(n, on);
}

void TVP::EnableTimeControls(bool on) {
  for (const char* n : {"DtpFromDate", "DtpFromTime", "DtpToDate", "DtpToTime", "BtnApplyTime"}) SetEnabled(n, on);
}

void TVP::RefreshScreenZoomButtons(int screenZoom) {
  EnableZoomIn(screenZoom != 3);
  EnableZoomOut(screenZoom != 1);
  EnableRestoreZoom(screenZoom != 1);
}

// The colour-preference forms keep no defaults of their own yet: black.
uint32_t TVP::PreferenceDefault(const std::string&, const std::string&) const { return 0; }

uint32_t TVP::TraceColor(const std::string& name) const {
  auto it = traceColours_.find(name);
  return it == traceColours_.end() ? 0 : it->second;
}

void TVP::SetTraceColor(const std::string& name, uint32_t colour) { traceColours_[name] = colour; }

void TVP::CloseLoadingNotice() {
  if (auto* f = findChild<TFrmLoading*>()) f->hide();
}

}  // namespace ks::shell
