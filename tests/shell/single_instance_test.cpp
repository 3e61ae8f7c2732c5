#include "app/shell/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

QString Probe() { return qEnvironmentVariable("INSTANCE_PROBE"); }

// The probe started as the user nobody (the tests run as root).
bool StartProbeAsNobody(QProcess& p, const QStringList& args) {
  p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", Probe()} + args);
  return p.waitForStarted(kEventWithinMs);
}

#define KS_SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "a peer of another user is started as root"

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
  ASSERT_TRUE(first.waitForReadyRead(kEventWithinMs));
  EXPECT_EQ(first.readLine().trimmed(), "primary");

  // A second start naming a missing file hands it over too: the first one
  // refuses it (the program says why), and the start ends 1.
  QProcess noFile;
  noFile.start(Probe(), {name, dir.path(), dir.filePath("missing.hxqo")});
  ASSERT_TRUE(noFile.waitForFinished(kEventWithinMs));
  EXPECT_EQ(noFile.exitCode(), 1);

  QProcess second;
  second.start(Probe(), {name, dir.path(), file});
  ASSERT_TRUE(second.waitForFinished(kEventWithinMs));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(first.waitForFinished(kEventWithinMs));
  QString out = QString::fromUtf8(first.readAll());
  EXPECT_TRUE(out.contains("raise"));
  EXPECT_TRUE(out.contains("file:" + dir.filePath("missing.hxqo"))) << out.toStdString();
  EXPECT_TRUE(out.contains("file:" + file)) << out.toStdString();
  EXPECT_EQ(out.count("file:"), 2);
}

// The lock and socket were keyed by user only, so a start on another display,
// or with none (offscreen, CI), handed its file to whatever instance ran and
// ended without doing its work. They are keyed by the display the start shows
// on; without one there is no key, and the start is an instance of its own.
TEST(SingleInstance, RegressionAStartOnAnotherDisplayHandedItsFileOver) {
  struct Case {
    const char *platform, *display, *wayland, *key;
  } cases[] = {
      {"xcb", ":0.0", "", "x-_0"},
      {"xcb", ":0", "wayland-0", "x-_0"},
      {"xcb", ":99", "", "x-_99"},
      {"xcb", "localhost:10.0", "", "x-localhost_10"},
      {"xcb", "host.example:1.2", "", "x-host.example_1"},
      {"xcb", "", "", ""},
      {"wayland", ":0", "wayland-1", "w-wayland-1"},
      {"wayland", "", "", "w-wayland-0"},
      {"wayland", "", "/run/user/1000/wayland-0", "w-_run_user_1000_wayland-0"},
      {"offscreen", ":0", "wayland-0", ""},
      {"minimal", ":0", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DisplayKey(c.platform, c.display, c.wayland).toStdString(), c.key)
        << c.platform << " " << c.display << " " << c.wayland;
  // Keys stay short enough for a socket path.
  const QString longKey = DisplayKey("wayland", "", QString(200, 'w'));
  EXPECT_LE(longKey.size(), 42);
  EXPECT_NE(longKey, DisplayKey("wayland", "", QString(199, 'w')));
}

// The lock is a file in the given folder; the channel is a socket in the
// abstract namespace named after the lock's path, so a second start on the
// same lock is not the primary and leaves no socket file anywhere, and another
// display (another lock) has its own.
TEST(SingleInstance, LockInItsFolderAndAChannelPerLock) {
  TestApp();
  QTemporaryDir dir;
  const QString name = QStringLiteral("KESTRUM-x-_7-%1").arg(QCoreApplication::applicationPid());
  SingleInstance first(name, dir.path());
  ASSERT_TRUE(first.TryBecomePrimary());
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(name + ".lock")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::System | QDir::Files), QStringList{name + ".lock"});
  SingleInstance second(name, dir.path());
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_EQ(second.socketName(), first.socketName());
  SingleInstance otherDisplay(QStringLiteral("KESTRUM-x-_8-%1").arg(QCoreApplication::applicationPid()), dir.path());
  EXPECT_TRUE(otherDisplay.TryBecomePrimary());
  EXPECT_NE(otherDisplay.socketName(), first.socketName());
  QTemporaryDir otherFolder;
  EXPECT_NE(SingleInstance(name, otherFolder.path()).socketName(), first.socketName());
}

// The channel is in the abstract namespace, which has no file mode: anyone
// may listen on its name. A start handed its file to a channel that another
// user had opened there once the peer's user was not checked. It hands nothing
// to such a peer and runs on its own.
TEST(SingleInstance, RegressionAStartHandedItsFileToAChannelAnotherUserHolds) {
  KS_SKIP_UNLESS_ROOT();
  TestApp();
  QTemporaryDir dir;
  const QString file = dir.filePath("own.hxqo");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  SingleInstance start(QStringLiteral("ks-test-%1").arg(QCoreApplication::applicationPid()), dir.path());

  QProcess planted;
  ASSERT_TRUE(StartProbeAsNobody(planted, {"--listen", start.socketName()}));
  ASSERT_TRUE(planted.waitForReadyRead(kEventWithinMs));
  ASSERT_EQ(planted.readLine().trimmed(), "listening");

  EXPECT_FALSE(start.HandOver(file, 1000));
  planted.waitForReadyRead(300);
  EXPECT_FALSE(planted.readAll().contains("got:")) << "the path reached another user";
  planted.kill();
  planted.waitForFinished(kEventWithinMs);
}

// The same the other way: an instance took the hand-over of a process of
// another user, which could make it open a file of its choosing.
TEST(SingleInstance, RegressionAnInstanceOpenedAFileAnotherUserHandedIt) {
  KS_SKIP_UNLESS_ROOT();
  TestApp();
  QTemporaryDir dir;
  const QString file = dir.filePath("chosen.hxqo");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  SingleInstance instance(QStringLiteral("ks-test-%1").arg(QCoreApplication::applicationPid()), dir.path());
  ASSERT_TRUE(instance.TryBecomePrimary());
  int raised = 0;
  QStringList handed;
  QObject::connect(&instance, &SingleInstance::RaiseRequested, [&] { ++raised; });
  QObject::connect(&instance, &SingleInstance::FileHandedOver, [&](const QString& p) { handed << p; });

  QProcess other;
  ASSERT_TRUE(StartProbeAsNobody(other, {"--send", instance.socketName(), file}));
  ASSERT_TRUE(WaitUntil([&] { return other.state() == QProcess::NotRunning; }));
  EXPECT_NE(other.exitCode(), 4) << "the probe found no channel";
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(handed.isEmpty()) << handed.join(' ').toStdString();
}

}  // namespace
}  // namespace ks::shell
