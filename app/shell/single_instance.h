// One running program per user and display. The first instance holds a lock
// and listens on a user-only local socket, both named after the display; a
// second start on the same display asks it to come to the front and hands over
// the path of a file to open, then ends. A start on another display, or with
// no display at all, is an instance of its own.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace ks::shell {

// The display a start shows its windows on, as a part of file names: the
// Wayland display ("w-" + $WAYLAND_DISPLAY) on the Wayland platform, the X
// display ("x-" + $DISPLAY as host:number, its screen dropped) on xcb; empty
// on any other platform (offscreen, minimal, ...): no display.
QString DisplayKey(const QString& platformName, const QString& display, const QString& waylandDisplay);

// $XDG_RUNTIME_DIR when it names a folder by an absolute path, else empty.
QString RuntimeFolder();

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // name: the channel name ("KESTRUM-" + the display key for the program;
  // tests pass their own). lockFolder: a private folder of the user.
  // socketFolder: where the socket lives (the user's runtime folder); empty:
  // Qt's temporary folder, under a name that carries the user id.
  SingleInstance(const QString& name, const QString& lockFolder, const QString& socketFolder = QString(),
                 QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process now holds the lock (and listens); false when another
  // instance holds it.
  bool TryBecomePrimary();

  // From a second instance: asks the running one to raise itself and, when
  // path is not empty, to open it. False when no running instance answered.
  bool HandOver(const QString& path, int timeoutMs = 2000);

  // Longest path accepted on the channel, in bytes of UTF-8.
  static constexpr int kMaxPathBytes = 4096;

  // A handed-over path is opened only when it names an existing regular file
  // with a measurement-file extension.
  static bool AcceptableHandOverPath(const QString& path);

 signals:
  void RaiseRequested();
  void FileHandedOver(const QString& path);

 private:
  void OnNewConnection();
  QString socketName() const;

  QString name_;
  QString socketFolder_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace ks::shell
