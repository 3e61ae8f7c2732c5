// A Qt plugin that the tests load into the real program (QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS=kestrumtextprobe) to read what it shows and to do
// what a user does. Nothing of the program is linked in: it reads and works
// the widgets through Qt alone.
//
// Reading: once the grids named by KESTRUM_PROBE_GRIDS (names joined by ",")
// hold text, it writes their cells, one "<grid> <row> <column> <text>" line
// each, to the file KESTRUM_PROBE_OUT and ends the program as a signal would.
//
// Doing: KESTRUM_PROBE_STEPS is a list of steps joined by "|", each done once
// the one before it is done and it can be done:
//   edit:NAME=TEXT   the text of the line edit (or editable combo box) NAME
//                    (a NAME "PARENT/NAME" is a widget inside PARENT)
//   click:NAME       a click on the visible, enabled button NAME, or the
//                    action NAME triggered
//   tab:NAME=N       the tab widget NAME shows its page N
//   row:NAME=N       a click on row N of the list NAME (its item signals)
//   check:NAME=N     the tick of row N of the list NAME set
//   wait:TEXT        until a visible label, button, progress dialog, message
//                    box or status bar shows TEXT (it is looked at every
//                    50 ms: a status that passes sooner, a call's over a fast
//                    line, can go unseen; wait for what stays, the enabled
//                    button or tab bar that follows it, or hold the call)
//   sleep:MS         MS milliseconds later
//   last:PATH=TEXT   until the last line of the file PATH holds TEXT
//                    (another process's log: "begun QR" in the simulator's
//                    while it holds that command)
//   key:KEY          the key (Return, Escape, or a letter: N for a box's
//                    "&No") pressed and released on the window that takes
//                    the keys (the modal one first)
//   close:NAME       the window NAME closed as its close box closes it
//                    (through the window system: a spontaneous close)
//   filled:NAME      until the grid NAME holds text (a view has loaded)
//   signal:TERM      SIGTERM to the program itself, as a log-out sends it
//   note:TEXT        TEXT, the milliseconds since the start and those of the
//                    system's monotonic clock (which another process reads
//                    too) as a line of KESTRUM_PROBE_OUT
//   grab:NAME=FILE   a picture of the widget NAME (a window: "VP", the main
//                    window) as a PNG file
//   watch:NAME       from now on, every change of what the label, progress
//                    bar or status bar NAME shows as a line of KESTRUM_PROBE_OUT
//   item:NAME=TEXT   the enabled action NAME whose text holds TEXT triggered
//                    (a view's item of the Windows menu)
//   state:NAME       "state NAME" and what the widget NAME shows as a line of
//                    KESTRUM_PROBE_OUT: shown, its place in its window, its
//                    text, its window's id; a menu's shown items; a view
//                    area's views, the one in front and its top edge in the
//                    area; a list's rows and its current row; or an action's
//                    state
//   focus:TEXT       "focus TEXT", the active window and the widget with the
//                    focus as a line of KESTRUM_PROBE_OUT
//   views:N          until the view area holds N views and no load is on
//                    (the loading notice is not shown)
//   enabled:NAME     until the widget NAME is shown and enabled
//   hidden:NAME      until no widget NAME is shown
//   press:NAME       a press and a release of the left button at the middle
//                    of the widget NAME, handed to its window as the window
//                    system hands them, in one step
//   minimise:TEXT    the view whose title holds TEXT minimised, as its
//                    minimise button does
//   messages         from now on, the text of every message box that shows,
//                    as a line "message <ms>: TEXT" of KESTRUM_PROBE_OUT
// A click, a key and a row run from a timer of their own: what they start may
// wait in a local event loop, and the steps after them go on meanwhile.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <ctime>

namespace {

// A widget inside one of that name ("TDescargaVessor/BotonDownload"), or
// anywhere when the name has no "/".
bool IsNamed(QWidget* w, const QString& path) {
  const int slash = path.lastIndexOf('/');
  if (w->objectName() != path.mid(slash + 1)) return false;
  if (slash < 0) return true;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (p->objectName() == path.left(slash)) return true;
  return false;
}

// The widget of that name and class; of several (the main window and a
// dialog both have a "BotonDownload"), a visible one first.
template <typename T>
T* Named(const QString& name) {
  T* hidden = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (IsNamed(w, name))
      if (auto* t = qobject_cast<T*>(w)) {
        if (t->isVisible()) return t;
        if (!hidden) hidden = t;
      }
  return hidden;
}

bool ShowsText(const QString& text) {
  for (QWidget* w : QApplication::allWidgets()) {
    if (!w->isVisible()) continue;
    QString shown;
    if (auto* l = qobject_cast<QLabel*>(w))
      shown = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
      shown = b->text();
    else if (auto* p = qobject_cast<QProgressDialog*>(w))
      shown = p->labelText();
    else if (auto* m = qobject_cast<QMessageBox*>(w))
      shown = m->text();
    else if (auto* s = qobject_cast<QStatusBar*>(w))
      shown = s->currentMessage();
    if (shown.contains(text)) return true;
  }
  return false;
}

class Probe : public QObject {
 public:
  // The application keeps what a generic plugin makes, and deletes it.
  Probe() {
    grids_ = qEnvironmentVariable("KESTRUM_PROBE_GRIDS").split(',', Qt::SkipEmptyParts);
    steps_ = qEnvironmentVariable("KESTRUM_PROBE_STEPS").split('|', Qt::SkipEmptyParts);
    out_ = qEnvironmentVariable("KESTRUM_PROBE_OUT");
    clock_.start();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Probe::Look);
    timer->start(qEnvironmentVariableIsSet("KESTRUM_PROBE_MS") ? qEnvironmentVariableIntValue("KESTRUM_PROBE_MS") : 50);
  }

 private:
  void Look() {
    if (!grids_.isEmpty()) LookAtGrids();
    for (const QString& name : watched_) {
      QWidget* w = Named<QWidget>(name);
      QString shown = !w || !w->isVisible() ? QStringLiteral("(hidden)") : QString();
      if (shown.isEmpty()) {
        if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        if (auto* b = qobject_cast<QProgressBar*>(w))
          shown = QStringLiteral("%1 of %2..%3").arg(b->value()).arg(b->minimum()).arg(b->maximum());
        if (auto* s = qobject_cast<QStatusBar*>(w)) shown = s->currentMessage();
      }
      if (seen_.value(name) != shown) {
        seen_[name] = shown;
        Note(QStringLiteral("%1 %2: %3\n").arg(clock_.elapsed()).arg(name, shown));
      }
    }
    if (messages_)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible() && !noted_.contains(m)) {
          noted_ << m;
          Note(QStringLiteral("message %1: %2\n").arg(clock_.elapsed()).arg(m->text()));
        }
    if (next_ < steps_.size() && Do(steps_.at(next_))) ++next_;
  }

  // True once the step is done (or started, for what runs from its own timer).
  bool Do(const QString& step) {
    const int colon = step.indexOf(':');
    const QString verb = step.left(colon), arg = step.mid(colon + 1);
    const int eq = arg.indexOf('=');
    const QString name = arg.left(eq), value = arg.mid(eq + 1);
    if (verb == "edit") {
      if (auto* c = Named<QComboBox>(name); c && c->isEditable()) {
        c->setEditText(value);
        return true;
      }
      if (auto* e = Named<QLineEdit>(name)) {
        e->setText(value);
        return true;
      }
      return false;
    }
    if (verb == "click") {
      if (auto* b = Named<QAbstractButton>(arg); b && b->isVisible() && b->isEnabled()) {
        // A button greyed again before the click comes (the download dialog's
        // while a query starts on a busy machine) takes no click: the step is
        // tried again rather than lost.
        const int step = next_;
        Later([this, step, b = QPointer<QAbstractButton>(b)] {
          if (b && b->isVisible() && b->isEnabled())
            b->click();
          else
            next_ = step;
        });
        return true;
      }
      for (QWidget* w : QApplication::allWidgets())
        for (QAction* a : w->actions())
          if (a->objectName() == arg && a->isEnabled()) {
            Later([a = QPointer<QAction>(a)] {
              if (a) a->trigger();
            });
            return true;
          }
      return false;
    }
    if (verb == "tab") {
      auto* t = Named<QTabWidget>(name);
      if (!t || !t->isVisible() || !t->isEnabled() || !t->tabBar()->isEnabled()) return false;
      const int page = value.toInt();
      Later([t = QPointer<QTabWidget>(t), page] {
        if (t) t->setCurrentIndex(page);
      });
      return true;
    }
    if (verb == "row") {
      auto* l = Named<QListWidget>(name);
      const int row = value.toInt();
      if (!l || !l->isVisible() || !l->isEnabled() || row >= l->count()) return false;
      Later([l = QPointer<QListWidget>(l), row] {
        if (!l) return;
        l->setCurrentRow(row);
        emit l->itemClicked(l->item(row));
      });
      return true;
    }
    if (verb == "check") {
      auto* l = Named<QListWidget>(name);
      const int row = value.toInt();
      if (!l || !l->isVisible() || !l->isEnabled() || row >= l->count()) return false;
      Later([l = QPointer<QListWidget>(l), row] {
        if (l) l->item(row)->setCheckState(Qt::Checked);
      });
      return true;
    }
    if (verb == "wait") return ShowsText(arg);
    if (verb == "last") {
      QFile file(name);
      if (!file.open(QIODevice::ReadOnly)) return false;
      const QByteArray lines = file.readAll().trimmed();
      return lines.mid(lines.lastIndexOf('\n') + 1).contains(value.toUtf8());
    }
    if (verb == "sleep") {
      if (!sleeping_.isValid()) sleeping_.start();
      if (sleeping_.elapsed() < arg.toInt()) return false;
      sleeping_.invalidate();
      return true;
    }
    if (verb == "key") {
      QWidget* target = QApplication::activeModalWidget();
      if (!target) target = QApplication::focusWidget();
      if (!target) target = QApplication::activeWindow();
      if (!target) return false;
      int key = arg == "Escape" ? Qt::Key_Escape : Qt::Key_Return;
      if (arg.size() == 1) key = arg.toUpper().at(0).unicode();  // Qt's letter keys are their capitals
      const QString text = arg.size() == 1 ? arg.toLower() : QString();
      Later([t = QPointer<QWidget>(target), key, text] {
        if (!t) return;
        QWidget* to = t->focusWidget() ? t->focusWidget() : t.data();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &press);
        if (t) QApplication::sendEvent(t->focusWidget() ? t->focusWidget() : t.data(), &release);
      });
      return true;
    }
    if (verb == "close") {
      auto* w = Named<QWidget>(arg);
      if (!w || !w->isVisible() || !w->windowHandle()) return false;
      Later([h = QPointer<QWindow>(w->windowHandle())] {
        if (h) h->close();
      });
      return true;
    }
    if (verb == "filled") {
      auto* grid = Named<QTableWidget>(arg);
      return grid && Filled(*grid);
    }
    if (verb == "signal") {
      ::raise(SIGTERM);
      return true;
    }
    if (verb == "grab") {
      auto* w = Named<QWidget>(name);
      if (!w || !w->isVisible()) return false;
      w->grab().save(value);
      return true;
    }
    if (verb == "messages") {
      messages_ = true;
      return true;
    }
    if (verb == "watch") {
      watched_ << arg;
      return true;
    }
    if (verb == "item") {
      for (QWidget* w : QApplication::allWidgets())
        for (QAction* a : w->actions())
          if (a->objectName() == name && a->isEnabled() && a->text().contains(value)) {
            Later([a = QPointer<QAction>(a)] {
              if (a) a->trigger();
            });
            return true;
          }
      return false;
    }
    if (verb == "state") {
      Note("state " + arg + " " + State(arg) + "\n");
      return true;
    }
    if (verb == "focus") {
      QWidget* active = QApplication::activeWindow();
      QWidget* focus = QApplication::focusWidget();
      Note(QStringLiteral("focus %1 window=%2 widget=%3\n")
               .arg(arg, active ? active->objectName() : QStringLiteral("(none)"),
                    focus ? focus->objectName() : QStringLiteral("(none)")));
      return true;
    }
    if (verb == "views") {
      auto* area = Named<QMdiArea>(QStringLiteral("MdiArea"));
      auto* notice = Named<QWidget>(QStringLiteral("TFrmLoading"));
      return area && area->subWindowList().size() == arg.toInt() && (!notice || !notice->isVisible());
    }
    if (verb == "enabled") {
      auto* w = Named<QWidget>(arg);
      return w && w->isVisible() && w->isEnabled();
    }
    if (verb == "hidden") {
      auto* w = Named<QWidget>(arg);
      return !w || !w->isVisible();
    }
    if (verb == "press") {
      auto* w = Named<QWidget>(arg);
      if (!w || !w->isVisible() || !w->window()->windowHandle()) return false;
      Later([w = QPointer<QWidget>(w)] {
        if (!w) return;
        QWindow* window = w->window()->windowHandle();
        const QPointF at = w->mapTo(w->window(), w->rect().center());
        const QPointF global = w->mapToGlobal(w->rect().center());
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        if (window) QApplication::sendEvent(window, &release);
      });
      return true;
    }
    if (verb == "minimise") {
      auto* area = Named<QMdiArea>(QStringLiteral("MdiArea"));
      if (!area) return false;
      for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->windowTitle().contains(arg)) {
          Later([sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub) sub->showMinimized();
          });
          return true;
        }
      return false;
    }
    if (verb == "note") {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const qint64 monotonicMs = static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
      Note(QStringLiteral("%1 %2 %3\n").arg(arg).arg(clock_.elapsed()).arg(monotonicMs));
      return true;
    }
    Note("unknown step " + step + "\n");
    return true;
  }

  // What the widget (or, without one, the action) of that name shows, as
  // "key=value" fields.
  static QString State(const QString& name) {
    // Places as the windows are laid out now, not as they were before a
    // toolbar came or went.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* w = Named<QWidget>(name);
    if (!w) {
      for (QWidget* owner : QApplication::allWidgets())
        for (QAction* a : owner->actions())
          if (a->objectName() == name)
            return QStringLiteral("visible=%1 enabled=%2 checked=%3 text=%4")
                .arg(a->isVisible())
                .arg(a->isEnabled())
                .arg(a->isChecked())
                .arg(a->text());
      return QStringLiteral("(none)");
    }
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    QString fields = QStringLiteral("visible=%1 x=%2 y=%3 width=%4 height=%5 window=%6")
                         .arg(w->isVisible())
                         .arg(at.x())
                         .arg(at.y())
                         .arg(w->width())
                         .arg(w->height())
                         .arg(w->window()->windowHandle() ? w->window()->windowHandle()->winId() : 0);
    if (auto* l = qobject_cast<QListWidget*>(w))
      fields += QStringLiteral(" rows=%1 current=%2").arg(l->count()).arg(l->currentRow());
    if (auto* e = qobject_cast<QDateTimeEdit*>(w)) fields += " text=" + e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) fields += " text=" + l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      fields += QStringLiteral(" checked=%1 text=%2").arg(b->isChecked()).arg(b->text());
    if (auto* m = qobject_cast<QMenu*>(w)) {
      QStringList shown;
      for (QAction* a : m->actions())
        if (a->isVisible() && !a->isSeparator()) shown << (a->objectName().isEmpty() ? a->text() : a->objectName());
      fields += " items=" + shown.join(',');
    }
    if (auto* area = qobject_cast<QMdiArea*>(w)) {
      QMdiSubWindow* front = area->activeSubWindow();
      if (!front && !area->subWindowList(QMdiArea::StackingOrder).isEmpty())
        front = area->subWindowList(QMdiArea::StackingOrder).last();
      // The front view's top edge below the area's (0 for a maximised
      // view whose title bar the menu bar holds).
      const int top = front && front->widget() ? front->widget()->mapTo(area->viewport(), QPoint(0, 0)).y() : -1;
      fields += QStringLiteral(" views=%1 maximised=%2 top=%3 front=%4")
                    .arg(area->subWindowList().size())
                    .arg(front && front->isMaximized())
                    .arg(top)
                    .arg(front ? front->windowTitle() : QStringLiteral("(none)"));
    }
    return fields;
  }

  void Later(std::function<void()> what) { QTimer::singleShot(0, this, std::move(what)); }

  void Note(const QString& line) {
    QFile file(out_);
    if (file.open(QIODevice::Append)) file.write(line.toUtf8());
  }

  void LookAtGrids() {
    QList<QTableWidget*> found;
    for (const QString& name : grids_) {
      QTableWidget* grid = Named<QTableWidget>(name);
      if (!grid || !Filled(*grid)) return;
      found << grid;
    }
    if (found.isEmpty() || done_) return;
    done_ = true;
    QFile file(out_);
    if (file.open(QIODevice::WriteOnly)) {
      for (QTableWidget* grid : found)
        for (int r = 0; r < grid->rowCount(); ++r)
          for (int c = 0; c < grid->columnCount(); ++c)
            if (const QTableWidgetItem* item = grid->item(r, c))
              file.write(
                  QStringLiteral("%1 %2 %3 %4\n").arg(grid->objectName()).arg(r).arg(c).arg(item->text()).toUtf8());
    }
    file.close();
    QCoreApplication::quit();
  }
  static bool Filled(const QTableWidget& grid) {
    for (int r = 0; r < grid.rowCount(); ++r)
      for (int c = 0; c < grid.columnCount(); ++c)
        if (grid.item(r, c) && !grid.item(r, c)->text().trimmed().isEmpty()) return true;
    return false;
  }

  QStringList grids_, steps_, watched_;
  QList<QPointer<QMessageBox>> noted_;
  bool messages_ = false;
  QMap<QString, QString> seen_;
  int next_ = 0;
  QString out_;
  QElapsedTimer clock_, sleeping_;
  bool done_ = false;
};

class TextProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "text_probe.json")

 public:
  QObject* create(const QString&, const QString&) override { return new Probe; }
};

}  // namespace

#include "text_probe.moc"
