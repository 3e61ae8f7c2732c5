// Test helper: the single-instance channel in a process of its own. The first
// instance prints what it is handed and ends; later ones hand over argv[2].
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "app/shell/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  ks::shell::SingleInstance si(argv[1], QString::fromLocal8Bit(argv[2]) + "/lock");
  if (si.TryBecomePrimary()) {
    std::printf("primary\n");
    std::fflush(stdout);
    QObject::connect(&si, &ks::shell::SingleInstance::RaiseRequested, [] {
      std::printf("raise\n");
      std::fflush(stdout);
    });
    QObject::connect(&si, &ks::shell::SingleInstance::FileHandedOver, [&](const QString& p) {
      std::printf("file:%s\n", p.toUtf8().constData());
      std::fflush(stdout);
      app.quit();
    });
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    return app.exec();
  }
  QString path = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  return si.HandOver(path) ? 0 : 3;
}
