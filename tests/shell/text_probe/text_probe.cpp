// A Qt plugin that the tests load into the real program (QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS=kestrumtextprobe) to read what it shows: once the
// grids named by KESTRUM_PROBE_GRIDS (names joined by ",") hold text, it
// writes their cells, one "<grid> <row> <column> <text>" line each, to the
// file KESTRUM_PROBE_OUT and ends the program as a signal would. Nothing of the
// program is linked in: it reads the widgets through Qt alone.
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QTableWidget>
#include <QTimer>

namespace {

class Probe : public QObject {
 public:
  // The application keeps what a generic plugin makes, and deletes it.
  Probe() {
    grids_ = qEnvironmentVariable("KESTRUM_PROBE_GRIDS").split(',', Qt::SkipEmptyParts);
    out_ = qEnvironmentVariable("KESTRUM_PROBE_OUT");
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Probe::Look);
    timer->start(100);
  }

 private:
  void Look() {
    QList<QTableWidget*> found;
    for (const QString& name : grids_) {
      QTableWidget* grid = nullptr;
      for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name && (grid = qobject_cast<QTableWidget*>(w))) break;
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

  QStringList grids_;
  QString out_;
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
