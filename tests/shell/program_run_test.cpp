// The real program in processes of its own, offscreen: batch runs that must
// end by themselves, a batch run beside a running instance, the orderly end on
// SIGTERM, and the numbers it shows under the user's locale.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>

#include "app/model/texts/translated_text_table.h"
#include "tests/file/hxqo_builder.h"
#include "tests/shell/qt_app.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace ks::shell {
namespace {

// Only against a run that would never end: a hang is the fault these catch.
constexpr int kEndsWithinMs = 120000;

QString Program() { return qEnvironmentVariable("KESTRUM_PROGRAM"); }
QString Demo() { return qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo"; }

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFileInfo::exists(Program())) << Program().toStdString();
    ASSERT_TRUE(QFileInfo::exists(Demo()));
    QDir(dir_.path()).mkpath("run");
    ::chmod(QFile::encodeName(dir_.filePath("run")).constData(), 0700);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("TMPDIR", dir_.path());
    env_.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env_.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
    env_.insert("KESTRUM_NO_SPLASH", "1");
  }
  void Start(QProcess& p, const QStringList& args) {
    p.setProcessEnvironment(env_);
    p.start(Program(), args);
    ASSERT_TRUE(p.waitForStarted());
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // The program installed under prefix as PREFIX/lib/kestrum/kestrum (a copy,
  // beside links to everything else the build put beside it), with the
  // system's disk configuration PREFIX/etc/kestrum/config.stxxl holding
  // config: the program's path.
  QString InstalledProgram(const QString& prefix, const QByteArray& config) {
    const QString program = prefix + "/lib/kestrum";
    QDir(prefix).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(program));
    EXPECT_TRUE(QDir().mkpath(prefix + "/etc/kestrum"));
    const QFileInfo built(Program());
    for (const QFileInfo& e : QDir(built.absolutePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      if (e.fileName() == built.fileName())
        EXPECT_TRUE(QFile::copy(e.absoluteFilePath(), program + "/" + e.fileName()));
      else if (e.fileName() != "config.stxxl")
        EXPECT_TRUE(QFile::link(e.absoluteFilePath(), program + "/" + e.fileName()));
    }
    QFile f(prefix + "/etc/kestrum/config.stxxl");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(config);
    return program + "/" + built.fileName();
  }
  void StartProgram(QProcess& p, const QString& program, const QStringList& args) {
    p.setProcessEnvironment(env_);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted());
  }
  // The steps the probe plugin (tests/shell/text_probe) does in the program,
  // and the file it notes to.
  void Probe(const QString& steps, const QString& notes) {
    env_.insert("QT_PLUGIN_PATH", qEnvironmentVariable("KESTRUM_PROBE_PLUGINS"));
    env_.insert("QT_QPA_GENERIC_PLUGINS", "kestrumtextprobe");
    env_.insert("KESTRUM_PROBE_STEPS", steps);
    env_.insert("KESTRUM_PROBE_OUT", notes);
  }
  // Waits for the run to end; a run that does not end is killed.
  static bool Ends(QProcess& run, int withinMs) {
    if (run.waitForFinished(withinMs)) return true;
    run.kill();
    run.waitForFinished();
    return false;
  }
  static QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // The work folders of this test's runs that are still there.
  QStringList WorkFoldersLeft() const {
    return QDir(dir_.filePath(QStringLiteral("Zelvo-%1").arg(::geteuid()))).entryList({"KestrumDB*"}, QDir::Dirs);
  }
  QString Settings() const {
    QFile f(dir_.filePath("config/Zelvo/Kestrum.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QTemporaryDir dir_;
  QProcessEnvironment env_;
};

// A batch run waited for a modal answer (a file of the other family, a file
// with the older extension) and a FIFO blocked the open for ever; an empty
// file was refused without the read error. A batch run never waits: it
// leaves the file as it is, says why on stderr and ends non-zero.
TEST_F(ProgramRun, RegressionABatchRunWaitedForAnAnswerOrAFifo) {
  kstest::ConfigText classicText;
  classicText.tipo = '1';
  classicText.tags = kstest::StandardTags(15);
  const kstest::Bytes classic = kstest::FileHead("5.4", classicText, {}, true);
  {
    QFile f(Path("classic.hxqo"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(classic.d.data()), static_cast<qint64>(classic.d.size()));
  }
  ASSERT_TRUE(QFile::copy(Demo(), Path("older.hxq")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.hxqo")).constData(), 0600), 0);
  {
    QFile f(Path("empty.hxqo"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.hxqo"));

  struct Case {
    const char* file;
    const char* stdoutLine;  // a line the run writes
    std::string stderrText;  // the reason
    const char* copy;        // the copy a run that opened the file saves
  } cases[] = {
      {"classic.hxqo", "Failed!! : Opening file", texts::Tx(texts::Label::FileBelongsToClassic), nullptr},
      {"older.hxq", "Sucess!! : Opening file", texts::Tx(texts::Label::ChangeFileExtension), "older_test.hxqo"},
      {"fifo.hxqo", "Failed!! : Opening file", texts::Tx(texts::Label::CadenaCantReadFile), nullptr},
      {"empty.hxqo", "Failed!! : Opening file", texts::Tx(texts::Label::CadenaCantReadFile), nullptr},
      {"folder.hxqo", "Failed!! : Opening file", texts::Tx(texts::Label::CadenaCantReadFile), nullptr},
  };
  // The reasons are compared in English, the language of this process's text
  // table; under a German locale the program would write them in German.
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QProcess run;
    Start(run, {Path(c.file), "-batch"});
    const bool ended = run.waitForFinished(kEndsWithinMs);
    if (!ended) {
      run.kill();
      run.waitForFinished();
    }
    ASSERT_TRUE(ended);
    const std::string out = run.readAllStandardOutput().toStdString();
    const std::string err = run.readAllStandardError().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(run.exitCode(), 0);
    EXPECT_NE(out.find(c.stdoutLine), std::string::npos) << out;
    EXPECT_NE(err.find(c.stderrText), std::string::npos) << err;
    EXPECT_EQ(QFileInfo::exists(Path(c.copy ? c.copy : "-")), c.copy != nullptr);
  }
  // The older file is left as it is: no rename.
  EXPECT_TRUE(QFileInfo::exists(Path("older.hxq")));
  EXPECT_FALSE(QFileInfo::exists(Path("older.hxqo")));
}

// Without a display (offscreen) a start handed its file to the instance that
// ran and ended 0 without doing its work; and that instance, ended by SIGTERM,
// never stored its colours, so the next start drew the traces in black.
TEST_F(ProgramRun, RegressionAStartWithoutADisplayHandedOverAndSigtermLostTheColours) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("shown.hxqo")));
  ASSERT_TRUE(QFile::copy(Demo(), Path("batch.hxqo")));
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    QProcess gui;
    Start(gui, {Path("shown.hxqo")});
    // The main window makes its work folder once the signal handlers are in
    // place (a signal during the rest of the set-up ends the start in order).
    const QString workFolder =
        dir_.filePath(QStringLiteral("Zelvo-%1/KestrumDB-p%2").arg(::geteuid()).arg(gui.processId()));
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(workFolder).isDir(); }, kEndsWithinMs)) << workFolder.toStdString();

    if (start == 0) {
      QProcess batch;
      Start(batch, {Path("batch.hxqo"), "-batch"});
      ASSERT_TRUE(batch.waitForFinished(kEndsWithinMs));
      const QString out = QString::fromLocal8Bit(batch.readAllStandardOutput());
      EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
      EXPECT_TRUE(out.contains("Sucess!! : Saving file '" + Path("batch.hxqo") + "' passed!")) << out.toStdString();
      EXPECT_TRUE(QFileInfo::exists(Path("batch_test.hxqo")));
    }

    ::kill(static_cast<pid_t>(gui.processId()), SIGTERM);
    ASSERT_TRUE(gui.waitForFinished(kEndsWithinMs));
    EXPECT_EQ(gui.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gui.exitCode(), 0);
    const QString stored = Settings();
    // The voltage and current colours: Max red, Avg black, Min green.
    EXPECT_TRUE(stored.contains("\"ColorVoltage0\"=dword:000000ff")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("\"ColorCurrent2\"=dword:00008000")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("\"ColorRMSEvent0\"=dword:000000ff")) << stored.toStdString();
  }
  // No work folder of a display-less run is left behind.
  const QStringList left =
      QDir(dir_.filePath(QStringLiteral("Zelvo-%1").arg(::geteuid()))).entryList({"KestrumDB*"}, QDir::Dirs);
  EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// The program installs the user's locale for every number it shows, at its
// start: the Summary of the demonstration measurement, read from the running
// program by a plugin of the tests (tests/shell/text_probe), writes the
// tariff's rate and the first record's date as the user's locale does. Under
// the C locale with LANGUAGE set, Qt names the locale after LANGUAGE but gives
// the C formats: the Summary wrote "1 03 2026 00:10:00" there, a date in no
// one's form, where the neutral one is "01/03/2026".
TEST_F(ProgramRun, TheSummaryShowsNumbersAsTheUsersLocaleWritesThem) {
  struct Case {
    const char* locale;
    const char* language;   // LANGUAGE, or none
    const char* rate;       // the first tariff's rate
    const char* firstTime;  // the time of the first record
  } cases[] = {
      {"de_DE.UTF-8", nullptr, "0,0000 EUR", "01.03.26 00:10:00 "},
      {"C.UTF-8", nullptr, "0.0000 EUR", "01/03/2026 00:10:00 "},
      {"C.UTF-8", "de", "0.0000 EUR", "01/03/2026 00:10:00 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " LANGUAGE=" + (c.language ? c.language : "(none)"));
    const QString shown = Path(QStringLiteral("shown-%1-%2.txt").arg(c.locale, c.language ? c.language : ""));
    env_.insert("LANG", c.locale);
    env_.insert("LC_ALL", c.locale);
    if (c.language)
      env_.insert("LANGUAGE", c.language);
    else
      env_.remove("LANGUAGE");
    env_.insert("QT_PLUGIN_PATH", qEnvironmentVariable("KESTRUM_PROBE_PLUGINS"));
    env_.insert("QT_QPA_GENERIC_PLUGINS", "kestrumtextprobe");
    env_.insert("KESTRUM_PROBE_GRIDS", "RejillaMeasSummary,RejillaTarif");
    env_.insert("KESTRUM_PROBE_OUT", shown);
    QProcess run;
    Start(run, {Demo()});
    const bool ended = run.waitForFinished(kEndsWithinMs);
    if (!ended) {
      run.kill();
      run.waitForFinished();
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QFile f(shown);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the probe read nothing";
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("RejillaTarif 2 1 %1").arg(c.rate))) << lines.join('\n').toStdString();
    // The milliseconds after it are a translated text.
    const QString first = QStringLiteral("RejillaMeasSummary 2 1 %1").arg(c.firstTime);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(first); }))
        << lines.join('\n').toStdString();
  }
}

// A batch run with no display (cron, ssh) aborted in Qt's start ("could not
// connect to display"), and so did one whose DISPLAY names a display that is
// not there; a run that ended left an empty Zelvo-<uid> folder in TMPDIR (and,
// without XDG_RUNTIME_DIR, Qt's runtime-<user>). A batch run needs no display
// and leaves nothing behind but its copy.
TEST_F(ProgramRun, RegressionABatchRunWithoutADisplayAbortedAndLeftAnEmptyFolder) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("night.hxqo")));
  struct Case {
    const char* name;
    const char* display;  // nullptr: unset
    bool runtimeFolder;
  } cases[] = {{"no display, no runtime folder", nullptr, false}, {"a display that is not there", ":97531", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(Path("night_test.hxqo"));
    env_.remove("QT_QPA_PLATFORM");
    env_.remove("WAYLAND_DISPLAY");
    if (c.display)
      env_.insert("DISPLAY", c.display);
    else
      env_.remove("DISPLAY");
    if (c.runtimeFolder)
      env_.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
    else
      env_.remove("XDG_RUNTIME_DIR");
    QProcess run;
    Start(run, {Path("night.hxqo"), "-batch"});
    ASSERT_TRUE(run.waitForFinished(kEndsWithinMs));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardOutput()).contains("Sucess!! : Saving file"));
    EXPECT_TRUE(QFileInfo::exists(Path("night_test.hxqo")));
    EXPECT_FALSE(err.contains("propagateSizeHints")) << err.toStdString();
    EXPECT_FALSE(err.contains("XDG_RUNTIME_DIR")) << err.toStdString();
    const QStringList left = QDir(dir_.path()).entryList({"Zelvo-*", "runtime-*"}, QDir::AllEntries);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
  }
}

// A batch run whose TMPDIR names no folder showed "Can not create TEMP
// folder." in a message box, which nobody closes offscreen, and then the view
// that could not get its database threw past the open into the event loop:
// the run never ended. It writes the message on standard error, the open
// fails with its line and the run ends non-zero.
TEST_F(ProgramRun, RegressionABatchRunWithAMissingTmpdirNeverEnded) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("night.hxqo")));
  env_.insert("TMPDIR", Path("missing"));
  // The message is compared in English; under a German locale it is German.
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  QProcess run;
  Start(run, {Path("night.hxqo"), "-batch"});
  const bool ended = run.waitForFinished(kEndsWithinMs);
  if (!ended) {
    run.kill();
    run.waitForFinished();
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(run.exitCode(), 0);
  EXPECT_TRUE(run.readAllStandardOutput().contains("Failed!! : Opening file"));
  EXPECT_TRUE(run.readAllStandardError().contains("Can not create TEMP folder."));
  EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

// The milliseconds of the monotonic clock on the note line of the probe that
// starts with `text` ("text <since start> <monotonic>"); -1 without one.
long long NotedMonotonicMs(const QString& notes, const QString& text) {
  for (const QString& line : notes.split('\n')) {
    const QStringList fields = line.split(' ');
    if (fields.size() == 3 && fields[0] == text) return fields[2].toLongLong();
  }
  return -1;
}

// Whether the simulator's log (tools/simulator, --log) has the command
// `command` under way at `atMs`: come before that moment, and answered only
// after it or not at all.
bool CommandUnderWay(const QString& log, const QString& command, long long atMs) {
  long long begun = -1;
  for (const QString& line : log.split('\n')) {
    const int first = line.indexOf(' '), second = line.indexOf(' ', first + 1);
    if (first < 0 || second < 0) continue;
    const long long ms = line.left(first).toLongLong();
    const QString what = line.mid(first + 1, second - first - 1);
    const QString cmd = line.mid(second + 1).section(' ', 0, 0);
    if (cmd != command) continue;
    if (what == QLatin1String("begun") && ms <= atMs) begun = ms;
    if (what == QLatin1String("answered") && begun >= 0 && ms <= atMs) begun = -1;
  }
  return begun >= 0;
}

// The real program ended by SIGTERM (a log-out, a shutdown) while each of its
// instrument calls runs on its worker: the simulator on a pseudo-terminal,
// paced at the line's rate, holds the call with a late answer, and the probe
// plugin downloads as a user does and sends the signal during the call. The
// close unloaded the instrument library under the running call, which crashed
// the program (SIGSEGV, exit 139). Each run ends in order: 0, no work folder
// left, the call returned after the close's cancel (the library was unloaded,
// not left behind with a call in it). And each case is one only when the call
// did run at the signal: the simulator's log has its late command under way
// then (a run that had finished the call, or not yet begun it, ended 0 also
// with the close's wait for the call taken out).
TEST_F(ProgramRun, RegressionEndingTheProgramDuringAnInstrumentCallCrashedIt) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  const QString download = "edit:ComPortSelector=PTY|click:BotonDownload|";
  const QString remote = "edit:ComPortSelector=PTY|click:FileTavikRemoteControl|";
  // The probe waits for the English texts of the steps, whatever the locale.
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  struct Case {
    const char* call;
    const char* late;  // the command the simulator answers late, under way at the signal
    QString steps;     // up to the call
    const char* rate;  // the instrument's line rate
  } cases[] = {
      // The scan's first rate is the instrument's: its identification comes late.
      {"scan", "ID", download + "wait:Looking for the instrument", "460800"},
      {"Connect", "QR", download + "wait:Connecting to the instrument", "115200"},
      {"store list", "GS", download + "wait:Reading the store lists", "115200"},
      {"device information", "QQ", download + "wait:Querying Measurement Overview", "115200"},
      // The tab bar is enabled again once the store's overview has been read.
      {"screen", "QP", download + "tab:Pestanyas=1|check:CheckListPantallas=0|wait:Downloading screens", "115200"},
      {"remote-control refresh", "QP", remote + "wait:Update screen", "115200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const QString log = Path(QStringLiteral("simulator-%1.log").arg(c.call));
    const std::vector<std::string> args = {"--store",         card,     "--pace",
                                           "--rate",          c.rate,   "--log",
                                           log.toStdString(), "--slow", std::string(c.late) + ":6000"};
    tavikSim::SimProcess sim;
    const QString device = QString::fromStdString(sim.Start(args));
    const QString notes = Path(QStringLiteral("notes-%1.txt").arg(c.call));
    // The signal comes while the simulator holds the late command: its log
    // ends with the command begun.
    const QString steps = c.steps + "|last:" + log + "=begun " + c.late + "|note:signal|signal:TERM";
    Probe(QString(steps).replace("PTY", device), notes);
    QProcess run;
    Start(run, {});
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    const long long signalMs = NotedMonotonicMs(Read(notes), QStringLiteral("signal"));
    EXPECT_GE(signalMs, 0) << "the call was not reached: " << Read(notes).toStdString();
    EXPECT_TRUE(CommandUnderWay(Read(log), QString::fromLatin1(c.late), signalMs))
        << "no " << c.late << " under way at the signal (" << signalMs << " ms):\n"
        << Read(log).toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("still running"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("did not return after its cancel"))) << err.toStdString();
    EXPECT_TRUE(WorkFoldersLeft().isEmpty()) << WorkFoldersLeft().join(", ").toStdString();
  }
}

// File > Exit (Ctrl+Q is its shortcut) and the main window's close box ended
// the program without the question that closing the view asks ("Save changes
// to ...?"): a client typed into the Summary, or a download not saved yet, was
// gone. The end asks every view with unsaved changes; Cancel keeps the program
// with its work folder, No ends it without saving. A signal (log-out,
// shutdown) leaves nobody to answer: it ends without asking.
TEST_F(ProgramRun, RegressionExitEndedTheProgramWithoutAskingAboutUnsavedChanges) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  const QString typed = "filled:RejillaMeasSummary|edit:EditClient=Someone Else|";
  // The dialog's Download button is enabled once the store's overview has
  // been read: the click waits for that. (Its status "Querying Measurement
  // Overview" passes in a few milliseconds on the simulator's line, between
  // two looks of the probe: a wait for it waited for ever.) The notes show
  // every status the dialog went through.
  const QString downloaded =
      "watch:TDescargaVessor/StatusBar|edit:ComPortSelector=PTY|click:BotonDownload|note:dialog opens|"
      "click:TDescargaVessor/BotonDownload|note:download starts|filled:RejillaMeasSummary|note:downloaded|";
  const QString asked = "wait:Save changes to|note:asked|";
  // Cancel, a while with the program still there, then a signal.
  const QString stays = "key:Escape|sleep:500|note:stayed|sleep:1500|signal:TERM";
  struct Case {
    const char* name;
    QString steps;
    bool asks;
    bool stays;  // after Cancel, for the test to look at
    bool download;
  } cases[] = {
      {"File > Exit, Cancel", typed + "click:FileExit|" + asked + stays, true, true, false},
      {"the close box, Cancel", typed + "close:VP|" + asked + stays, true, true, false},
      {"the close box, No", typed + "close:VP|" + asked + "key:N", true, false, false},
      {"a signal", typed + "note:signal|signal:TERM", false, false, false},
      {"a signal over the question", typed + "click:FileExit|" + asked + "signal:TERM", true, false, false},
      {"a download, File > Exit, Cancel", downloaded + "click:FileExit|" + asked + stays, true, true, true},
  };
  QFile demo(Demo());
  ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
  const QByteArray original = demo.readAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path("measurement.hxqo");
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(Demo(), file));
    tavikSim::SimProcess sim;
    QString steps = c.steps;
    // The overview's answer comes late, so its text stays up for the probe
    // to see (the simulator answers within a tick of the probe otherwise).
    if (c.download) steps.replace("PTY", QString::fromStdString(sim.Start({"--store", card, "--slow", "QQ:1500"})));
    const QString notes = Path(QStringLiteral("notes-exit-%1.txt").arg(&c - cases));
    Probe(steps, notes);
    QProcess run;
    Start(run, c.download ? QStringList{} : QStringList{file});
    if (c.stays) {
      ASSERT_TRUE(
          WaitUntil([&] { return Read(notes).contains("stayed") || run.state() != QProcess::Running; }, kEndsWithinMs))
          << "the probe's notes: " << Read(notes).toStdString()
          << "\nstandard error: " << QString::fromLocal8Bit(run.readAllStandardError()).toStdString();
      EXPECT_EQ(run.state(), QProcess::Running) << "Cancel did not keep the program: " << Read(notes).toStdString();
      EXPECT_EQ(WorkFoldersLeft().size(), 1) << "the work folder went with a Cancel";
    }
    ASSERT_TRUE(run.state() == QProcess::NotRunning || Ends(run, kEndsWithinMs)) << Read(notes).toStdString();
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(Read(notes).contains("asked"), c.asks) << Read(notes).toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == original) << "the file was written";
    EXPECT_TRUE(WorkFoldersLeft().isEmpty()) << WorkFoldersLeft().join(", ").toStdString();
  }
}

// A device path typed into the port box that names nothing (an adapter not
// plugged in, /dev/ttyUSB7 of a cable that is not there) was called "not a
// serial device": the port box's own check ran before the instrument
// library, whose message asks for the cable. A missing device gets the
// cable's message; a file that is there and no device keeps the port box's.
// In English and German, as the first message the user reads.
TEST_F(ProgramRun, RegressionAMissingDevicePathWasCalledNotASerialDevice) {
  const QString missing = Path("dev/ttyUSB7"), file = Path("not-a-device");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* language;
    QString typed, message;
  } cases[] = {
      {"en", missing, "There is no serial port " + missing + ". Is the instrument's cable plugged in?"},
      {"de", missing,
       "Es gibt keine serielle Schnittstelle " + missing + ". Ist das Kabel des Messgeräts eingesteckt?"},
      {"en", file, file + " is not a serial device."},
      {"de", file, file + " ist keine serielle Schnittstelle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.typed.toStdString());
    env_.insert("KESTRUM_TAVIK_LANG", c.language);
    const QString notes = Path(QStringLiteral("notes-port-%1.txt").arg(&c - cases));
    Probe("messages|edit:ComPortSelector=" + c.typed + "|click:BotonDownload", notes);
    QProcess run;
    Start(run, {});
    const bool told =
        WaitUntil([&] { return Read(notes).contains("message ") || run.state() != QProcess::Running; }, kEndsWithinMs);
    run.terminate();  // SIGTERM: the program ends in order, its message with it
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    ASSERT_TRUE(told) << "no message: " << Read(notes).toStdString();
    const QString first = Read(notes).section('\n', 0, 0);
    EXPECT_EQ(first.section(": ", 1).toStdString(), c.message.toStdString());
  }
}

// A line that went silent in the middle of a download (the instrument
// stalled) kept its last "about 2 min 28 s left" in the status bar beside
// "waiting for the instrument", standing still for the two minutes before the
// download failed. Silent, the status bar says how long nothing has come,
// counting up, and no time left. The probe watches the status bar of the
// real program downloading from the simulator, paced at the line's rate,
// until the line has been silent for 8 s.
TEST_F(ProgramRun, RegressionASilentLineKeptItsTimeLeftBesideWaitingForTheInstrument) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  tavikSim::SimProcess sim;
  // Past the store lists and the last store's overview, inside its power wave.
  const QString device = QString::fromStdString(sim.Start({"--store", card, "--pace", "--stall-after", "80000"}));
  const QString notes = Path("notes-silent.txt");
  Probe("messages|edit:ComPortSelector=" + device +
            "|click:BotonDownload|wait:Querying Measurement Overview|click:TDescargaVessor/BotonDownload|"
            "note:download|watch:StatusBar",
        notes);
  QProcess run;
  Start(run, {});
  const QRegularExpression silent(QStringLiteral(" - no answer from the instrument for (\\d+) s$"));
  // The seconds of silence each line of the status bar says, from the download on.
  const auto said = [&] {
    std::vector<int> seconds;
    const QString all = Read(notes);
    for (const QString& line : all.mid(std::max<qsizetype>(0, all.indexOf("download "))).split('\n'))
      if (const auto m = silent.match(line); line.contains(" StatusBar: ") && m.hasMatch())
        seconds.push_back(m.captured(1).toInt());
    return seconds;
  };
  const bool waited = WaitUntil(
      [&] { return (!said().empty() && said().back() >= 8) || run.state() != QProcess::Running; }, kEndsWithinMs);
  run.terminate();
  ASSERT_TRUE(Ends(run, kEndsWithinMs));
  ASSERT_TRUE(waited) << Read(notes).toStdString();
  const QString all = Read(notes);
  EXPECT_FALSE(all.contains("message ")) << all.toStdString();
  const std::vector<int> seconds = said();
  ASSERT_FALSE(seconds.empty()) << all.toStdString();
  EXPECT_GE(seconds.front(), 4);
  EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end())) << all.toStdString();
  // No line of the status bar from the silence on gives a time left.
  const QString fromSilence = all.mid(all.indexOf(" - no answer from the instrument"));
  for (const QString& line : fromSilence.split('\n'))
    EXPECT_FALSE(line.contains(QLatin1String(" left")) || line.contains("waiting for the instrument"))
        << line.toStdString();
  EXPECT_FALSE(all.contains("waiting for the instrument")) << all.toStdString();
}

// A screen looked at on the download dialog's Screens tab was asked of the
// instrument again by the download of the checked screens (screen 1 twice in
// the simulator's log, the bar going back): Download previewed the selected
// line once more before it fetched every checked one. A line selected, Check
// all, Download: each screen is asked once, and the view shows both.
TEST_F(ProgramRun, RegressionAScreenSelectedOnTheScreensTabWasAskedTwice) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  const QString log = Path("simulator-screens.log");
  tavikSim::SimProcess sim;
  const QString device = QString::fromStdString(sim.Start({"--store", card, "--pace", "--log", log.toStdString()}));
  const QString notes = Path("notes-screens.txt");
  Probe("messages|edit:ComPortSelector=" + device +
            "|click:BotonDownload|wait:Querying Measurement Overview|tab:Pestanyas=1|row:CheckListPantallas=0|"
            "note:selected|click:CheckAll|click:TDescargaVessor/DownloadScreen|wait:Screen No.|note:shown",
        notes);
  QProcess run;
  Start(run, {});
  const bool shown =
      WaitUntil([&] { return Read(notes).contains("shown ") || run.state() != QProcess::Running; }, kEndsWithinMs);
  run.terminate();
  ASSERT_TRUE(Ends(run, kEndsWithinMs));
  ASSERT_TRUE(shown) << Read(notes).toStdString();
  EXPECT_FALSE(Read(notes).contains("message ")) << Read(notes).toStdString();
  // Each screen's "QP" as it came, in order.
  QStringList asked;
  for (const QString& line : Read(log).split('\n'))
    if (line.contains(QLatin1String(" begun QP "))) asked << line.section(QLatin1String(" begun "), 1);
  EXPECT_EQ(asked.join(", ").toStdString(), "QP 1, QP 2");
}

// A TMPDIR named through a symbolic link, or written with "//", "/./" or
// "/../", made every open fail with "Disked based database has problem with
// create new instance, check available memory!", and a window stayed empty:
// the database looked for its disk file among the files the process holds
// open by the path as built from TMPDIR, and the kernel names them by the
// path resolved. Each opens and saves in a batch run, and shows its Summary
// in a window.
TEST_F(ProgramRun, RegressionATmpdirThroughALinkOrWithDotsMadeEveryOpenFail) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("real/sub"));
  ASSERT_TRUE(QFile::link(Path("real"), Path("link")));
  ASSERT_TRUE(QFile::copy(Demo(), Path("night.hxqo")));
  struct Case {
    const char* name;
    QString tmpdir;
  } cases[] = {
      {"a link", Path("link")},
      {"//", dir_.path() + "//real"},
      {"/./", dir_.path() + "/./real"},
      {"/../", Path("real/sub/..")},
      {"a link and /../", Path("link/sub/../")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(Path("night_test.hxqo"));
    env_.insert("TMPDIR", c.tmpdir);
    QProcess run;
    Start(run, {Path("night.hxqo"), "-batch"});
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(run.readAllStandardOutput()).contains("Sucess!! : Saving file"));
    EXPECT_TRUE(QFileInfo::exists(Path("night_test.hxqo")));
  }
  // The window of a start through the link shows the measurement.
  env_.insert("TMPDIR", Path("link"));
  env_.insert("QT_PLUGIN_PATH", qEnvironmentVariable("KESTRUM_PROBE_PLUGINS"));
  env_.insert("QT_QPA_GENERIC_PLUGINS", "kestrumtextprobe");
  env_.insert("KESTRUM_PROBE_GRIDS", "RejillaMeasSummary");
  env_.insert("KESTRUM_PROBE_OUT", Path("shown.txt"));
  QProcess run;
  Start(run, {Path("night.hxqo")});
  ASSERT_TRUE(Ends(run, kEndsWithinMs));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  EXPECT_TRUE(Read(Path("shown.txt")).contains("RejillaMeasSummary")) << "the view stayed empty";
}

// A disk configuration (/etc/kestrum/config.stxxl of an installed program)
// that named a disk in a missing folder, a folder, a line of 100,000
// characters, an unknown access method or an impossible size made a batch
// open say "Disked based database has problem with create new instance,
// check available memory!", in English under German, and a window show
// nothing at all: no box, an empty main window. A good line with a CRLF end
// failed the same way. The message lookup read only the file beside the
// program. Each names the file and the line and says what is wrong, in the
// user's language, on standard error and in the window's box.
TEST_F(ProgramRun, RegressionADiskThatCouldNotBeMadeWasBlamedOnTheMemory) {
  const QString file = Path("week.hxqo");
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo", file));
  const QString prefix = Path("installed");
  const QString config = prefix + "/etc/kestrum/config.stxxl";
  const QString disks = Path("disks");
  ASSERT_TRUE(QDir().mkpath(disks));
  const QByteArray longLine = "disk=/var/tmp/" + QByteArray(100000, 'x') + ",0,syscall\n";
  struct Case {
    const char* name;
    const char* language;
    QByteArray config;
    QString said;  // empty: the open passes
  } cases[] = {
      {"a missing folder", "en", "disk=" + QFile::encodeName(disks) + "/missing/k-###.tmp,0,syscall unlink\n",
       QStringLiteral("The record database can not use line 1 of %1: the folder %2/missing does not exist.")
           .arg(config, disks)},
      {"a missing folder, in German", "de",
       "disk=" + QFile::encodeName(disks) + "/missing/k-###.tmp,0,syscall unlink\n",
       QStringLiteral("Die Datensatzdatenbank kann Zeile 1 von %1 nicht verwenden: Den Ordner %2/missing gibt es "
                      "nicht.")
           .arg(config, disks)},
      {"a folder", "en", "disk=" + QFile::encodeName(disks) + ",0,syscall\n",
       QStringLiteral("The record database can not use line 1 of %1: %2 is a folder, not a disk file.")
           .arg(config, disks)},
      {"a line of 100,000 characters", "en", longLine,
       QStringLiteral("The record database can not use line 1 of %1: its path is 100009 bytes long, longer than a "
                      "path may be.")
           .arg(config)},
      {"an unknown access method", "en", "# the big disk\ndisk=" + QFile::encodeName(disks) + "/k-###.tmp,0,stdio\n",
       QStringLiteral("The record database can not use line 2 of %1: \"stdio\" is no access method of the record "
                      "database: syscall, mmap or linuxaio.")
           .arg(config)},
      {"an impossible size", "en", "disk=" + QFile::encodeName(disks) + "/k-###.tmp,12Q,syscall\n",
       QStringLiteral("The record database can not use line 1 of %1: \"12Q\" is no size: a number with a unit, such "
                      "as 500MiB or 20GB, or 0 for a file that grows as needed.")
           .arg(config)},
      {"a good line with a CRLF end", "en", "disk=" + QFile::encodeName(disks) + "/k-###.tmp,0,syscall unlink\r\n",
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.insert("KESTRUM_TAVIK_LANG", c.language);
    const QString program = InstalledProgram(prefix, c.config);
    QFile::remove(Path("week_test.hxqo"));
    QProcess run;
    StartProgram(run, program, {file, "-batch"});
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), c.said.isEmpty() ? 0 : 1) << err.toStdString();
    if (c.said.isEmpty()) {
      EXPECT_TRUE(QFileInfo::exists(Path("week_test.hxqo"))) << err.toStdString();
      EXPECT_EQ(err.toStdString(), "");
    } else {
      EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
      EXPECT_FALSE(err.contains("memory")) << err.toStdString();
    }
    EXPECT_TRUE(QDir(disks).isEmpty());
  }
  // In a window: a box that says so, in English and German.
  for (const Case* c : {&cases[0], &cases[1]}) {
    SCOPED_TRACE(c->name);
    env_.insert("KESTRUM_TAVIK_LANG", c->language);
    const QString program = InstalledProgram(prefix, c->config);
    const QString notes = Path(QStringLiteral("notes-disk-%1.txt").arg(c->language));
    Probe("messages|sleep:4000|note:looked|signal:TERM", notes);
    QProcess run;
    StartProgram(run, program, {file});
    ASSERT_TRUE(Ends(run, kEndsWithinMs)) << Read(notes).toStdString();
    const QString seen = Read(notes);
    QStringList boxes;
    for (const QString& line : seen.split('\n'))
      if (line.startsWith(QLatin1String("message "))) boxes << line.section(QLatin1String(": "), 1);
    EXPECT_EQ(boxes.join("\n").toStdString(), c->said.toStdString()) << seen.toStdString();
  }
}

// A full disk of the administrator's configuration was reported as the
// private temporary folder with its room ("(65.6 GB free)"): the lookup read
// only the file beside the program; and standard error filled with the
// library's "External memory block allocation error" at each block past the
// disk's 1 MiB. It names that disk, the file that names it and the room left
// there, and nothing else.
TEST_F(ProgramRun, RegressionAFullConfiguredDiskWasCalledTheTemporaryFolder) {
  const QString file = Path("demo.hxqo");
  ASSERT_TRUE(QFile::copy(Demo(), file));
  const QString small = Path("small");
  ASSERT_TRUE(QDir().mkpath(small));
  if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "no file system of 2 MB can be mounted here: " << std::strerror(errno);
  const QString prefix = Path("installed");
  const QString program =
      InstalledProgram(prefix, "disk=" + QFile::encodeName(small) + "/k-###.tmp,1MiB,syscall unlink\n");
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  QProcess run;
  StartProgram(run, program, {file, "-batch"});
  const qint64 pid = run.processId();
  const bool ended = Ends(run, kEndsWithinMs);
  const QString err = QString::fromLocal8Bit(run.readAllStandardError());
  ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
  ASSERT_TRUE(ended);
  EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
  const QString said = QStringLiteral(
                           "The disk %1/k-%2.tmp that %3/etc/kestrum/config.stxxl names for the record "
                           "database is full or can not grow (")
                           .arg(small)
                           .arg(pid)
                           .arg(prefix);
  EXPECT_TRUE(err.contains(said)) << err.toStdString();
  EXPECT_FALSE(err.contains("Zelvo-")) << err.toStdString();
  EXPECT_FALSE(err.contains("STXXL")) << err.toStdString();
}

// A start whose TMPDIR cannot hold its folders shows "Can not create TEMP
// folder." before its main loop runs; a signal then only asked that loop to
// end, so the box stayed and the program with it. A signal ends every loop:
// the box closes and the program ends in order.
TEST_F(ProgramRun, RegressionASignalDidNotEndAStartWhileItsMessageBoxWasUp) {
  {
    QFile f(Path("not-a-folder"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  env_.insert("TMPDIR", Path("not-a-folder"));
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  const QString notes = Path("notes.txt");
  Probe("wait:Can not create TEMP folder.|sleep:300|note:signal|signal:TERM", notes);
  QProcess run;
  Start(run, {});
  ASSERT_TRUE(Ends(run, 30000)) << "the box is still up: " << Read(notes).toStdString();
  EXPECT_TRUE(Read(notes).contains("signal"));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);
}

// Without a display (ssh, a terminal of another session) the program aborted
// in Qt's start with its "Reinstalling the application may fix this problem."
// (exit 134), "--version" too, and "--help" opened an empty window. Without a
// display a start says so in one line and how to run without one, and ends
// with 1; "--help" and "--version" print their text and end with 0, without a
// display and without a window.
TEST_F(ProgramRun, RegressionWithoutADisplayTheProgramAbortedAndHelpOpenedAWindow) {
  env_.remove("QT_QPA_PLATFORM");
  env_.remove("WAYLAND_DISPLAY");
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  struct Case {
    const char* name;
    const char* display;  // nullptr: unset
    QStringList args;
    int exitCode;
    const char* out;  // the start of standard output
    const char* err;  // the one line of standard error
  } cases[] = {
      {"no display",
       nullptr,
       {},
       1,
       "",
       "kestrum: no display to show its windows on (DISPLAY and WAYLAND_DISPLAY are not set). Without a display it "
       "converts a measurement file in batch mode: kestrum FILE.hxqo -batch\n"},
      {"a display that does not answer",
       ":97531",
       {Demo()},
       1,
       "",
       "kestrum: no display to show its windows on (the display :97531 does not answer). Without a display it "
       "converts a measurement file in batch mode: kestrum FILE.hxqo -batch\n"},
      {"--help", nullptr, {"--help"}, 0, "Usage: kestrum [FILE]\n", ""},
      {"--version", nullptr, {"--version"}, 0, "Kestrum 5.3 (build 5300, revision 2190)\n", ""},
      {"--version beside a display that does not answer", ":97531", {"--version"}, 0, "Kestrum 5.3 (build 5300", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.display)
      env_.insert("DISPLAY", c.display);
    else
      env_.remove("DISPLAY");
    QProcess run;
    Start(run, c.args);
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    const std::string out = run.readAllStandardOutput().toStdString();
    const std::string err = run.readAllStandardError().toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(run.exitCode(), c.exitCode) << err;
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    EXPECT_EQ(err, c.err);
  }
  // Neither left anything in TMPDIR.
  EXPECT_TRUE(QDir(dir_.path()).entryList({"Zelvo-*"}, QDir::AllEntries).isEmpty());
}

// A whole demo.hxqo opened with a temporary folder that fills during the
// open was refused with "Record 8963 of the 68568 the file holds is
// damaged.": the record database's failure to grow its disk file was taken
// for damage, and a user told so may throw a good measurement away. Under a
// limit on file sizes (ulimit -f) the limit's signal ended the program
// instead, and with the signal ignored the closing view crashed. The message
// names the folder and why, in the user's language, in a batch run and in the
// window's box, and the program ends in order.
TEST_F(ProgramRun, RegressionAFullTemporaryFolderWasCalledADamagedRecord) {
  const QString file = Path("demo.hxqo");
  ASSERT_TRUE(QFile::copy(Demo(), file));
  const QString folder = dir_.filePath(QStringLiteral("Zelvo-%1").arg(::geteuid()));
  const QString limited =
      QStringLiteral(
          "The record database's disk file in %1 can not grow beyond 20\u00A0MB, the largest file this program "
          "may write (ulimit -f): the measurement's records do not fit.")
          .arg(folder);
  struct Case {
    const char* name;
    const char* language;
    bool batch;
    QString said;  // on standard error, and in the window's box
  } cases[] = {
      {"batch run", "en", true, "Can not open file. " + file + ": " + limited},
      {"batch run in German", "de", true,
       QStringLiteral("Die Datei der Datensatzdatenbank in %1 kann nicht über 20\u00A0MB hinaus wachsen").arg(folder)},
      {"window", "en", false, limited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.insert("KESTRUM_TAVIK_LANG", c.language);
    const QString notes = Path(QStringLiteral("notes-full-%1.txt").arg(&c - cases));
    if (!c.batch) Probe("wait:" + c.said + "|note:told|key:Return|sleep:300|signal:TERM", notes);
    QProcess run;
    // The disk file may not grow beyond 20 MiB, a little above its first size.
    run.setChildProcessModifier([] {
      const rlimit limit{20u << 20, 20u << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    Start(run, c.batch ? QStringList{file, "-batch"} : QStringList{file});
    ASSERT_TRUE(Ends(run, kEndsWithinMs)) << Read(notes).toStdString();
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.exitCode(), c.batch ? 1 : 0) << err.toStdString();
    EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
    EXPECT_FALSE(err.contains("damaged") || err.contains("beschädigt")) << err.toStdString();
    if (!c.batch) {
      EXPECT_TRUE(Read(notes).contains("told")) << "the box: " << Read(notes).toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Path("demo_test.hxqo")));
  }
  // A real folder that fills: a small file system of its own (mounted as root).
  const QString small = Path("small");
  ASSERT_TRUE(QDir().mkpath(small));
  if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "no file system of 2 MB can be mounted here: " << std::strerror(errno);
  env_.insert("TMPDIR", small);
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  QProcess run;
  Start(run, {file, "-batch"});
  const bool ended = Ends(run, kEndsWithinMs);
  const QString err = QString::fromLocal8Bit(run.readAllStandardError());
  ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
  ASSERT_TRUE(ended);
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
  const QString full = QStringLiteral("The temporary folder %1/Zelvo-%2 is full (").arg(small).arg(::geteuid());
  EXPECT_TRUE(err.contains(full)) << err.toStdString();
  EXPECT_TRUE(err.contains("free): the measurement's records do not fit there.")) << err.toStdString();
}

// A measurement the full temporary folder had no room for was read well, yet
// its message began as a damaged file's ("Datei kann nicht gelesen werden."),
// and the box broke its line between the free room's number and its unit. It
// begins "can not be opened", in English and German, and a no-break space
// keeps each number with its unit.
TEST_F(ProgramRun, RegressionAFullTemporaryFolderBeganAsAnUnreadableFile) {
  const QString file = Path("demo.hxqo");
  ASSERT_TRUE(QFile::copy(Demo(), file));
  const struct {
    const char* language;
    QString begins;  // standard error's first words
    QString size;    // the limit with its unit
    QString notSaid;
  } cases[] = {
      {"en", "Can not open file. " + file + ": ", QStringLiteral("beyond 20\u00A0MB,"), "Can not read file."},
      {"de", QStringLiteral("Datei kann nicht ge\u00F6ffnet werden. ") + file + ": ",
       QStringLiteral("\u00FCber 20\u00A0MB hinaus"), "gelesen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    env_.insert("KESTRUM_TAVIK_LANG", c.language);
    QProcess run;
    run.setChildProcessModifier([] {
      const rlimit limit{20u << 20, 20u << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    Start(run, {file, "-batch"});
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(c.begins)) << err.toStdString();
    EXPECT_TRUE(err.contains(c.size)) << err.toStdString();
    EXPECT_FALSE(err.contains(c.notSaid)) << err.toStdString();
  }
}

// A batch run saved its copy of a file whose name the file could no longer
// hold whole (30 '<' of the writer before texts were escaped, four bytes each
// now) with the name cut and without a word, and ended 0. A batch run asks
// nobody: it writes the question on standard error with its answer, No, as
// it answers every question, saves no copy that loses a text, and ends 1.
TEST_F(ProgramRun, RegressionABatchCopyShortenedANameWithoutAWord) {
  const kstest::Bytes earlier = kstest::FileOfTheEarlierWriter(std::string(30, '<'));
  {
    QFile f(Path("earlier.hxqo"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(earlier.d.data()), static_cast<qint64>(earlier.d.size()));
  }
  struct Case {
    const char* language;
    QStringList said;  // on standard error, in this order
  } cases[] = {
      {"en",
       {"Texts too long for the file: The file can not hold these texts whole:\nMeasurement name: ",
        " of 30 characters are kept, up to \u201C<", "Save the file with them shortened?",
        "(a batch run answers No: no copy is saved)"}},
      {"de",
       {"Texte zu lang f\u00FCr die Datei: ", " von 30 Zeichen bleiben erhalten, bis \u201E<",
        "(der Stapelbetrieb antwortet Nein: Es wird keine Kopie gespeichert)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    env_.insert("KESTRUM_TAVIK_LANG", c.language);
    QProcess run;
    Start(run, {Path("earlier.hxqo"), "-batch"});
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    qsizetype at = 0;
    for (const QString& part : c.said) {
      const qsizetype found = err.indexOf(part, at);
      EXPECT_GE(found, at) << "not said: " << part.toStdString() << "\nin: " << err.toStdString();
      if (found >= 0) at = found + part.size();
    }
    EXPECT_TRUE(out.contains("Sucess!! : Opening file")) << out.toStdString();
    EXPECT_TRUE(out.contains("Failed!! : Saving file")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("earlier_test.hxqo"))) << "a copy with the name cut";
  }
}

// A download that the record database could not keep, its disk file not
// allowed the size it starts at (ulimit -f), blamed the memory ("check
// available memory!"): the download's box names the folder and the limit, as
// an open's does, in English and German, and no view is left of it.
TEST_F(ProgramRun, RegressionADownloadThatCouldNotMakeItsDiskFileBlamedTheMemory) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  const QString folder = dir_.filePath(QStringLiteral("Zelvo-%1").arg(::geteuid()));
  struct Case {
    const char* language;
    const char* seen;  // what the box shows once it is up
    QString said;      // the box's text, whole
  } cases[] = {
      {"en", "database",
       QStringLiteral("The record database can not make its disk file in %1: the largest file this program may write "
                      "is 8\u00A0MB (ulimit -f).")
           .arg(folder)},
      {"de", "Datensatzdatenbank",
       QStringLiteral("Die Datensatzdatenbank kann ihre Datei in %1 nicht anlegen: Die gr\u00F6\u00DFte Datei, die "
                      "dieses Programm schreiben darf, ist 8\u00A0MB gro\u00DF (ulimit -f).")
           .arg(folder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    env_.insert("KESTRUM_TAVIK_LANG", c.language);
    tavikSim::SimProcess sim;
    const QString device = QString::fromStdString(sim.Start({"--store", card}));
    const QString notes = Path(QStringLiteral("notes-download-disk-%1.txt").arg(c.language));
    Probe("messages|edit:ComPortSelector=" + device +
              "|click:BotonDownload|row:ListaMedidas=0|enabled:TDescargaVessor/BotonDownload|"
              "click:TDescargaVessor/BotonDownload|wait:" +
              c.seen + "|key:Return|views:0|note:no view left|signal:TERM",
          notes);
    QProcess run;
    // The disk file starts at 16 MiB.
    run.setChildProcessModifier([] {
      const rlimit limit{8u << 20, 8u << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    Start(run, {});
    ASSERT_TRUE(Ends(run, kEndsWithinMs)) << Read(notes).toStdString();
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    const QString seen = Read(notes);
    EXPECT_TRUE(seen.contains("no view left")) << seen.toStdString() << err.toStdString();
    QStringList boxes;
    for (const QString& line : seen.split('\n'))
      if (line.startsWith(QLatin1String("message "))) boxes << line.section(QLatin1String(": "), 1);
    EXPECT_EQ(boxes.join("\n").toStdString(), c.said.toStdString());
  }
}

// A file whose name begins with "-" could not be named: "kestrum -x.hxqo
// -batch" and "kestrum -batch -- -x.hxqo" both said there was no display,
// and advised the very command given. "--" ends the options, and an argument
// before it that is no option is said for what it is; a batch run needs no
// display whatever platform QT_QPA_PLATFORM names, and takes the offscreen
// one where the platform named can not be reached.
TEST_F(ProgramRun, RegressionAFileWhoseNameBeganWithADashCouldNotBeNamed) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("-x.hxqo")));
  ASSERT_TRUE(QFile::copy(Demo(), Path("x.hxqo")));
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  env_.remove("DISPLAY");
  env_.remove("WAYLAND_DISPLAY");
  struct Case {
    const char* name;
    QStringList args;
    const char* platform;  // QT_QPA_PLATFORM; nullptr: unset
    const char* display;   // DISPLAY; nullptr: unset
    int exitCode;
    const char* copy;  // the copy the run saves
    const char* err;   // standard error, whole
  } cases[] = {
      {"options ended before the file", {"-batch", "--", "-x.hxqo"}, nullptr, nullptr, 0, "-x_test.hxqo", ""},
      {"the program's own form after --", {"--", "-x.hxqo", "-batch"}, nullptr, nullptr, 0, "-x_test.hxqo", ""},
      {"the file named as an option",
       {"-x.hxqo", "-batch"},
       nullptr,
       nullptr,
       1,
       nullptr,
       "kestrum: -x.hxqo is no option. A file whose name begins with \"-\" is named after \"--\": kestrum -- -x.hxqo, "
       "or kestrum -batch -- -x.hxqo\n"},
      {"xcb without a display", {"x.hxqo", "-batch"}, "xcb", nullptr, 0, "x_test.hxqo", ""},
      {"xcb with a display that does not answer", {"x.hxqo", "-batch"}, "xcb", ":97531", 0, "x_test.hxqo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* copy : {"-x_test.hxqo", "x_test.hxqo"}) QFile::remove(Path(copy));
    if (c.platform)
      env_.insert("QT_QPA_PLATFORM", c.platform);
    else
      env_.remove("QT_QPA_PLATFORM");
    if (c.display)
      env_.insert("DISPLAY", c.display);
    else
      env_.remove("DISPLAY");
    QProcess run;
    run.setWorkingDirectory(dir_.path());
    Start(run, c.args);
    ASSERT_TRUE(Ends(run, kEndsWithinMs));
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(run.exitCode(), c.exitCode) << err.toStdString();
    EXPECT_EQ(err.toStdString(), c.err);
    for (const char* copy : {"-x_test.hxqo", "x_test.hxqo"})
      EXPECT_EQ(QFileInfo::exists(Path(copy)), c.copy && std::strcmp(copy, c.copy) == 0) << copy;
  }
}

// A press on the loading notice's Cancel was not always taken: while the
// pages were drawn (the open's last step) Cancel was not there, and a press
// where it stood went nowhere; the open went on and its view opened. A press
// on Cancel at any moment the notice shows stops the open: no view opens.
TEST_F(ProgramRun, RegressionAPressOnTheLoadingNoticesCancelWasNotTaken) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("opened.hxqo")));
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  struct Case {
    const char* step;  // what the notice shows at the press
    texts::Label text;
  } cases[] = {
      {"the file read", texts::Label::CadenaReadingFile},
      {"the pages drawn", texts::Label::CadenaDrawingGraphs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const QString notes = Path(QStringLiteral("notes-cancel-%1.txt").arg(&c - cases));
    Probe("wait:" + QString::fromStdString(texts::Tx(c.text)) + "|press:BotonCancel|views:0|state:MdiArea|signal:TERM",
          notes);
    QProcess run;
    Start(run, {Path("opened.hxqo")});
    const bool ended = Ends(run, kEndsWithinMs);
    EXPECT_TRUE(ended) << "the open went on: " << Read(notes).toStdString();
    EXPECT_TRUE(Read(notes).contains("views=0")) << Read(notes).toStdString();
    if (ended) {
      EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }
  }
}

// Maximised, the view's tab row jumped by the height of a toolbar row from
// page to page: it stood 28 pixels lower on every page with the "Display
// channels" row than on Summary, Spreadsheet, Statistics and Screens, so the
// next tab was no longer under the mouse. It stays where it is.
TEST_F(ProgramRun, RegressionMaximisedTheTabRowJumpedBetweenPages) {
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  struct Page {
    const char* name;
    int tab;
  } pages[] = {{"Summary", 0}, {"Voltage and Current", 2}, {"Spreadsheet", 1}, {"Statistics", 3}, {"Power", 8}};
  QString steps = "views:1|state:MdiArea|";
  for (const Page& p : pages)
    steps += QStringLiteral("tab:HojaPestanyas=%1|state:HojaPestanyas|note:%2|").arg(p.tab).arg(p.tab);
  const QString notes = Path("notes-tabs.txt");
  Probe(steps + "signal:TERM", notes);
  QProcess run;
  Start(run, {Demo()});
  ASSERT_TRUE(Ends(run, kEndsWithinMs)) << Read(notes).toStdString();
  const QStringList lines = Read(notes).split('\n');
  ASSERT_TRUE(Read(notes).contains("maximised=1")) << Read(notes).toStdString();
  QStringList rows;  // the tab row's place on each page
  for (const QString& line : lines)
    if (line.startsWith("state HojaPestanyas ")) rows << line.section(' ', 4, 4);
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(pages))) << Read(notes).toStdString();
  for (size_t i = 1; i < std::size(pages); ++i)
    EXPECT_EQ(rows[static_cast<qsizetype>(i)].toStdString(), rows[0].toStdString())
        << "on " << pages[i].name << " after " << pages[0].name;
}

// A demonstration file with one byte of it changed at `at` (four bytes of
// 0xFF for a status word), written to path.
void WriteFlipped(const QString& from, const QString& path, qint64 at, const QByteArray& bytes) {
  QFile in(from);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray data = in.readAll();
  ASSERT_GT(data.size(), at + bytes.size());
  data.replace(at, bytes.size(), bytes);
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  ASSERT_EQ(out.write(data), data.size());
}

// demo.hxqo with the status word of an absent channel flipped (four 0xFF at
// byte 32768 or 32753) was refused in a batch run ("Record 106 of the 68570 the
// file holds is damaged") and in the window: a status word is no
// damage. Its numbers of the header's configuration text with a padding byte
// flipped ("PT=      1" of waveform.hxqo at byte 630, "FNom=     50.00" of
// demo.hxqo at byte 745) passed as 0: the batch run said "Sucess" and its
// copy held "PT=      0" or "FNom=      0.00". Such a header is damaged, said
// in the batch run and the window's box, and no copy is saved.
TEST_F(ProgramRun, RegressionAStatusWordRefusedAFileAndAHeaderNumberWithAFlippedPaddingByteReadAs0) {
  const QString build = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/";
  const QString header = QStringLiteral("Its header is damaged, or it is no measurement file of this program.");
  struct Case {
    const char* name;
    const char* demo;
    qint64 at;
    QByteArray bytes;
    bool opens;
  } cases[] = {
      {"status-last", "demo.hxqo", 32768, QByteArray(4, '\xFF'), true},
      {"status-first", "demo.hxqo", 32753, QByteArray(4, '\xFF'), true},
      {"pt", "waveform.hxqo", 630, QByteArray("!"), false},
      {"fnom", "demo.hxqo", 745, QByteArray("!"), false},
  };
  env_.insert("KESTRUM_TAVIK_LANG", "en");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(QStringLiteral("%1.hxqo").arg(c.name));
    WriteFlipped(build + c.demo, file, c.at, c.bytes);
    const QString copy = Path(QStringLiteral("%1_test.hxqo").arg(c.name));
    {
      QProcess run;
      Start(run, {file, "-batch"});
      ASSERT_TRUE(Ends(run, kEndsWithinMs));
      const QString out = QString::fromUtf8(run.readAllStandardOutput());
      const QString err = QString::fromUtf8(run.readAllStandardError());
      EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(run.exitCode(), c.opens ? 0 : 1) << err.toStdString();
      EXPECT_EQ(out.contains("Sucess!! : Opening file"), c.opens) << out.toStdString() << err.toStdString();
      EXPECT_EQ(QFileInfo::exists(copy), c.opens);
      EXPECT_FALSE(err.contains("is damaged") && c.opens) << err.toStdString();
      if (!c.opens) {
        EXPECT_TRUE(err.contains(header)) << err.toStdString();
      }
      QFile::remove(copy);
    }
    // The window: the file opens into a view, or the box says why not and no view is left.
    const QString notes = Path(QStringLiteral("notes-%1.txt").arg(c.name));
    Probe(c.opens ? QStringLiteral("messages|views:1|note:opened|signal:TERM")
                  : "messages|wait:" + header + "|note:told|key:Return|views:0|note:no view|signal:TERM",
          notes);
    QProcess run;
    Start(run, {file});
    ASSERT_TRUE(Ends(run, kEndsWithinMs)) << Read(notes).toStdString();
    const QString seen = Read(notes);
    EXPECT_TRUE(seen.contains(c.opens ? "opened" : "no view")) << seen.toStdString();
    EXPECT_EQ(seen.contains("message "), !c.opens) << seen.toStdString();
    env_.remove("KESTRUM_PROBE_STEPS");
    env_.remove("QT_QPA_GENERIC_PLUGINS");
  }
}

// A download of the instrument's card into a full temporary folder (a file
// system of 2 MB) said only "Can't access needed file." in a box titled
// "Kestrum - DLL Error - QueryStoreList" (with a little room left, "A
// communication error has occurred during the data transport.": the
// library's mirror of the card's files could not be written). The box names
// the full folder and what it has left, as an open does, in English and
// German.
TEST_F(ProgramRun, RegressionADownloadIntoAFullTemporaryFolderSaidOnlyThatAFileWasNotAccessible) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  const QString small = Path("small");
  ASSERT_TRUE(QDir().mkpath(small));
  if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "no file system of 2 MB can be mounted here: " << std::strerror(errno);
  struct Unmount {
    QByteArray path;
    ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(small)};
  struct Case {
    const char* language;
    QString said;  // the start of the box's text
  } cases[] = {
      {"en", QStringLiteral("The temporary folder %1/Zelvo-%2/KestrumDB").arg(small).arg(::geteuid())},
      {"de", QStringLiteral("Der tempor\u00E4re Ordner %1/Zelvo-%2/KestrumDB").arg(small).arg(::geteuid())},
  };
  env_.insert("TMPDIR", small);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    env_.insert("KESTRUM_TAVIK_LANG", c.language);
    // Full: the program starts (its folders take no room), the download's files do not fit.
    const QString filler = small + "/filler";
    {
      QFile f(filler);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      const QByteArray block(4096, 'x');
      while (f.write(block) == block.size() && f.flush()) {
      }
    }
    tavikSim::SimProcess sim;
    const QString device = QString::fromStdString(sim.Start({"--store", card}));
    const QString notes = Path(QStringLiteral("notes-full-download-%1.txt").arg(c.language));
    // The store list fails already: the box comes before the dialog shows.
    Probe("messages|edit:ComPortSelector=" + device + "|click:BotonDownload|note:asked|wait:" + c.said +
              "|note:told|key:Return|sleep:300|signal:TERM",
          notes);
    QProcess run;
    Start(run, {});
    const bool ended = Ends(run, kEndsWithinMs);
    QFile::remove(filler);
    ASSERT_TRUE(ended) << Read(notes).toStdString();
    const QString seen = Read(notes);
    EXPECT_TRUE(seen.contains("told")) << seen.toStdString();
    QStringList boxes;
    for (const QString& line : seen.split('\n'))
      if (line.startsWith(QLatin1String("message "))) boxes << line.section(QLatin1String(": "), 1);
    const QString shown = boxes.join("\n");
    EXPECT_TRUE(shown.contains(c.said)) << shown.toStdString();
    for (const char* libraryWords : {"needed file", "communication error", "benötigte Datei", "Kommunikationsfehler"})
      EXPECT_FALSE(shown.contains(QString::fromUtf8(libraryWords))) << shown.toStdString();
  }
}

}  // namespace
}  // namespace ks::shell
