// A Qt plugin that the install check loads into the installed program
// (QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=kestrumhelpprobe) to use one of
// its Help items as a person would: once the Help menu is there, it triggers
// the item whose object name KESTRUM_PROBE_ACTION gives and writes to the file
// KESTRUM_PROBE_OUT the Help menu's title ("menu <title>") and what came of
// it: the title and text of the message box that showed within
// KESTRUM_PROBE_WAIT_MS (default 4000) ms ("title <title>", "text <text>"),
// or "no message". Then it closes the box and ends the program as a signal
// would. Nothing of the program is linked in: it reads the widgets through Qt
// alone.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

namespace {

class Probe : public QObject {
 public:
  // The application keeps what a generic plugin makes, and deletes it.
  Probe() {
    action_ = qEnvironmentVariable("KESTRUM_PROBE_ACTION");
    out_ = qEnvironmentVariable("KESTRUM_PROBE_OUT");
    bool ok = false;
    waitMs_ = qEnvironmentVariableIntValue("KESTRUM_PROBE_WAIT_MS", &ok);
    if (!ok) waitMs_ = 4000;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Probe::Look);
    timer->start(100);
  }

 private:
  template <typename T>
  static T* Named(const QString& name) {
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* found = w->findChild<T*>(name)) return found;
    }
    return nullptr;
  }

  void Look() {
    if (done_) return;
    if (!triggered_) {
      auto* menu = Named<QMenu>(QStringLiteral("MenuHelp"));
      QAction* item = Named<QAction>(action_);
      if (!menu || !item) return;
      lines_ << "menu " + menu->title();
      triggered_ = true;
      since_.start();
      // Triggered from the event loop: a message box it shows runs a loop of
      // its own, in which this probe goes on looking.
      QTimer::singleShot(0, item, &QAction::trigger);
      return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      // As the user reads it: its paragraphs one a line, without markup.
      QTextDocument doc;
      doc.setHtml(box->text());
      const QString text = box->textFormat() == Qt::RichText ? doc.toPlainText() : box->text();
      lines_ << "title " + box->windowTitle() << "text " + text;
      box->reject();
      Finish();
      return;
    }
    if (since_.elapsed() >= waitMs_) {
      lines_ << QStringLiteral("no message");
      Finish();
    }
  }

  void Finish() {
    done_ = true;
    QFile file(out_);
    if (file.open(QIODevice::WriteOnly)) file.write((lines_.join('\n') + '\n').toUtf8());
    file.close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }

  QString action_, out_;
  int waitMs_ = 4000;
  bool triggered_ = false, done_ = false;
  QElapsedTimer since_;
  QStringList lines_;
};

class HelpProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "help_probe.json")

 public:
  QObject* create(const QString&, const QString&) override { return new Probe; }
};

}  // namespace

#include "help_probe.moc"
