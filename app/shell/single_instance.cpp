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
// running instance answers kHeard as soon as it reads it; the start answers
// kGo when it still waits (a start that gave up waiting has gone, and its
// file is not opened twice). The instance then comes to the front, and
// answers kTaken once the file opened, or kRefused and the reason (a count
// and UTF-8 bytes as above) once it did not, and closes.
constexpr char kMagic = 'K';
constexpr char kHeard = 'H';
constexpr char kGo = 'G';
constexpr char kTaken = 'Y';
constexpr char kRefused = 'N';
constexpr int kMaxReasonBytes = 16384;

QByteArray Counted(const QByteArray& bytes) {
  QByteArray out;
  const auto n = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  return out + bytes;
}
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

bool SingleInstance::HandOver(const QString& path, int timeoutMs, bool* taken, const std::function<void()>& heard,
                              QString* reason) {
  if (taken) *taken = false;
  if (reason) reason->clear();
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
  s.write(kMagic + Counted(utf8));
  if (!s.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  // An instance that does not read its channel within timeoutMs (stopped, or
  // hung) is not waited for: the start runs on its own, and the instance,
  // should it read the message later, finds nobody waiting and opens nothing.
  const QDeadlineTimer heardBy(timeoutMs);
  while (s.bytesAvailable() < 1) {
    const int wait = static_cast<int>(heardBy.remainingTime());
    if (s.state() != QLocalSocket::ConnectedState || wait == 0 || !s.waitForReadyRead(wait)) {
      if (s.bytesAvailable() > 0) break;
      // Closed without a word: an instance of an earlier version, which took
      // the message as it came.
      if (s.state() != QLocalSocket::ConnectedState && !heardBy.hasExpired()) {
        if (taken) *taken = true;
        if (heard) heard();
        return true;
      }
      return false;
    }
  }
  char first = 0;
  s.read(&first, 1);
  if (first == kHeard) {
    s.write(&kGo, 1);
    s.waitForBytesWritten(static_cast<int>(deadline.remainingTime() > 0 ? deadline.remainingTime() : 1000));
  }
  if (heard) heard();
  // Once heard, the answer is waited for as long as the open takes.
  char answer = first == kHeard ? 0 : first;
  while (answer == 0) {
    if (s.read(&answer, 1) == 1) break;
    if (s.state() != QLocalSocket::ConnectedState || !s.waitForReadyRead(-1)) {
      if (s.bytesAvailable() > 0) continue;
      return true;  // gone after it heard: the file did not open
    }
  }
  if (taken) *taken = answer == kTaken;
  if (answer != kRefused || !reason) return true;
  // The reason follows an instance's refusal (an earlier version closes
  // without one).
  QByteArray rest;
  for (;;) {
    rest += s.readAll();
    if (rest.size() >= 4) {
      uint32_t n = 0;
      for (int i = 0; i < 4; ++i) n |= uint32_t(static_cast<uint8_t>(rest.at(i))) << (8 * i);
      if (n > static_cast<uint32_t>(kMaxReasonBytes)) break;
      if (static_cast<uint32_t>(rest.size()) >= 4 + n) {
        *reason = QString::fromUtf8(rest.mid(4, n));
        break;
      }
    }
    if (s.state() != QLocalSocket::ConnectedState || !s.waitForReadyRead(5000)) {
      if (s.bytesAvailable() > 0) continue;
      break;
    }
  }
  return true;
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
      // One message a connection: what comes after it is only the start's go.
      buffer->remove(0, static_cast<qsizetype>(5 + n));
      disconnect(sock, &QLocalSocket::readyRead, this, nullptr);
      sock->write(&kHeard, 1);
      sock->flush();
      auto go = [this, sock, buffer, path]() {
        if (!sock) return;
        buffer->append(sock->readAll());
        if (buffer->isEmpty()) return;
        disconnect(sock, &QLocalSocket::readyRead, this, nullptr);
        if (buffer->at(0) != kGo) {
          sock->abort();
          return;
        }
        Take(sock, path);
      };
      connect(sock, &QLocalSocket::readyRead, this, go);
      go();
    });
  }
}

void SingleInstance::Take(QLocalSocket* socket, const QString& path) {
  QPointer<QLocalSocket> sock(socket);
  emit RaiseRequested();
  // The answer once the file is open (or not): the second start waits.
  auto answer = [sock](bool taken, const QString& reason) {
    if (!sock) return;
    QByteArray bytes(1, taken ? kTaken : kRefused);
    if (!taken) bytes += Counted(reason.toUtf8().left(kMaxReasonBytes));
    sock->write(bytes);
    sock->flush();
    sock->disconnectFromServer();
  };
  if (path.isEmpty()) return answer(true, {});
  emit FileHandedOver(path);
  if (!taker_) return answer(true, {});
  taker_(path, answer);
}

}  // namespace ks::shell
