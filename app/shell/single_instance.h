// One running program per user and display. The first instance holds a lock
// file in the user's private folder, named after the display, and listens on
// a local socket in the abstract namespace whose name follows the lock's path
// (so it always fits, whatever the folders' lengths, and the lock, the socket
// and the work folder beside the lock are keyed alike). Only processes of the
// same user are heard or handed to. A second start on the same display asks the
// first to come to the front and hands over the path of a file to open, waits
// for the answer whether it was opened (and why not), then ends. A start on another display,
// or with no display at all, is an instance of its own.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace ks::shell {

// The display a start shows its windows on, as a part of file names: the
// Wayland display ("w-" + $WAYLAND_DISPLAY) on the Wayland platform, the X
// display ("x-" + $DISPLAY as host:number, its screen dropped) on xcb; empty
// on any other platform (offscreen, minimal, ...): no display.
QString DisplayKey(const QString& platformName, const QString& display, const QString& waylandDisplay);

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // name: the lock's name ("KESTRUM-" + the display key for the program;
  // tests pass their own). lockFolder: a private folder of the user (made with
  // mode 0700 when it is missing).
  SingleInstance(const QString& name, const QString& lockFolder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process now holds the lock (and listens); false when another
  // instance holds it.
  bool TryBecomePrimary();

  // From a second instance: asks the running one to raise itself and, when
  // path is not empty, to open it. False when no instance of this user
  // answered within timeoutMs (the channel is tried again until then, for an
  // instance that has its lock and is about to listen), and when the one
  // there did not read the message within timeoutMs more (stopped, hung): it
  // then opens nothing of it. Once heard it waits as long as the running
  // instance takes: `heard` runs then, `taken` tells whether it opened the
  // file (true for a message without one), and `reason` why it did not.
  bool HandOver(const QString& path, int timeoutMs = 2000, bool* taken = nullptr,
                const std::function<void()>& heard = {}, QString* reason = nullptr);

  // The running instance's side: what opens a handed-over file. It is given
  // the path and calls answer, once, with whether the file opened and, when
  // not, why; the second start waits for that and says the reason. Unset:
  // every file counts as taken as it is handed over (FileHandedOver).
  using Answer = std::function<void(bool taken, const QString& reason)>;
  using FileTaker = std::function<void(const QString& path, Answer answer)>;
  void SetFileTaker(FileTaker taker) { taker_ = std::move(taker); }

  // The channel's name in the abstract namespace.
  QString socketName() const;

  // Longest path accepted on the channel, in bytes of UTF-8.
  static constexpr int kMaxPathBytes = 4096;

 signals:
  void RaiseRequested();
  void FileHandedOver(const QString& path);

 private:
  void OnNewConnection();
  // The start still waits: the window comes to the front, the file is taken.
  void Take(QLocalSocket* socket, const QString& path);
  bool TryLock();

  QString name_;
  QString lockFolder_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  FileTaker taker_;
};

}  // namespace ks::shell
