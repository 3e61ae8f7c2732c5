// Where a start finds its place: the instance of its display, a hand-over to
// the one that runs there, or an instance of its own.
#include "app/shell/start_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/model/work_folder.h"
#include "app/platform/settings_store.h"
#include "app/shell/command_line.h"
#include "app/shell/local_path.h"
#include "app/shell/settings_notice.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

// A display key no other test or program uses.
QString Display() { return QStringLiteral("x-_test%1").arg(QCoreApplication::applicationPid()); }

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath("run.hxqo");
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }
  // A start of the program on this test's display with this private folder.
  InstanceClaim Claim(const QStringList& args, const QString& privateFolder = QString()) {
    return ClaimInstance(Display(), args, privateFolder.isEmpty() ? folder() : privateFolder, 300);
  }
  // A later start while the instance of this process answers it: the start
  // waits for the instance's answer, so it runs on a thread of its own.
  InstanceClaim ClaimBeside(const QStringList& args, const QString& privateFolder = QString()) {
    InstanceClaim claim;
    std::atomic<bool> done{false};
    std::thread start([&] {
      claim = Claim(args, privateFolder);
      done = true;
    });
    WaitUntil([&] { return done.load(); }, 10000);
    start.join();
    return claim;
  }
  QString folder() const { return dir_.filePath("private"); }
  // Lets a primary take the hand-overs that reached it.
  static void Settle() {
    WaitUntil([] { return false; }, 300);
  }

  QTemporaryDir dir_;
  QString file_;
};

TEST_F(StartUp, TheFirstStartOnADisplayIsItsInstanceAndTheSecondHandsItsFileOver) {
  InstanceClaim first = Claim({"kestrum"});
  ASSERT_TRUE(first.instance);
  EXPECT_FALSE(first.handedOver);
  EXPECT_EQ(first.workFolderScope, Display().toStdString());
  QString received;
  QObject::connect(first.instance.get(), &SingleInstance::FileHandedOver, [&](const QString& p) { received += p; });

  InstanceClaim second = ClaimBeside({"kestrum", file_});
  EXPECT_TRUE(second.handedOver);
  EXPECT_FALSE(second.instance);
  Settle();
  EXPECT_EQ(received, file_);
}

TEST_F(StartUp, AStartWithoutADisplayRunsOnItsOwn) {
  InstanceClaim claim = ClaimInstance(QString(), {"kestrum", file_}, folder());
  EXPECT_FALSE(claim.handedOver);
  EXPECT_FALSE(claim.instance);
  EXPECT_EQ(claim.workFolderScope, ProcessWorkFolderScope());
}

// A batch run beside a running instance on the same display handed its file
// over, ended 0 and wrote no copy. A batch run never hands over, and its work
// folder is its own (the display's belongs to the running instance).
TEST_F(StartUp, RegressionABatchRunHandedItsFileToTheRunningInstance) {
  InstanceClaim gui = Claim({"kestrum"});
  ASSERT_TRUE(gui.instance);
  QString received;
  QObject::connect(gui.instance.get(), &SingleInstance::FileHandedOver, [&](const QString& p) { received += p; });

  InstanceClaim batch = ClaimBeside({"kestrum", file_, "-batch"});
  EXPECT_FALSE(batch.handedOver);
  EXPECT_FALSE(batch.instance);
  EXPECT_EQ(batch.workFolderScope, ProcessWorkFolderScope());
  Settle();
  EXPECT_TRUE(received.isEmpty());
}

// A runtime folder whose socket path passed 107 bytes left the first instance
// with its lock and no server: a second start handed its file to nobody and
// ended 0. The channel's name fits whatever the folders' lengths.
TEST_F(StartUp, RegressionAHandOverOnALongRuntimePathReachedNobody) {
  const QString longFolder = dir_.filePath(QString(60, 'r') + "/" + QString(60, 'u'));
  ASSERT_TRUE(QDir().mkpath(longFolder));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(longFolder));
  InstanceClaim first = Claim({"kestrum"}, longFolder);
  ASSERT_TRUE(first.instance);
  QString received;
  QObject::connect(first.instance.get(), &SingleInstance::FileHandedOver, [&](const QString& p) { received += p; });

  InstanceClaim second = ClaimBeside({"kestrum", file_}, longFolder);
  Settle();
  EXPECT_EQ(received, file_);
  EXPECT_TRUE(second.handedOver);
}

// An instance that holds the lock but does not answer (its channel could not
// be set up): the second start ended 0 without opening its file. It runs on
// its own instead, in a work folder of its own.
TEST_F(StartUp, RegressionAFailedHandOverEndedWithoutOpeningTheFile) {
  ASSERT_TRUE(QDir().mkpath(folder()));
  QLockFile silent(QDir(folder()).filePath("KESTRUM-" + Display() + ".lock"));
  ASSERT_TRUE(silent.tryLock(0));

  InstanceClaim second = Claim({"kestrum", file_});
  EXPECT_FALSE(second.handedOver);
  EXPECT_EQ(second.workFolderScope, ProcessWorkFolderScope());
}

// The lock lived in the runtime folder and the work folder under TMPDIR, so
// a start with XDG_RUNTIME_DIR and one without on the same display were both
// its instance, and the second emptied the first one's work folder. Both
// follow the private folder now.
TEST_F(StartUp, RegressionStartsWithAndWithoutARuntimeFolderSharedAWorkFolder) {
  const QString runtime = dir_.filePath("run");
  ASSERT_TRUE(QDir().mkpath(runtime));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  InstanceClaim withRuntime = Claim({"kestrum"});
  ASSERT_TRUE(withRuntime.instance);

  qunsetenv("XDG_RUNTIME_DIR");
  InstanceClaim without = ClaimBeside({"kestrum", file_});
  EXPECT_FALSE(without.instance && without.workFolderScope == withRuntime.workFolderScope)
      << "two instances of one display share the work folder " << without.workFolderScope;
}

// A private folder that another user made first (mode 0777), or a link to
// another user's folder in its place: the start said the folder was not its
// own, yet made its lock there and listened, and a second start handed its
// file to it. A start that cannot have its private folder never locks or
// listens there and hands nothing over.
TEST_F(StartUp, RegressionAStartLockedAndListenedInAPrivateFolderAnotherUserMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user is made as root";
  constexpr uid_t kNobody = 65534;
  const QString othersFolder = dir_.filePath("others");
  ASSERT_TRUE(QDir().mkpath(othersFolder));
  ASSERT_EQ(::chown(QFile::encodeName(othersFolder).constData(), kNobody, kNobody), 0);
  struct Case {
    const char* what;
    QString folder;
  } cases[] = {
      {"made by another user, open to all", dir_.filePath("planted")},
      {"a link to another user's folder", dir_.filePath("linked")},
  };
  ASSERT_TRUE(QDir().mkpath(cases[0].folder));
  ASSERT_EQ(::chown(QFile::encodeName(cases[0].folder).constData(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(cases[0].folder).constData(), 0777), 0);
  ASSERT_TRUE(QFile::link(othersFolder, cases[1].folder));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstanceClaim first = Claim({"kestrum"}, c.folder);
    EXPECT_FALSE(first.privateFolder);
    EXPECT_FALSE(first.instance);
    EXPECT_EQ(first.workFolderScope, ProcessWorkFolderScope());
    InstanceClaim second = Claim({"kestrum", file_}, c.folder);
    EXPECT_FALSE(second.handedOver);
    EXPECT_TRUE(
        QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        << "a lock in another user's folder";
  }
}

// A second start handed the running instance a name that is not UTF-8 as the
// UTF-8 of its replacement characters: the instance found no such file, and
// the second start ended 0 with nothing opened. The name's bytes reach the
// instance as they are, named absolutely or from the current folder, also
// beside another name that Qt reads alike.
TEST_F(StartUp, RegressionAHandedOverNameThatIsNotUtf8ReachedTheInstanceAsAnotherName) {
  const std::string folder = QFile::encodeName(dir_.path()).toStdString();
  for (const char* name : {"/caf\xe9.hxqo", "/caf\xe8.hxqo"}) std::ofstream(folder + name) << "x";
  InstanceClaim first = Claim({"kestrum"});
  ASSERT_TRUE(first.instance);
  std::vector<std::string> received;
  QObject::connect(first.instance.get(), &SingleInstance::FileHandedOver,
                   [&](const QString& p) { received.push_back(LocalPathBytes(p)); });
  char* before = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  const InstanceClaim absolute = ClaimBeside({"kestrum", PathFromBytes(folder + "/caf\xe9.hxqo")});
  const InstanceClaim relative = ClaimBeside({"kestrum", PathFromBytes("caf\xe8.hxqo")});
  ASSERT_EQ(::chdir(before), 0);
  std::free(before);
  EXPECT_TRUE(absolute.handedOver);
  EXPECT_TRUE(relative.handedOver);
  Settle();
  EXPECT_EQ(received, (std::vector<std::string>{folder + "/caf\xe9.hxqo", folder + "/caf\xe8.hxqo"}));
  for (const char* name : {"/caf\xe9.hxqo", "/caf\xe8.hxqo"}) std::remove((folder + name).c_str());
}

// Settings that could not be read whole were passed over in silence. The
// program says it once, whatever thread met it and however often the store
// meets it again, and a batch run leaves it to standard error.
TEST_F(StartUp, RegressionUnreadableSettingsWereNeverSaid) {
  RecordingSeam seam;
  const std::string file = settings::SettingsFilePath();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "on a display");
    seam.messages.clear();
    settings::ForgetProblem();
    std::ofstream(file) << "[Software\\Zelvo\\Kestrum Tavik]\nno setting\n";
    InstallSettingsProblemNotice(batch);
    std::thread worker([] { settings::KeyExists("Software\\Zelvo\\Kestrum Tavik"); });
    worker.join();
    settings::KeyExists("Software\\Zelvo\\Kestrum Tavik");
    Settle();
    if (batch) {
      EXPECT_TRUE(seam.messages.empty());
    } else {
      ASSERT_EQ(seam.messages.size(), 1u);
      settings::Problem problem;
      problem.path = file;
      problem.badLine = 2;
      EXPECT_EQ(seam.messages[0].text, SettingsProblemText(problem));
    }
    settings::SetProblemObserver(nullptr);
  }
  std::remove(file.c_str());
  settings::ForgetProblem();
}

// The command line as the conventions read it: "--" ends the options, so a
// file after it may begin with "-"; before it "-batch" is the batch run's
// wherever it stands, "-wifi" the WiFi card's as the first argument only, and
// any other argument beginning with "-" no option (said, nothing opened).
// "FILE -batch" stays the program's own form, "--" before FILE or not.
TEST(CommandLine, TheDoubleDashEndsTheOptions) {
  const struct {
    QStringList args;  // after the program's name
    const char* file;
    bool batch, wifi;
    QStringList unknown;
  } cases[] = {
      {{}, "", false, false, {}},
      {{"a.hxqo"}, "a.hxqo", false, false, {}},
      {{"a.hxqo", "-batch"}, "a.hxqo", true, false, {}},
      {{"-batch", "a.hxqo"}, "a.hxqo", true, false, {}},
      {{"-batch", "--", "-x.hxqo"}, "-x.hxqo", true, false, {}},
      {{"--", "-x.hxqo", "-batch"}, "-x.hxqo", true, false, {}},
      {{"--", "-x.hxqo"}, "-x.hxqo", false, false, {}},
      {{"--", "-batch"}, "-batch", false, false, {}},
      {{"--", "a.hxqo", "b.hxqo", "-batch"}, "a.hxqo", false, false, {}},
      {{"a.hxqo", "b.hxqo", "-batch"}, "a.hxqo", true, false, {}},
      {{"-x.hxqo", "-batch"}, "", true, false, {"-x.hxqo"}},
      {{"-x.hxqo"}, "", false, false, {"-x.hxqo"}},
      {{"-", "-batch"}, "-", true, false, {}},
      {{"-wifi"}, "", false, true, {}},
      {{"-wifi", "a.hxqo"}, "", false, true, {}},
      {{"a.hxqo", "-wifi"}, "a.hxqo", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine got = ReadCommandLine(QStringList{"kestrum"} + c.args);
    EXPECT_EQ(got.file, QString::fromUtf8(c.file));
    EXPECT_EQ(got.batch, c.batch);
    EXPECT_EQ(got.wifi, c.wifi);
    EXPECT_EQ(got.unknownOptions, c.unknown);
    EXPECT_EQ(IsBatchStart(QStringList{"kestrum"} + c.args), c.batch);
  }
  EXPECT_EQ(CommandLineProblems(ReadCommandLine({"kestrum", "-batch"})),
            "kestrum: -batch needs a file: kestrum FILE.hxqo -batch\n");
  EXPECT_EQ(CommandLineProblems(ReadCommandLine({"kestrum", "-batch", "--", "-x.hxqo"})), "");
}

// An export run: "--export FORMAT" and "--to FOLDER", or with "=", before
// "--" only; the value is the next argument whatever its first character.
// It is unattended as a batch run is (offscreen, an instance of its own).
TEST(CommandLine, ExportTakesItsFormatAndFolder) {
  const struct {
    QStringList args;  // after the program's name
    const char *file, *format, *folder;
    bool exporting;
    QStringList missing;
  } cases[] = {
      {{"a.hxqo", "--export", "text", "--to", "out"}, "a.hxqo", "text", "out", true, {}},
      {{"--to", "out", "--export", "events", "a.hxqo"}, "a.hxqo", "events", "out", true, {}},
      {{"a.hxqo", "--export=obrix", "--to=out dir"}, "a.hxqo", "obrix", "out dir", true, {}},
      {{"a.hxqo", "--export", "text", "--to", "-out"}, "a.hxqo", "text", "-out", true, {}},
      {{"a.hxqo", "--to", "out", "--export"}, "a.hxqo", "", "out", true, {"--export"}},
      {{"a.hxqo", "--export=", "--to", "out"}, "a.hxqo", "", "out", true, {"--export"}},
      {{"--", "--export", "text"}, "--export", "", "", false, {}},
      {{"a.hxqo", "-batch"}, "a.hxqo", "", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine got = ReadCommandLine(QStringList{"kestrum"} + c.args);
    EXPECT_EQ(got.file, QString::fromUtf8(c.file));
    EXPECT_EQ(got.exportFormat, QString::fromUtf8(c.format));
    EXPECT_EQ(got.exportFolder, QString::fromUtf8(c.folder));
    EXPECT_EQ(got.exporting, c.exporting);
    EXPECT_EQ(got.missingValues, c.missing);
    EXPECT_TRUE(got.unknownOptions.isEmpty());
    EXPECT_EQ(IsBatchStart(QStringList{"kestrum"} + c.args), c.exporting || got.batch);
  }
}

}  // namespace
}  // namespace ks::shell
