#include "app/shell/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <string_view>

#include "app/shell/local_path.h"

namespace ks::shell {

namespace {
// Message on the channel: 'K', then a little-endian 32-bit byte count, then the
// path's bytes (UTF-8 where the name is; count 0: only raise the window). The
// running instance answers kHeard once its window came to the front, then
// kTaken or kRefused once the file opened or did not, and closes.
constexpr char kMagic = 'K';
constexpr char kHeard = 'H';
constexpr char kTaken = 'Y';
constexpr char kRefused = 'N';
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

// A peer on a local socket is heard only when it runs as this user: a socket in
// the abstract namespace has no file mode to keep others out.
bool PeerIsThisUser(qintptr descriptor) {
  ucred cred{};
  socklen_t length = sizeof cred;
  return descriptor >= 0 && ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 &&
         cred.uid == ::geteuid();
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

SingleInstance::SingleInstance(const QString& name, const QString& lockFolder, QObject* parent)
    : QObject(parent), name_(name), lockFolder_(lockFolder) {
  lock_ = std::make_unique<QLockFile>(QDir(lockFolder).filePath(name + ".lock"));
  lock_->setStaleLockTime(0);  // stale only when the holder is gone
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lock_) lock_->unlock();
}

QString SingleInstance::socketName() const {
  // The name, the user and the lock's whole path: at most 40 + 1 + 10 + 1 + 24
  // bytes, well inside the 107 of a socket address.
  const QByteArray lockPath = QFileInfo(lock_->fileName()).absoluteFilePath().toUtf8();
  const QString digest = QCryptographicHash::hash(lockPath, QCryptographicHash::Sha256).toHex().left(24);
  return FileNamePart(name_) + "-" + QString::number(::geteuid()) + "-" + digest;
}

bool SingleInstance::TryLock() {
  if (lock_->tryLock(0)) return true;
  if (lock_->error() == QLockFile::LockFailedError) return false;
  // The folder is missing (or went with the last instance that ended just now).
  QDir().mkdir(lockFolder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return lock_->tryLock(0);
}

bool SingleInstance::TryBecomePrimary() {
  if (!TryLock()) {
    if (lock_->error() == QLockFile::LockFailedError) return false;  // held by a running instance
    // No lock to be had at all: this start runs on its own rather than hand
    // its file to nobody.
    std::fprintf(stderr, "%s: the single-instance lock cannot be made\n", qPrintable(lock_->fileName()));
    return true;
  }
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!server_->listen(socketName())) {
    // Still the only instance; later starts find no channel and run on their own.
    std::fprintf(stderr, "%s: the single-instance channel cannot be opened: %s\n", qPrintable(socketName()),
                 qPrintable(server_->errorString()));
    return true;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  return true;
}

bool SingleInstance::HandOver(const QString& path, int timeoutMs, bool* taken, const std::function<void()>& heard) {
  if (taken) *taken = false;
  QLocalSocket s;
  s.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    s.connectToServer(socketName());
    if (s.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  if (!PeerIsThisUser(s.socketDescriptor())) {
    std::fprintf(stderr, "%s: the single-instance channel belongs to another user\n", qPrintable(socketName()));
    return false;
  }
  // The name's bytes, which need not be UTF-8.
  const std::string bytes = LocalPathBytes(path);
  QByteArray utf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (utf8.size() > kMaxPathBytes) utf8.clear();  // too long to be a path: only raise
  QByteArray msg;
  msg.append(kMagic);
  uint32_t n = static_cast<uint32_t>(utf8.size());
  for (int i = 0; i < 4; ++i) msg.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  msg.append(utf8);
  s.write(msg);
  if (!s.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  // Its window comes to the front first; one busy with long work (an open
  // reads its file without looking at the channel) is not waited for longer
  // than timeoutMs: it takes the message when it gets to it. Once it came to
  // the front, the file's answer is waited for as long as the open takes.
  const QDeadlineTimer heardBy(timeoutMs);
  bool wasHeard = false;
  for (;;) {
    char answer = 0;
    if (s.read(&answer, 1) == 1) {
      if (!wasHeard && heard) heard();
      wasHeard = true;
      if (answer == kHeard) continue;
      if (taken) *taken = answer == kTaken;
      return true;
    }
    const int wait = wasHeard ? -1 : static_cast<int>(heardBy.remainingTime());
    if (s.state() == QLocalSocket::ConnectedState && wait != 0 && s.waitForReadyRead(wait)) continue;
    if (s.bytesAvailable() > 0) continue;
    // Still busy, or closed without a word (an instance of an earlier
    // version): taken as it came. Gone after it came to the front: the file
    // did not open.
    if (taken) *taken = !wasHeard;
    if (!wasHeard && heard) heard();
    return true;
  }
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* c = server_->nextPendingConnection()) {
    connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
    if (!PeerIsThisUser(c->socketDescriptor())) {
      c->abort();
      continue;
    }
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
      const QString path = PathFromBytes(std::string_view(buffer->constData() + 5, n));
      // One message a connection: what comes after it is not read.
      disconnect(sock, &QLocalSocket::readyRead, this, nullptr);
      emit RaiseRequested();
      sock->write(&kHeard, 1);
      sock->flush();
      // The answer once the file is open (or not): the second start waits.
      auto answer = [sock](bool taken) {
        if (!sock) return;
        sock->write(taken ? &kTaken : &kRefused, 1);
        sock->flush();
        sock->disconnectFromServer();
      };
      if (path.isEmpty()) return answer(true);
      emit FileHandedOver(path);
      if (!taker_) return answer(true);
      taker_(path, answer);
    });
  }
}

}  // namespace ks::shell
