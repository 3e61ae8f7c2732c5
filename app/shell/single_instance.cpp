#include "app/shell/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <cstdio>

namespace ks::shell {

namespace {
// Message on the channel: 'K', then a little-endian 32-bit byte count, then the
// path in UTF-8 (count 0: only raise the window).
constexpr char kMagic = 'K';
}  // namespace

namespace {

// Only letters, digits, '.', '-' and '_' go into a file name; a long key is
// shortened to a digest.
QString FileNamePart(const QString& text) {
  QString out;
  for (QChar c : text) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    out += plain ? c : QChar('_');
  }
  if (out.size() > 40)
    out = out.left(16) + "-" + QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return out;
}

// host:number.screen -> host:number
QString WithoutScreen(const QString& display) {
  const qsizetype colon = display.lastIndexOf(':');
  if (colon < 0) return display;
  const qsizetype dot = display.indexOf('.', colon);
  return dot < 0 ? display : display.left(dot);
}

}  // namespace

QString DisplayKey(const QString& platformName, const QString& display, const QString& waylandDisplay) {
  if (platformName.startsWith(QLatin1String("wayland")))
    return "w-" + FileNamePart(waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay);
  if (platformName == QLatin1String("xcb") && !display.isEmpty()) return "x-" + FileNamePart(WithoutScreen(display));
  return {};
}

QString RuntimeFolder() {
  const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !QFileInfo(dir).isDir()) return {};
  return dir;
}

SingleInstance::SingleInstance(const QString& name, const QString& lockFolder, const QString& socketFolder,
                               QObject* parent)
    : QObject(parent), name_(name), socketFolder_(socketFolder) {
  QDir().mkpath(lockFolder);
  lock_ = std::make_unique<QLockFile>(QDir(lockFolder).filePath(name + ".lock"));
  lock_->setStaleLockTime(0);  // stale only when the holder is gone
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lock_) lock_->unlock();
}

QString SingleInstance::socketName() const {
  if (!socketFolder_.isEmpty()) return QDir(socketFolder_).filePath(name_ + ".socket");
  return name_ + "-" + QString::number(getuid());
}

bool SingleInstance::TryBecomePrimary() {
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) return false;  // held by a running instance
    // No lock to be had at all: this start runs on its own rather than hand
    // its file to nobody.
    std::fprintf(stderr, "%s: the single-instance lock cannot be made\n", qPrintable(lock_->fileName()));
    return true;
  }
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
