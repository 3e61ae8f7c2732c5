// One running program per user. The first instance holds a per-user lock and
// listens on a user-only local socket; a second start asks it to come to the
// front and hands over the path of a file to open, then ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace ks::shell {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // name: the per-user channel name ("KESTRUM" for the program; tests pass
  // their own). lockFolder: a private folder of the user.
  SingleInstance(const QString& name, const QString& lockFolder, QObject* parent = nullptr);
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
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace ks::shell
