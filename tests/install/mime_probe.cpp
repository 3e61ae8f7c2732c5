// Test helper: the file type the desktop's database (shared-mime-info, read
// through Qt as file managers read it) gives each file named, by its name and
// its first bytes: one line "<type>" per file.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QMimeDatabase db;
  for (int i = 1; i < argc; ++i)
    std::printf("%s\n", qPrintable(db.mimeTypeForFile(QString::fromLocal8Bit(argv[i])).name()));
  return argc > 1 ? 0 : 2;
}
