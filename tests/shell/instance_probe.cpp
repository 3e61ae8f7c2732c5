// Test helper: the single-instance channel in a process of its own. The first
// instance prints what it is handed, refuses a file that is not there, and
// ends after one that is; later ones hand over argv[3] and end 0 when it was
// taken, 1 when it was refused.
//
// For the tests of a peer of another user (the probe then runs as that user):
//   instance_probe --listen NAME       listens on the abstract channel NAME as
//                                      an instance would, prints "listening",
//                                      then "got:" and each message it is sent
//                                      (as hex), until 5 s pass;
//   instance_probe --send NAME PATH    sends PATH on the abstract channel NAME
//                                      as a hand-over would; ends 0 once sent.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/shell/local_path.h"
#include "app/shell/single_instance.h"

namespace {

int Listen(QCoreApplication& app, const QString& name) {
  QLocalServer server;
  server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!server.listen(name)) return 4;
  QObject::connect(&server, &QLocalServer::newConnection, [&server] {
    while (QLocalSocket* c = server.nextPendingConnection()) {
      QObject::connect(c, &QLocalSocket::readyRead, c, [c] {
        std::printf("got:%s\n", c->readAll().toHex().constData());
        std::fflush(stdout);
        c->disconnectFromServer();
      });
    }
  });
  std::printf("listening\n");
  std::fflush(stdout);
  QTimer::singleShot(5000, &app, &QCoreApplication::quit);
  return app.exec();
}

int Send(const QString& name, const QByteArray& path) {
  QLocalSocket s;
  s.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  s.connectToServer(name);
  if (!s.waitForConnected(3000)) return 4;
  QByteArray msg(1, 'K');
  const uint32_t n = static_cast<uint32_t>(path.size());
  for (int i = 0; i < 4; ++i) msg.append(static_cast<char>((n >> (8 * i)) & 0xFF));
  msg.append(path);
  s.write(msg);
  if (!s.waitForBytesWritten(3000)) return 5;
  s.waitForDisconnected(3000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--listen") == 0) return Listen(app, QString::fromLatin1(argv[2]));
  if (argc == 4 && std::strcmp(argv[1], "--send") == 0) return Send(QString::fromLatin1(argv[2]), argv[3]);
  if (argc < 3) return 2;
  ks::shell::SingleInstance si(argv[1], ks::shell::PathFromBytes(argv[2]) + "/lock");
  if (si.TryBecomePrimary()) {
    std::printf("primary\n");
    std::fflush(stdout);
    QObject::connect(&si, &ks::shell::SingleInstance::RaiseRequested, [] {
      std::printf("raise\n");
      std::fflush(stdout);
    });
    // It takes a file that is there, and ends then; one that is not, it refuses.
    si.SetFileTaker([&](const QString& p, ks::shell::SingleInstance::Answer answer) {
      std::printf("file:%s\n", ks::shell::LocalPathBytes(p).c_str());
      std::fflush(stdout);
      const bool there = QFileInfo::exists(p);
      answer(there, there ? QString() : QStringLiteral("not there"));
      if (there) QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    return app.exec();
  }
  QString path = argc > 3 ? ks::shell::PathFromBytes(argv[3]) : QString();
  bool taken = false;
  if (!si.HandOver(path, 2000, &taken)) return 3;
  return taken ? 0 : 1;
}
