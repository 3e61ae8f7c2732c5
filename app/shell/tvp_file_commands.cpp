// The File commands (open, save, close, close all, exit), the Windows
// commands with the list of views, and the switch of the data commands.
#include <QApplication>
#include <QMdiSubWindow>
#include <algorithm>

#include "app/file/measurement_file.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_settings.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"

namespace ks::shell {

namespace {

QString UpperFinalExtension(const QString& path) {
  int dot = path.lastIndexOf('.');
  int slash = path.lastIndexOf('/');
  if (dot < 0 || dot < slash) return {};
  return path.mid(dot).toUpper();
}

QString Folder(const char* name) { return QString::fromStdString(GetFolderSetting(name)); }

// The name Save As proposes for a view: its caption's last component (a
// store title from the card may hold a path), without the characters no file
// name should hold: a backslash (the separator where the card was written)
// and control characters become "_". Nothing for a name that is a folder's.
QString DefaultSaveName(const QString& caption) {
  QString name = caption.mid(caption.lastIndexOf('/') + 1);
  for (QChar& c : name)
    if (c == '\\' || c.category() == QChar::Other_Control) c = '_';
  return name == "." || name == ".." ? QString() : name;
}

// Above this many bytes a save first tells that it will take a while.
constexpr uint64_t kLargeSaveBytes = 500ull * 1024 * 1024;

}  // namespace

void TVP::ConnectFileCommands() {
  connect(FileOpen, &QAction::triggered, this, &TVP::BotonOpenFileClick);
  connect(BotonOpenFile, &QToolButton::clicked, this, &TVP::BotonOpenFileClick);
  connect(FileSaveAs, &QAction::triggered, this, &TVP::BotonSaveFileClick);
  connect(BotonSaveFile, &QToolButton::clicked, this, &TVP::BotonSaveFileClick);
  connect(FileClose, &QAction::triggered, this, &TVP::FileCloseClick);
  connect(FileCloseAll, &QAction::triggered, this, &TVP::FileCloseAllClick);
  connect(FileExit, &QAction::triggered, this, &TVP::FileExitClick);
  connect(WindowsTileHoriz, &QAction::triggered, this, &TVP::WindowsTileHorizClick);
  connect(WindowsTileVert, &QAction::triggered, this, &TVP::WindowsTileVertClick);
  connect(WindowsCascade, &QAction::triggered, this, &TVP::WindowsCascadeClick);
  connect(WindowsToggle, &QAction::triggered, this, &TVP::WindowsToggleClick);
  connect(WindowsArrange, &QAction::triggered, this, &TVP::WindowsArrangeClick);
}

QWidget* TVP::ActiveView() const {
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  if (!sub) {
    const auto list = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    if (list.isEmpty()) return nullptr;
    sub = list.last();
  }
  return sub->widget();
}

void TVP::BotonOpenFileClick() {
  FileDialogRequest request;
  request.initialFolder = Folder("OpenHXQ");
  // Every file the command opens: measurements, and the older family's limit files.
  request.filter = QString::fromStdString(texts::Translate("Kestrum files (*.hxqo *.HXQO *.hxq *.HXQ *.obl *.OBL)"));
  QString chosen = services_.openDialog ? services_.openDialog(request) : QString();
  if (chosen.isEmpty()) return;
  SetFolderSetting("OpenHXQ", chosen.toStdString());

  const QString ext = UpperFinalExtension(chosen);
  if (ext == ".OBL") {
    if (services_.loadLimitFile) services_.loadLimitFile(chosen);
    return;
  }
  if (ext != ".HXQO" && ext != ".HXQ") return;
  if (!services_.openFile) return;

  bool renamed = false;
  QString newPath, error;
  QString opened = chosen;
  const bool frontWasMaximised = FrontViewMaximised();
  QWidget* view = services_.openFile(mdi_, chosen, false, renamed, newPath, error);
  if (!view && renamed) {
    renamed = false;
    // The file now bears the new extension in place of its final one only.
    opened = newPath.isEmpty() ? QString::fromStdString(file::ReplaceFinalExtension(chosen.toStdString(), ".hxqo"))
                               : newPath;
    view = services_.openFile(mdi_, opened, false, renamed, newPath, error);
  }
  if (!view) {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) sub->show();
    return;
  }
  if (services_.viewBuildNumber && services_.markOldFile && services_.viewBuildNumber(view) < 3000)
    services_.markOldFile(view);
  // The view is titled after the path it was opened from (the new name after
  // a rename) by the open itself.
  EnableZoomIn(true);
  EnableDataCommands(true);
  PlaceNewView(view, frontWasMaximised);
  ActivateViewWindow();
}

bool TVP::FrontViewMaximised() const {
  QMdiSubWindow* front = mdi_->activeSubWindow();
  if (!front) {
    // The views are hidden while one loads; the front one keeps its state.
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    front = subs.isEmpty() ? nullptr : subs.last();
  }
  return front && front->isMaximized();
}

void TVP::PlaceNewView(QWidget* view, bool frontWasMaximised) {
  QMdiSubWindow* sub = nullptr;
  for (QMdiSubWindow* s : mdi_->subWindowList())
    if (s->widget() == view) sub = s;
  if (!sub) return;
  const bool alone = mdi_->subWindowList().size() == 1;
  if (alone || frontWasMaximised) {
    sub->showMaximized();
  } else {
    sub->showNormal();
    WindowsCascadeClick();
  }
  mdi_->setActiveSubWindow(sub);
  // Cascading brought the others to the front in turn, each with its own
  // toolbars and selectors: the new view's are set up again.
  if (auto* v = qobject_cast<view::TVen*>(view)) {
    v->FirstActivation = false;
    v->VentanaActivada();
  }
}

void TVP::BotonSaveFileClick() { SaveCommand(ActiveView()); }

void TVP::SaveCommand(QWidget* view) {
  if (!view) return;
  FileDialogRequest request;
  request.fileName = DefaultSaveName(view->windowTitle());
  request.initialFolder = Folder("SaveHXQ");
  request.filter = QString::fromStdString(texts::Translate("Kestrum Tavik file (*.hxqo)"));
  request.defaultSuffix = QStringLiteral("hxqo");
  QString chosen = services_.saveDialog ? services_.saveDialog(request) : QString();
  if (chosen.isEmpty()) return;
  SetFolderSetting("SaveHXQ", chosen.toStdString());

  if (services_.estimatedBytes && services_.estimatedBytes(view) > kLargeSaveBytes) {
    ShowMessageBox(texts::Tx(texts::Label::LabelDueToTheLarge), texts::Tx(texts::Label::LabelInformation),
                   kMbIconInformation);
  }
  if (UpperFinalExtension(chosen) != ".HXQO") return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool saved = services_.saveMeasurement && services_.saveMeasurement(view, chosen);
  QApplication::restoreOverrideCursor();
  // A failed write was reported by the file code; the view keeps its unsaved
  // changes and its caption.
  if (!saved) return;
  if (services_.clearUnsavedChanges) services_.clearUnsavedChanges(view);
  if (services_.setViewCaption) services_.setViewCaption(view, chosen);
}

void TVP::FileCloseClick() {
  if (QMdiSubWindow* sub = mdi_->currentSubWindow()) sub->close();
}

void TVP::FileCloseAllClick() {
  // From the bottom of the stack to the window in front.
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::StackingOrder)) sub->close();
  for (QToolBar* t : {TimeIntZoomToolbar, EventsToolbar, GraphControlToolbar, ChannelsToolbar}) t->hide();
  for (QAction* a : {ToolbarsTimeIntZoom, ToolbarsEvents, ToolbarsGraphControl, ToolbarsChannels}) {
    a->setChecked(false);
    a->setEnabled(false);
  }
}

void TVP::FileExitClick() { close(); }

// Tiling of our own: one row (horizontal) or one column (vertical) of equal
// windows filling the area, in the order of the child list.
namespace {
void Tile(QMdiArea* mdi, Qt::Orientation orientation) {
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* sub : mdi->subWindowList())
    if (sub->isVisible() && !sub->isMinimized()) shown << sub;
  if (shown.isEmpty()) return;
  const QRect area = mdi->viewport()->rect();
  const int n = static_cast<int>(shown.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = shown.at(i);
    if (sub->isMaximized()) sub->showNormal();
    QRect r;
    if (orientation == Qt::Horizontal) {
      // Stacked one above the other, each the full width.
      const int h = area.height() / n;
      r = QRect(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
    } else {
      const int w = area.width() / n;
      r = QRect(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
    }
    sub->setGeometry(r);
  }
}
}  // namespace

void TVP::WindowsTileHorizClick() { Tile(mdi_, Qt::Horizontal); }

void TVP::WindowsTileVertClick() { Tile(mdi_, Qt::Vertical); }

void TVP::WindowsCascadeClick() { mdi_->cascadeSubWindows(); }

namespace {
// A view brought to the front by the Windows menu or Toggle. A minimised one
// comes back as the views stand: maximised when it was, or when a view shown
// is maximised (restored, it stood over the maximised view with its tab row
// under its own title bar), else restored.
void BringToTheFront(QMdiArea* mdi, QMdiSubWindow* sub) {
  if (sub->isMinimized()) {
    bool maximised = sub->windowState().testFlag(Qt::WindowMaximized);
    for (QMdiSubWindow* other : mdi->subWindowList())
      maximised = maximised || (other != sub && other->isVisible() && other->isMaximized());
    if (maximised)
      sub->showMaximized();
    else
      sub->showNormal();
  }
  sub->show();
  mdi->setActiveSubWindow(sub);
  sub->raise();
}
}  // namespace

void TVP::WindowsToggleClick() {
  // The child at the bottom of the stack comes to the front.
  const auto list = mdi_->subWindowList(QMdiArea::StackingOrder);
  if (list.isEmpty()) return;
  BringToTheFront(mdi_, list.first());
}

void TVP::WindowsArrangeClick() {
  // Minimised children in a line along the bottom, left to right.
  const QRect area = mdi_->viewport()->rect();
  int x = 0;
  int y = area.bottom() + 1;
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (!sub->isMinimized()) continue;
    const QSize s = sub->size();
    if (x > 0 && x + s.width() > area.width()) {
      x = 0;
      y -= s.height();
    }
    sub->move(x, y - s.height());
    x += s.width();
  }
}

void TVP::AddWindowMenuItem(QWidget* view, QAction* item, const QString& caption) {
  if (!item) return;
  item->setText(caption);
  item->setCheckable(true);
  item->setProperty("ownerView", QVariant::fromValue(static_cast<QObject*>(view)));
  disconnect(item, &QAction::triggered, this, nullptr);
  connect(item, &QAction::triggered, this, [this, item]() { WindowMenuItemClick(item); });
  for (QAction* a : MenuWindows->actions()) a->setChecked(false);
  WindowItems->addAction(item);
  item->setChecked(true);
  MenuWindows->addAction(item);
}

namespace {
QWidget* OwnerOf(QAction* item) { return qobject_cast<QWidget*>(item->property("ownerView").value<QObject*>()); }
}  // namespace

void TVP::WindowMenuItemClick(QAction* item) {
  QWidget* view = OwnerOf(item);
  if (!view) return;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget() == view) BringToTheFront(mdi_, sub);
  for (QAction* a : MenuWindows->actions()) a->setChecked(a == item);
}

void TVP::RemoveWindowMenuItem(QAction* item) {
  if (item && MenuWindows->actions().contains(item)) {
    MenuWindows->removeAction(item);
    WindowItems->removeAction(item);
  }
  if (mdi_->subWindowList().size() == 1) {
    EnableDataCommands(false);
    EnableZoomIn(false);
    EnableZoomOut(false);
    EnableRestoreZoom(false);
    ChannelsToolbar->setEnabled(false);
    for (QToolBar* t : {ChannelsToolbar, GraphControlToolbar, EventsToolbar, TimeIntZoomToolbar}) t->hide();
  }
}

void TVP::ActivateViewWindow() {
  QWidget* active = ActiveView();
  const auto items = MenuWindows->actions();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (QWidget* owner = OwnerOf(*it)) (*it)->setChecked(owner == active);
  }
}

void TVP::EnableZoomIn(bool on) {
  for (QAction* a : {ToolsZoomIn, PopupZoomIn, Zoomin1}) a->setEnabled(on);
  BotonZoomMas->setEnabled(on);
}

void TVP::EnableZoomOut(bool on) {
  for (QAction* a : {ToolsZoomOut, PopupZoomOut, Zoomout1}) a->setEnabled(on);
  BotonZoomMenos->setEnabled(on);
}

void TVP::EnableRestoreZoom(bool on) {
  for (QAction* a : {ToolsRestoreZoom, PopupRestoreZoom, TransientsRestoreZoom, Restorezoom1}) a->setEnabled(on);
  BotonRestoreZoom->setEnabled(on);
}

void TVP::EnableDataCommands(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{BotonSaveFile, BotonPrintPage, BotonExport, BotonPrintReport})
    w->setEnabled(on);
  for (QAction* a :
       {FileSaveAs, FileExport, FileExportComtrade, FileClose, FileCloseAll, FilePrintPage, FilePrintReport, EditCopy})
    a->setEnabled(on);
  SummaryCopy->setEnabled(EditCopy->isEnabled());
  EditColorPref->setEnabled(on);
  MenuView->setEnabled(on);
  MenuView->menuAction()->setEnabled(on);
  ViewPages->setEnabled(on);
  ViewPages->menuAction()->setEnabled(on);
  ViewChannels->setEnabled(on);
  ViewChannels->menuAction()->setEnabled(on);
  for (QAction* a : {ToolbarsTimeIntZoom, ToolbarsEvents, ToolbarsGraphControl, ToolbarsChannels}) {
    a->setEnabled(on);
    a->setChecked(on);
  }
  for (QAction* a : {ToolsFirstEvent, ToolsPreviousEvent, ToolsNextEvent, ToolsLastEvent, ToolsZoomIn, ToolsZoomOut,
                     ToolsRestoreZoom, WindowsCascade, WindowsToggle, WindowsArrange})
    a->setEnabled(on);
  WindowsTile->setEnabled(on);
  WindowsTile->menuAction()->setEnabled(on);
  for (QWidget* w : std::initializer_list<QWidget*>{DtpToTime, DtpToDate, DtpFromTime, DtpFromDate, BtnApplyTime})
    w->setEnabled(on);
  if (!on) {
    for (QToolButton* b : {BotonPrimerEvento, BotonEventoAnterior, BotonEventoSiguiente, BotonUltimoEvento})
      b->setEnabled(false);
  }
  GraphControlToolbar->setVisible(on);
  for (QCheckBox* c : {MaximumGraph, AverageGraph, MinimumGraph, EventsGraph}) c->setEnabled(on);
}

}  // namespace ks::shell
