#include "app/shell/single_instance.h"

#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>

namespace ks::shell {

namespace {
// Message on the channel: 'K', then a little-endian 32-bit byte count, then the
// path in UTF-8 (count 0: only raise the window).
constexpr char kMagic = 'K';
}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& lockFolder, QObject* parent)
    : QObject(parent), name_(name) {
  QDir().mkpath(lockFolder);
  lock_ = std::make_unique<QLockFile>(QDir(lockFolder).filePath(name + ".lock"));
  lock_->setStaleLockTime(0);  // stale only when the holder is gone
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lock_) lock_->unlock();
}

QString SingleInstance::socketName() const { return name_ + "-" + QString::number(getuid()); }

bool SingleInstance::TryBecomePrimary() {
  if (!lock_->tryLock(0)) return false;
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket of that name is left over from a crash.
  QLocalServer::removeServer(socketName());
  if (!server_->listen(socketName())) return true;  // still the only instance
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  return true;
}

bool SingleInstance::HandOver(const QString& path, int timeoutMs) {
  QLocalSocket s;
  s.connectToServer(socketName());
  if (!s.waitForConnected(timeoutMs)) return false;
  QByteArray utf8 = path.toUtf8();
  if (utf8.size() > kMaxPathBytes) utf8.clear();  // too long to be a path: only raise
  QByteArray msg;
  msg.append(kMagic);
  uint32_t n = static_cast<uint32_t>(utf8.size());
  for (int i = 0; i < 4; ++i) msg.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  msg.append(utf8);
  s.write(msg);
  if (!s.waitForBytesWritten(timeoutMs)) return false;
  // Wait until the running instance has taken the message (it closes).
  s.waitForDisconnected(timeoutMs);
  return true;
}

bool SingleInstance::AcceptableHandOverPath(const QString& path) {
  if (path.isEmpty()) return false;
  QFileInfo fi(path);
  if (!fi.exists() || !fi.isFile()) return false;
  QString ext = fi.suffix().toUpper();
  return ext == "HXQO" || ext == "HXQ";
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* c = server_->nextPendingConnection()) {
    connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    QPointer<QLocalSocket> sock(c);
    connect(c, &QLocalSocket::readyRead, this, [this, sock, buffer]() {
      if (!sock) return;
      buffer->append(sock->readAll());
      if (buffer->size() > 5 + kMaxPathBytes || (!buffer->isEmpty() && buffer->at(0) != kMagic)) {
        sock->abort();
        return;
      }
      if (buffer->size() < 5) return;
      uint32_t n = 0;
      for (int i = 0; i < 4; ++i) n |= uint32_t(static_cast<uint8_t>(buffer->at(1 + i))) << (8 * i);
      if (n > static_cast<uint32_t>(kMaxPathBytes)) {
        sock->abort();
        return;
      }
      if (static_cast<uint32_t>(buffer->size()) < 5 + n) return;
      QString path = QString::fromUtf8(buffer->constData() + 5, static_cast<int>(n));
      sock->disconnectFromServer();
      emit RaiseRequested();
      if (AcceptableHandOverPath(path)) emit FileHandedOver(path);
    });
  }
}

}  // namespace ks::shell
