#include "app/shell/single_instance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

QString Probe() { return qEnvironmentVariable("INSTANCE_PROBE"); }

TEST(SingleInstance, SecondStartHandsItsFileToTheFirst) {
  TestApp();
  QTemporaryDir dir;
  QString file = dir.filePath("it's a 'quoted' file äö.hxqo");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  QString name = QStringLiteral("ks-test-%1").arg(QCoreApplication::applicationPid());

  QProcess first;
  first.start(Probe(), {name, dir.path()});
  ASSERT_TRUE(first.waitForReadyRead(5000));
  EXPECT_EQ(first.readLine().trimmed(), "primary");

  QProcess noFile;  // a second start naming a missing file only raises the first
  noFile.start(Probe(), {name, dir.path(), dir.filePath("missing.hxqo")});
  ASSERT_TRUE(noFile.waitForFinished(5000));
  EXPECT_EQ(noFile.exitCode(), 0);

  QProcess second;
  second.start(Probe(), {name, dir.path(), file});
  ASSERT_TRUE(second.waitForFinished(5000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(first.waitForFinished(5000));
  QString out = QString::fromUtf8(first.readAll());
  EXPECT_TRUE(out.contains("raise"));
  EXPECT_TRUE(out.contains("file:" + file)) << out.toStdString();
  EXPECT_EQ(out.count("file:"), 1);
}

TEST(SingleInstance, OnlyExistingMeasurementFilesAreAccepted) {
  QTemporaryDir dir;
  auto make = [&](const QString& n) {
    QFile f(dir.filePath(n));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return dir.filePath(n);
  };
  EXPECT_TRUE(SingleInstance::AcceptableHandOverPath(make("a.hxqo")));
  EXPECT_TRUE(SingleInstance::AcceptableHandOverPath(make("b.HXQ")));
  EXPECT_FALSE(SingleInstance::AcceptableHandOverPath(make("c.txt")));
  EXPECT_FALSE(SingleInstance::AcceptableHandOverPath(dir.filePath("missing.hxqo")));
  QDir(dir.path()).mkdir("d.hxqo");
  EXPECT_FALSE(SingleInstance::AcceptableHandOverPath(dir.filePath("d.hxqo")));
  EXPECT_FALSE(SingleInstance::AcceptableHandOverPath(QString()));
}

}  // namespace
}  // namespace ks::shell
