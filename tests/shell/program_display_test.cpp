// The real program on an X display of its own (Xvfb) where nothing manages
// the windows: one instance runs per display, a second start hands it its
// file, and the program itself keeps its windows in order and gives the
// keyboard back. Each test starts its own display and skips without Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "tests/shell/qt_app.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace ks::shell {
namespace {

// Only against a run that would never end: a hang is the fault these catch.
constexpr int kEndsWithinMs = 120000;

QString Program() { return qEnvironmentVariable("KESTRUM_PROGRAM"); }
QString Demo() { return qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo"; }

QString Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The fields of the probe's "state NAME ..." line (tests/shell/text_probe).
std::map<QString, QString> StateOf(const QString& notes, const QString& name) {
  std::map<QString, QString> fields;
  for (const QString& line : notes.split('\n')) {
    if (!line.startsWith("state " + name + " ")) continue;
    // A text ("text=", a view area's "front=") runs to the end of the line;
    // the rest are single words.
    QString rest = line.mid(QStringLiteral("state ").size() + name.size() + 1);
    for (const QString& key : {QStringLiteral("text"), QStringLiteral("front")}) {
      const qsizetype at = rest.indexOf(" " + key + "=");
      if (at < 0) continue;
      fields[key] = rest.mid(at + key.size() + 2);
      rest = rest.left(at);
    }
    for (const QString& field : rest.split(' ', Qt::SkipEmptyParts)) {
      const qsizetype eq = field.indexOf('=');
      if (eq > 0) fields[field.left(eq)] = field.mid(eq + 1);
    }
  }
  return fields;
}

// An X display of a test's own, and the test's connection to it.
class VirtualDisplay {
 public:
  bool Start() {
    server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(20000)) return false;
    if (!WaitUntil([&] { return server_.canReadLine(); }, 30000)) return false;
    name_ = ":" + QString::fromLatin1(server_.readLine().trimmed());
    connection_ = xcb_connect(name_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // The desktop's start-up notifications come to the root window.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    return true;
  }
  ~VirtualDisplay() {
    if (connection_) xcb_disconnect(connection_);
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(10000)) server_.kill();
      server_.waitForFinished();
    }
  }
  const QString& name() const { return name_; }

  // The start-up notifications sent to the root window so far, whole.
  QStringList StartupMessages() {
    const xcb_atom_t begin = Atom("_NET_STARTUP_INFO_BEGIN"), more = Atom("_NET_STARTUP_INFO");
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->format == 8 && (m->type == begin || m->type == more)) {
          QByteArray& text = pieces_[m->window];
          if (m->type == begin) text.clear();
          const QByteArray piece(reinterpret_cast<const char*>(m->data.data8), 20);
          const qsizetype end = piece.indexOf('\0');
          text += end < 0 ? piece : piece.left(end);
          if (end >= 0) {
            messages_ << QString::fromUtf8(text);
            pieces_.erase(m->window);
          }
        }
      }
      std::free(e);
    }
    return messages_;
  }

  // The windows on the root window from the bottom of the stack to the top.
  std::vector<uint32_t> Stacking() {
    std::vector<uint32_t> order;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree) return order;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    order.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return order;
  }

  // Whether the window is mapped and all its ancestors are.
  bool Viewable(uint32_t window) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
  }

  // The window that has the keyboard.
  uint32_t InputFocus() {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const uint32_t focus = r ? r->focus : 0;
    std::free(r);
    return focus;
  }

  // A key pressed and released with the modifiers held, as the X server sends
  // it to the window with the keyboard.
  void Key(uint32_t keysym, uint16_t modifiers) {
    const xcb_window_t to = InputFocus();
    const xcb_keycode_t code = KeyCode(keysym);
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
      xcb_key_press_event_t k{};
      k.response_type = type;
      k.detail = code;
      k.time = XCB_CURRENT_TIME;
      k.root = root_;
      k.event = to;
      k.child = XCB_NONE;
      k.state = modifiers;
      k.same_screen = 1;
      xcb_send_event(connection_, 1, to, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                     reinterpret_cast<const char*>(&k));
    }
    xcb_flush(connection_);
  }

  // What a window manager sends when the user clicks a window's close box.
  void CloseBox(uint32_t window) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = Atom("WM_PROTOCOLS");
    m.data.data32[0] = Atom("WM_DELETE_WINDOW");
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(connection_);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
  }
  xcb_keycode_t KeyCode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t* r =
        xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr);
    xcb_keycode_t code = 0;
    if (r) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
      for (int i = 0; i < count * r->keysyms_per_keycode && !code; ++i)
        if (syms[i] == keysym) code = static_cast<xcb_keycode_t>(first + i / r->keysyms_per_keycode);
      std::free(r);
    }
    return code;
  }

  QProcess server_;
  QString name_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  std::map<uint32_t, QByteArray> pieces_;
  QStringList messages_;
};

class ProgramOnADisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb (tools/setup.sh installs it)";
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFileInfo::exists(Program())) << Program().toStdString();
    ASSERT_TRUE(QFileInfo::exists(Demo()));
    ASSERT_TRUE(display_.Start()) << "the virtual display did not start";
    QDir(dir_.path()).mkpath("run");
    ::chmod(QFile::encodeName(dir_.filePath("run")).constData(), 0700);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "xcb");
    env_.insert("DISPLAY", display_.name());
    env_.remove("WAYLAND_DISPLAY");
    env_.remove("DESKTOP_STARTUP_ID");
    env_.insert("TMPDIR", dir_.path());
    env_.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env_.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
    env_.insert("KESTRUM_NO_SPLASH", "1");
    // The probe waits for the English texts, whatever the locale.
    env_.insert("KESTRUM_TAVIK_LANG", "en");
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // The first start, with the steps the probe plugin does in it; it has
  // taken the display once the probe's first note is written.
  void StartFirst(QProcess& p, const QStringList& args, const QString& steps, const QString& notes) {
    QProcessEnvironment env = env_;
    env.insert("QT_PLUGIN_PATH", qEnvironmentVariable("KESTRUM_PROBE_PLUGINS"));
    env.insert("QT_QPA_GENERIC_PLUGINS", "kestrumtextprobe");
    env.insert("KESTRUM_PROBE_STEPS", "note:up|" + steps);
    env.insert("KESTRUM_PROBE_OUT", notes);
    p.setProcessEnvironment(env);
    p.start(Program(), args);
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(WaitFor(p, notes, "up")) << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
  }
  // A later start, as the desktop starts it (with its launch id, if any).
  void StartSecond(QProcess& p, const QStringList& args, const QString& launchId = QString()) {
    QProcessEnvironment env = env_;
    if (!launchId.isEmpty()) env.insert("DESKTOP_STARTUP_ID", launchId);
    p.setProcessEnvironment(env);
    p.start(Program(), args);
    ASSERT_TRUE(p.waitForStarted());
  }
  // Until the probe's notes hold text; false when the program ended first.
  static bool WaitFor(QProcess& program, const QString& notes, const QString& text, int withinMs = kEndsWithinMs) {
    return WaitUntil([&] { return Read(notes).contains(text) || program.state() == QProcess::NotRunning; }, withinMs) &&
           Read(notes).contains(text);
  }
  // Ends the program in order, as a log-out does.
  static bool EndsBySignal(QProcess& program) {
    if (program.state() == QProcess::NotRunning) return true;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (program.waitForFinished(kEndsWithinMs)) return true;
    program.kill();
    program.waitForFinished();
    return false;
  }

  QTemporaryDir dir_;
  VirtualDisplay display_;
  QProcessEnvironment env_;
};

// A second start (a double-click, xdg-open) while the program ran handed over
// only a file named .hxqo or .hxq that was there, and ended 0 in any case: a
// measurement without its extension (which a first start opens by its first
// bytes) opened nothing, and a file that was not there, or no measurement,
// was dropped without a word. The running program decides as a first start
// does and says why it cannot open a file; the second start ends 0 when the
// file opened and 1 when it did not.
TEST_F(ProgramOnADisplay, RegressionAFileHandedOverWithoutItsExtensionOrMissingWasDroppedWithoutAWord) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("measurement")));
  ASSERT_TRUE(QFile::copy(Demo(), Path("named.hxqo")));
  {
    QFile f(Path("notes.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a list of things to take along\n");
  }
  const QString said = "note:said|key:Return|";
  struct Case {
    const char* name;
    QString file;
    QString shown;  // the running program's steps: what it shows
    int exitCode;
  } cases[] = {
      {"a measurement without its extension", Path("measurement"), "filled:RejillaMeasSummary|state:MdiArea|", 0},
      {"a measurement named .hxqo", Path("named.hxqo"), "filled:RejillaMeasSummary|state:MdiArea|", 0},
      // The file code's "Can not read file." with the name and the reason.
      {"a file that is not there", Path("missing.hxqo"), "wait:" + Path("missing.hxqo") + "|" + said, 1},
      {"a file without its extension that is not there", Path("missing"),
       "wait:" + QString::fromStdString(texts::Tx(texts::Label::CadenaCantOpenFile)) + ": " + Path("missing") + "|" +
           said,
       1},
      {"a file that is no measurement", Path("notes.txt"),
       "wait:" + QString::fromStdString(texts::Translate("%1 is not a measurement file.")).arg(Path("notes.txt")) +
           "|" + said,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString notes = Path(QStringLiteral("notes-handed-%1.txt").arg(&c - cases));
    QProcess first;
    StartFirst(first, {}, c.shown + "note:done", notes);
    QProcess second;
    StartSecond(second, {c.file});
    ASSERT_TRUE(second.waitForFinished(kEndsWithinMs)) << Read(notes).toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), c.exitCode) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitFor(first, notes, "done")) << "the running program showed nothing: " << Read(notes).toStdString();
    if (c.exitCode == 0) {
      EXPECT_EQ(StateOf(Read(notes), "MdiArea")["views"], "1") << Read(notes).toStdString();
    }
    EXPECT_TRUE(EndsBySignal(first));
  }
}

// A named pipe handed to the running program froze it: the open waited in
// the kernel for a writer, the window no longer painted and later hand-overs
// got no answer; a first start with the pipe hung the same way. A path is
// judged before it is opened, and nothing is opened in a way that waits: the
// pipe is said to be no file, and the program goes on (the next hand-over
// opens).
TEST_F(ProgramOnADisplay, RegressionAPipeHandedOverFrozeTheRunningProgram) {
  const QString pipe = Path("x.fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ASSERT_TRUE(QFile::copy(Demo(), Path("after.hxqo")));
  const QString said = QString::fromStdString(texts::Translate("It is not a file but a device or a pipe."));
  for (const bool atTheFirstStart : {false, true}) {
    SCOPED_TRACE(atTheFirstStart ? "at the first start" : "handed over");
    const QString notes = Path(QStringLiteral("notes-pipe-%1.txt").arg(atTheFirstStart));
    QProcess first;
    StartFirst(first, atTheFirstStart ? QStringList{pipe} : QStringList{},
               "wait:" + said + "|note:said|key:Return|filled:RejillaMeasSummary|note:opened", notes);
    if (!atTheFirstStart) {
      QProcess second;
      StartSecond(second, {pipe});
      ASSERT_TRUE(second.waitForFinished(30000)) << "the hand-over of a pipe did not end";
      EXPECT_EQ(second.exitCode(), 1);
      EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError()).contains(said));
    }
    EXPECT_TRUE(WaitFor(first, notes, "said", 30000)) << "frozen: " << Read(notes).toStdString();
    QProcess next;
    StartSecond(next, {Path("after.hxqo")});
    ASSERT_TRUE(next.waitForFinished(60000)) << "the next hand-over got no answer";
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_TRUE(WaitFor(first, notes, "opened")) << Read(notes).toStdString();
    EXPECT_TRUE(EndsBySignal(first));
  }
}

// A start beside the running program with a path of its own descriptors
// handed that path over: `kestrum <(cat demo.hxqo)` made the instance open
// its own descriptor 63 ("Cannot open file: /dev/fd/63", or another file it
// held there) while the start waited. Such a path is the file it stands for,
// handed over by its own name; a pipe, which has none, is said by the start
// itself.
TEST_F(ProgramOnADisplay, RegressionAPathOfTheStartsOwnDescriptorWasOpenedAsTheInstancesOwn) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("held.hxqo")));
  const QString said = QString::fromStdString(texts::Translate("It is not a file but a device or a pipe."));
  struct Case {
    const char* name;
    const char* script;  // $0 the program, $1 the file
    int exitCode;
  } cases[] = {
      {"a pipe of the shell", R"(exec "$0" <(cat "$1"))", 1},
      {"a descriptor of an open file", R"(exec "$0" /dev/fd/7 7<"$1")", 0},
      {"the start's standard input", R"(exec "$0" /dev/stdin <"$1")", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString notes = Path(QStringLiteral("notes-own-%1.txt").arg(&c - cases));
    QProcess first;
    StartFirst(first, {}, c.exitCode == 0 ? "filled:RejillaMeasSummary|state:MdiArea|note:opened" : "note:idle", notes);
    QProcess second;
    QProcessEnvironment env = env_;
    second.setProcessEnvironment(env);
    second.start("bash", {"-c", c.script, Program(), Path("held.hxqo")});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the start did not end";
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), c.exitCode) << err.toStdString();
    if (c.exitCode == 0) {
      EXPECT_TRUE(WaitFor(first, notes, "opened")) << Read(notes).toStdString();
      EXPECT_EQ(StateOf(Read(notes), "MdiArea")["views"], "1") << Read(notes).toStdString();
    } else {
      EXPECT_TRUE(err.contains(said)) << err.toStdString();
    }
    EXPECT_TRUE(EndsBySignal(first));
  }
}

// A second start whose file the running program refused ended only once OK
// was pressed in the running program's box, and said nothing on its own
// standard error: a file manager's or a script's start never returned, and
// of two in a row the first never ended. `kestrum -x.hxqo` beside it ended
// 0. Each start ends as soon as its file was judged, with the reason on its
// standard error and 1, while the boxes still stand.
TEST_F(ProgramOnADisplay, RegressionASecondStartWaitedForTheOkInTheRunningProgramsBox) {
  {
    QFile f(Path("notes.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a list of things to take along\n");
  }
  {
    QFile whole(Demo()), cut(Path("cut.hxqo"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
  }
  ASSERT_TRUE(QDir().mkpath(Path("folder")));
  struct Case {
    const char* name;
    QString argument;
    QString said;  // on the start's standard error
  } cases[] = {
      {"a file that is not there", Path("missing.hxqo"), Path("missing.hxqo")},
      {"a folder", Path("folder"), QString::fromStdString(texts::Translate("It is a folder, not a file."))},
      {"no measurement", Path("notes.txt"),
       QString::fromStdString(texts::Translate("%1 is not a measurement file.")).arg(Path("notes.txt"))},
      {"a damaged measurement", Path("cut.hxqo"), Path("cut.hxqo")},
      {"no option", "-x.hxqo", "-x.hxqo"},
  };
  const QString notes = Path("notes-refused.txt");
  QProcess first;
  StartFirst(first, {}, "messages", notes);
  // No box is answered: each start ends while the boxes before it stand.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess second;
    StartSecond(second, {c.argument});
    ASSERT_TRUE(second.waitForFinished(30000)) << "still waiting: " << Read(notes).toStdString();
    EXPECT_EQ(second.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
  }
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_TRUE(EndsBySignal(first));
}

// A running program that was stopped (SIGSTOP) counted as having taken a
// handed-over file after two seconds: the second start ended 0 and said
// nothing, and the file opened nowhere. The start says so on standard error
// and opens its file in a window of its own.
TEST_F(ProgramOnADisplay, RegressionAHandOverToAStoppedProgramCountedAsTaken) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("handed.hxqo")));
  QProcess first;
  StartFirst(first, {}, "note:idle", Path("notes-stopped.txt"));
  ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
  const QString notes = Path("notes-own-window.txt");
  QProcess second;
  QProcessEnvironment env = env_;
  env.insert("QT_PLUGIN_PATH", qEnvironmentVariable("KESTRUM_PROBE_PLUGINS"));
  env.insert("QT_QPA_GENERIC_PLUGINS", "kestrumtextprobe");
  env.insert("KESTRUM_PROBE_STEPS", "filled:RejillaMeasSummary|state:MdiArea|note:opened");
  env.insert("KESTRUM_PROBE_OUT", notes);
  second.setProcessEnvironment(env);
  second.start(Program(), {Path("handed.hxqo")});
  ASSERT_TRUE(second.waitForStarted());
  EXPECT_TRUE(WaitFor(second, notes, "opened", 60000))
      << "no window of its own: " << second.readAllStandardError().toStdString();
  EXPECT_EQ(StateOf(Read(notes), "MdiArea")["views"], "1") << Read(notes).toStdString();
  EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError()).contains("does not answer"));
  EXPECT_TRUE(EndsBySignal(second));
  ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
  EXPECT_TRUE(EndsBySignal(first));
}

// A second start that handed its file over sent nothing to end the desktop's
// launch feedback (the entry has StartupNotify=true): the launcher showed its
// busy pointer until its time-out on every double-click of a file. The start
// that hands over ends it, whether or not the file opens.
TEST_F(ProgramOnADisplay, RegressionAStartThatHandedItsFileOverNeverEndedTheLaunchFeedback) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("handed.hxqo")));
  struct Case {
    const char* name;
    QStringList args;
    QString launchId;
    QString shown;  // the running program's steps
  } cases[] = {
      {"a file that opens", {Path("handed.hxqo")}, "kestrum-1_TIME1", "filled:RejillaMeasSummary|"},
      {"a file that is not there", {Path("missing.hxqo")}, "kestrum-2_TIME2", "wait:missing.hxqo|key:Return|"},
      {"no file", {}, "a launch id with \"quotes\" and blanks_TIME3", ""},
  };
  QProcess first;
  QString steps;
  for (const Case& c : cases) steps += c.shown + QStringLiteral("note:case-%1|").arg(&c - cases);
  const QString notes = Path("notes-launch.txt");
  StartFirst(first, {}, steps, notes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess second;
    StartSecond(second, c.args, c.launchId);
    ASSERT_TRUE(second.waitForFinished(kEndsWithinMs)) << Read(notes).toStdString();
    EXPECT_TRUE(WaitFor(first, notes, QStringLiteral("case-%1").arg(&c - cases))) << Read(notes).toStdString();
    QString quoted = c.launchId;
    if (quoted.contains(' ')) quoted = '"' + QString(quoted).replace("\"", "\\\"") + '"';
    const QString ended = "remove: ID=" + quoted;
    EXPECT_TRUE(WaitUntil([&] { return display_.StartupMessages().contains(ended); }, 10000))
        << "no \"" << ended.toStdString() << "\" among: " << display_.StartupMessages().join(" | ").toStdString();
  }
  EXPECT_TRUE(EndsBySignal(first));
}

// A position in the stack of the root window's children (-1: not there).
int StackPlace(const std::vector<uint32_t>& stack, uint32_t window) {
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i] == window) return static_cast<int>(i);
  return -1;
}

// Without a window manager the waiting dialog of a download, once shown and
// hidden, stood under the main window when it showed again after a start
// had handed its file over (the hand-over raised the main window): during
// the scan, Connect and the store list the user saw nothing, and a click
// where its Cancel should be did nothing. A dialog the program shows is in
// front of the main window, whatever was raised before.
TEST_F(ProgramOnADisplay, RegressionAfterAHandOverTheNextDownloadsWaitingDialogStoodUnderTheMainWindow) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  ASSERT_TRUE(QFile::copy(Demo(), Path("handed.hxqo")));
  const QString log = Path("simulator.log");
  tavikSim::SimProcess sim;
  // The identification comes late: the waiting dialog stays meanwhile.
  const QString device =
      QString::fromStdString(sim.Start({"--store", card, "--log", log.toStdString(), "--slow", "ID:4000"}));
  const QString scan = "edit:ComPortSelector=" + device + "|click:BotonDownload|wait:Looking for the instrument|";
  const QString notes = Path("notes-waiting.txt");
  QProcess first;
  StartFirst(first, {},
             scan + "click:TDescargaVessor/BotonCancel|note:closed|filled:RejillaMeasSummary|" + scan +
                 "state:Waiting|state:VP|note:looking",
             notes);
  // The first download's dialog, closed, has every call of the line back
  // before the next.
  ASSERT_TRUE(WaitFor(first, notes, "closed")) << Read(notes).toStdString();
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QString l = Read(log);
        return l.contains(" answered QQ") && l.count(" begun ") == l.count(" answered ");
      },
      kEndsWithinMs))
      << Read(log).toStdString();
  QProcess second;
  StartSecond(second, {Path("handed.hxqo")});
  ASSERT_TRUE(second.waitForFinished(kEndsWithinMs));
  ASSERT_TRUE(WaitFor(first, notes, "looking")) << Read(notes).toStdString();
  const uint32_t waiting = StateOf(Read(notes), "Waiting")["window"].toUInt();
  const uint32_t main = StateOf(Read(notes), "VP")["window"].toUInt();
  ASSERT_NE(waiting, 0u) << Read(notes).toStdString();
  ASSERT_NE(main, 0u) << Read(notes).toStdString();
  // While the dialog is up (the identification still on its way), it stands
  // over the main window.
  ASSERT_TRUE(WaitUntil([&] { return display_.Viewable(waiting); }, 30000)) << "the waiting dialog never showed";
  const std::vector<uint32_t> stack = display_.Stacking();
  EXPECT_GT(StackPlace(stack, waiting), StackPlace(stack, main)) << "the waiting dialog stands under the main window";
  EXPECT_TRUE(EndsBySignal(first));
}

// Without a window manager, when a question closed, the keyboard stayed with
// nobody: Ctrl+Q after Escape on Exit's question ("Save changes to ...?") did
// nothing, and the next keys went into the Summary's Client field. When a
// question closes, the window it stood over takes the keyboard back: the X
// server sends the next keys to the main window, and Ctrl+Q asks again.
TEST_F(ProgramOnADisplay, RegressionWithoutAWindowManagerTheFirstShortcutAfterAQuestionWasLost) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("measurement.hxqo")));
  const QString asked = "wait:Save changes to|";
  const QString notes = Path("notes-keyboard.txt");
  QProcess first;
  StartFirst(first, {Path("measurement.hxqo")},
             "filled:RejillaMeasSummary|edit:EditClient=Someone Else|state:VP|click:FileExit|" + asked +
                 "key:Escape|note:answered|" + asked + "note:asked again|key:Escape|note:done",
             notes);
  ASSERT_TRUE(WaitFor(first, notes, "answered")) << Read(notes).toStdString();
  const uint32_t main = StateOf(Read(notes), "VP")["window"].toUInt();
  ASSERT_NE(main, 0u) << Read(notes).toStdString();
  // The keyboard's way back is the program's to take; a bounded wait for it.
  const bool back = WaitUntil([&] { return display_.InputFocus() == main; }, 20000);
  EXPECT_TRUE(back) << "the keyboard is with window " << display_.InputFocus() << ", not the main window " << main;
  constexpr uint32_t kQ = 0x71;  // the keysym of q
  display_.Key(kQ, XCB_MOD_MASK_CONTROL);
  EXPECT_TRUE(WaitFor(first, notes, "asked again", 30000)) << "Ctrl+Q was lost: " << Read(notes).toStdString();
  EXPECT_TRUE(EndsBySignal(first));
}

// While a download ran, Ctrl+Q and the main window's close box did nothing
// (the download dialog, modal, took the keys, and the window system's close
// of the window behind it was dropped): no question, the program stayed and
// the download went on. They ask whether to stop the download and end the
// program: Cancel keeps both, Yes stops the transfer as Cancel does and ends
// the program (no view holds unsaved changes here).
TEST_F(ProgramOnADisplay, RegressionDuringADownloadCtrlQAndTheCloseBoxDidNothing) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  struct Case {
    const char* name;
    bool closeBox;  // else Ctrl+Q
    bool yes;       // else Cancel
  } cases[] = {
      {"Ctrl+Q, Cancel", false, false},
      {"Ctrl+Q, Yes", false, true},
      {"the close box, Cancel", true, false},
      {"the close box, Yes", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString log = Path(QStringLiteral("simulator-%1.log").arg(&c - cases));
    tavikSim::SimProcess sim;
    // At the line's rate, with its events and all its screens, the download
    // of "Events 50 Hz" runs for minutes.
    const QString device = QString::fromStdString(sim.Start({"--store", card, "--log", log.toStdString(), "--pace"}));
    const QString notes = Path(QStringLiteral("notes-download-%1.txt").arg(&c - cases));
    QProcess first;
    StartFirst(first, {},
               "edit:ComPortSelector=" + device +
                   "|click:BotonDownload|row:ListaMedidas=0|enabled:TDescargaVessor/BotonDownload|click:CBEvents|"
                   "click:CBAllScreens|click:TDescargaVessor/BotonDownload|state:VP|note:downloading|"
                   "wait:A download is under way|note:asked|" +
                   (c.yes ? "key:Y" : "key:Escape|note:kept|watch:TDescargaVessor/ProgressBar"),
               notes);
    ASSERT_TRUE(WaitFor(first, notes, "downloading")) << Read(notes).toStdString();
    // The transfer is on the line.
    const qsizetype asked = Read(log).count(" begun ");
    ASSERT_TRUE(WaitUntil([&] { return Read(log).count(" begun ") > asked + 2; }, kEndsWithinMs))
        << Read(log).toStdString();
    if (c.closeBox) {
      display_.CloseBox(StateOf(Read(notes), "VP")["window"].toUInt());
    } else {
      constexpr uint32_t kQ = 0x71;  // the keysym of q
      display_.Key(kQ, XCB_MOD_MASK_CONTROL);
    }
    EXPECT_TRUE(WaitFor(first, notes, "asked", 30000)) << "no question: " << Read(notes).toStdString();
    if (c.yes) {
      EXPECT_TRUE(first.waitForFinished(kEndsWithinMs)) << "Yes did not end the program";
      EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    } else {
      ASSERT_TRUE(WaitFor(first, notes, "kept")) << Read(notes).toStdString();
      // The download goes on: the instrument is asked for more, or the bar
      // moves on (one file's answer alone takes minutes at the line's rate).
      const qsizetype calls = Read(log).count(" begun ");
      EXPECT_TRUE(WaitUntil(
          [&] { return Read(log).count(" begun ") > calls || Read(notes).count("TDescargaVessor/ProgressBar: ") > 1; },
          60000))
          << "the download stopped: " << Read(notes).toStdString() << Read(log).toStdString();
      EXPECT_EQ(first.state(), QProcess::Running);
      EXPECT_TRUE(EndsBySignal(first));
    }
  }
}

// A card whose trend takes the import long to decode (its copy is read in
// a few seconds; the decode of a month's card takes minutes).
tavik::store::Card CardOfALongDecode() {
  tavik::store::Card card;
  tavik::store::DataStore logger = tavik::store::TrendLogger();
  logger.records = 600000;
  logger.pixels = 2000;
  logger.pixelSeconds = logger.records / logger.pixels * logger.IntervalSeconds();
  card.stores.push_back(logger);
  return card;
}

// While a download's import decoded what came (its dialog hidden), the main
// window's close box ended the program at once, without a question: the
// download was lost and the decode, its work folder gone, said "Cannot open
// file"; Ctrl+Q did nothing at all, so a download from the card folder,
// whose copy is read in seconds and decoded for minutes, could not be
// stopped from the keyboard. Both ask as they do during the transfer: Cancel
// lets the import go on to its view, Yes stops it and ends the program.
TEST_F(ProgramOnADisplay, RegressionDuringADownloadsImportTheCloseBoxEndedWithoutAQuestionAndCtrlQDidNothing) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, CardOfALongDecode());
  struct Case {
    const char* name;
    bool closeBox;  // else Ctrl+Q
    bool yes;       // else Cancel
  } cases[] = {
      {"the close box, Yes", true, true},
      {"Ctrl+Q, Yes", false, true},
      {"the close box, Cancel", true, false},
      {"Ctrl+Q, Cancel", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString notes = Path(QStringLiteral("notes-import-%1.txt").arg(&c - cases));
    QProcess first;
    StartFirst(first, {},
               "click:BotonSD|edit:fileNameEdit=" + Path("card/ZELVO") +
                   "|key:Return|row:ListaMedidas=0|enabled:TDescargaVessor/BotonDownload|"
                   "click:TDescargaVessor/BotonDownload|wait:Decoding|state:VP|note:decoding|"
                   "wait:A download is under way|note:asked|" +
                   QString(c.yes ? "key:Y" : "key:Escape|note:kept|views:1|note:came"),
               notes);
    ASSERT_TRUE(WaitFor(first, notes, "decoding")) << Read(notes).toStdString();
    if (c.closeBox) {
      display_.CloseBox(StateOf(Read(notes), "VP")["window"].toUInt());
    } else {
      constexpr uint32_t kQ = 0x71;  // the keysym of q
      display_.Key(kQ, XCB_MOD_MASK_CONTROL);
    }
    EXPECT_TRUE(WaitFor(first, notes, "asked", 30000)) << "no question: " << Read(notes).toStdString();
    if (c.yes) {
      EXPECT_TRUE(first.waitForFinished(kEndsWithinMs)) << "Yes did not end the program";
      EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(first.exitCode(), 0);
      const QString said = QString::fromLocal8Bit(first.readAllStandardError());
      EXPECT_FALSE(said.contains(QString::fromStdString(texts::Tx(texts::Label::CadenaCantOpenFile))))
          << said.toStdString();
    } else {
      EXPECT_TRUE(WaitFor(first, notes, "came")) << "the import did not go on: " << Read(notes).toStdString();
      EXPECT_EQ(first.state(), QProcess::Running);
    }
    EXPECT_TRUE(EndsBySignal(first));
  }
}

// Where nothing manages the windows, Cancel on "A download is under way.
// Stop it and end Kestrum?" left the keyboard nowhere: the next Ctrl+Q did
// nothing until the download dialog was clicked. The keyboard goes back to
// the dialog, and the next Ctrl+Q asks again.
TEST_F(ProgramOnADisplay, RegressionAfterCancelOnTheDownloadQuestionTheNextCtrlQWasLost) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  const QString log = Path("simulator.log");
  tavikSim::SimProcess sim;
  const QString device = QString::fromStdString(sim.Start({"--store", card, "--log", log.toStdString(), "--pace"}));
  const QString notes = Path("notes-cancel.txt");
  QProcess first;
  StartFirst(first, {},
             "edit:ComPortSelector=" + device +
                 "|click:BotonDownload|row:ListaMedidas=0|enabled:TDescargaVessor/BotonDownload|click:CBEvents|"
                 "click:CBAllScreens|click:TDescargaVessor/BotonDownload|state:TDescargaVessor|note:downloading|"
                 "wait:A download is under way|note:asked|key:Escape|sleep:1000|note:kept|"
                 "wait:A download is under way|note:asked again|key:Escape|note:done",
             notes);
  ASSERT_TRUE(WaitFor(first, notes, "downloading")) << Read(notes).toStdString();
  const qsizetype asked = Read(log).count(" begun ");
  ASSERT_TRUE(WaitUntil([&] { return Read(log).count(" begun ") > asked + 2; }, kEndsWithinMs))
      << Read(log).toStdString();
  constexpr uint32_t kQ = 0x71;  // the keysym of q
  display_.Key(kQ, XCB_MOD_MASK_CONTROL);
  ASSERT_TRUE(WaitFor(first, notes, "kept", 30000)) << "no question: " << Read(notes).toStdString();
  const uint32_t dialog = StateOf(Read(notes), "TDescargaVessor")["window"].toUInt();
  ASSERT_NE(dialog, 0u) << Read(notes).toStdString();
  // The keyboard's way back is the program's to take; a bounded wait for it.
  const bool back = WaitUntil([&] { return display_.InputFocus() == dialog; }, 20000);
  EXPECT_TRUE(back) << "the keyboard is with window " << display_.InputFocus() << ", not the download dialog "
                    << dialog;
  display_.Key(kQ, XCB_MOD_MASK_CONTROL);
  EXPECT_TRUE(WaitFor(first, notes, "asked again", 30000)) << "Ctrl+Q was lost: " << Read(notes).toStdString();
  EXPECT_TRUE(EndsBySignal(first));
}

// Exit during a download with a view of unsaved changes: Yes to "A download
// is under way. Stop it and end Kestrum?" closed the download dialog before
// the view was asked, so Cancel on "Save changes to ...?" kept the program
// but not the download: the dialog and the measurement chosen in it were
// gone. The views are asked first; after their Cancel the download goes on
// in its dialog, with its choice.
TEST_F(ProgramOnADisplay, RegressionCancelOnSaveChangesAfterStoppingTheDownloadLostTheDownloadDialog) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("measurement.hxqo")));
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  const QString log = Path("simulator.log");
  tavikSim::SimProcess sim;
  const QString device = QString::fromStdString(sim.Start({"--store", card, "--log", log.toStdString(), "--pace"}));
  const QString notes = Path("notes-save.txt");
  QProcess first;
  StartFirst(first, {Path("measurement.hxqo")},
             "filled:RejillaMeasSummary|edit:EditClient=Someone Else|edit:ComPortSelector=" + device +
                 "|click:BotonDownload|row:ListaMedidas=1|enabled:TDescargaVessor/BotonDownload|click:CBEvents|"
                 "click:TDescargaVessor/BotonDownload|note:downloading|wait:A download is under way|key:Y|"
                 "wait:Save changes to|key:Escape|sleep:1000|state:TDescargaVessor/ListaMedidas|"
                 "watch:TDescargaVessor/ProgressBar|note:kept",
             notes);
  ASSERT_TRUE(WaitFor(first, notes, "downloading")) << Read(notes).toStdString();
  const qsizetype asked = Read(log).count(" begun ");
  ASSERT_TRUE(WaitUntil([&] { return Read(log).count(" begun ") > asked + 2; }, kEndsWithinMs))
      << Read(log).toStdString();
  constexpr uint32_t kQ = 0x71;  // the keysym of q
  display_.Key(kQ, XCB_MOD_MASK_CONTROL);
  ASSERT_TRUE(WaitFor(first, notes, "kept", 60000)) << Read(notes).toStdString();
  std::map<QString, QString> list = StateOf(Read(notes), "TDescargaVessor/ListaMedidas");
  EXPECT_EQ(list["visible"], "1") << Read(notes).toStdString();
  EXPECT_EQ(list["current"], "1") << Read(notes).toStdString();
  // The download goes on.
  const qsizetype calls = Read(log).count(" begun ");
  EXPECT_TRUE(WaitUntil(
      [&] { return Read(log).count(" begun ") > calls || Read(notes).count("TDescargaVessor/ProgressBar: ") > 1; },
      60000))
      << "the download stopped: " << Read(notes).toStdString() << Read(log).toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_TRUE(EndsBySignal(first));
}

// With monitor.hxqo in front, maximised, and demo.hxqo behind, a handed-over
// file that could not be read (a cut copy) brought the demonstration view up,
// restored, over the maximised view, and the toolbar's dates changed to it;
// an open stopped with the loading notice's Cancel did the same. After a
// failed or a stopped open the view the user was on is in front as it was,
// maximised, with its own dates.
TEST_F(ProgramOnADisplay, RegressionAFailedOrStoppedOpenBroughtAnotherViewToTheFront) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("demo.hxqo")));
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo", Path("monitor.hxqo")));
  ASSERT_TRUE(QFile::copy(Demo(), Path("again.hxqo")));
  {
    QFile whole(Demo()), cut(Path("cut.hxqo"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
  }
  const QString seen = "state:MdiArea|state:DtpFromDate|state:DtpToDate|";
  const QString notes = Path("notes-front.txt");
  QProcess first;
  StartFirst(first, {Path("demo.hxqo")},
             "views:1|note:demo|views:2|" + seen + "note:monitor|wait:" + Path("cut.hxqo") + "|key:Return|views:2|" +
                 seen + "note:cut|wait:" + QString::fromStdString(texts::Tx(texts::Label::CadenaReadingFile)) +
                 "|press:BotonCancel|views:2|" + seen + "note:stopped",
             notes);
  ASSERT_TRUE(WaitFor(first, notes, "demo")) << Read(notes).toStdString();
  struct Step {
    const char* name;
    QString file;
    const char* note;  // the probe's note once the running program is done with it
  } steps[] = {{"monitor.hxqo", Path("monitor.hxqo"), "monitor"},
               {"a cut file", Path("cut.hxqo"), "cut"},
               {"an open stopped", Path("again.hxqo"), "stopped"}};
  std::map<QString, QString> front;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    QProcess second;
    StartSecond(second, {s.file});
    ASSERT_TRUE(second.waitForFinished(kEndsWithinMs)) << Read(notes).toStdString();
    ASSERT_TRUE(WaitFor(first, notes, "\n" + QString(s.note) + " ")) << Read(notes).toStdString();
    // Each note's state is the last one written before it.
    const QString upTo = Read(notes).left(Read(notes).indexOf("\n" + QString(s.note) + " "));
    const std::map<QString, QString> area = StateOf(upTo, "MdiArea");
    const QString dates = StateOf(upTo, "DtpFromDate")["text"] + " - " + StateOf(upTo, "DtpToDate")["text"];
    if (front.empty()) {
      front = area;
      front["dates"] = dates;
      EXPECT_TRUE(front["front"].contains("monitor")) << upTo.toStdString();
      EXPECT_EQ(front["maximised"], "1") << upTo.toStdString();
      continue;
    }
    EXPECT_EQ(area.at("front"), front["front"]) << "another view came to the front";
    EXPECT_EQ(area.at("maximised"), "1") << "the view in front is no longer maximised";
    EXPECT_EQ(dates, front["dates"]) << "the toolbar shows another view's dates";
  }
  EXPECT_TRUE(EndsBySignal(first));
}

// After another view came to the front through the Windows menu the main
// window still showed the state of the view before: with monitor.hxqo opened
// over demo.hxqo, picking demo.hxqo left monitor.hxqo's dates (1-2 Mar) in the
// time toolbar and its pages in View > Pages. Every toolbar and menu follows
// the view in front, however it came there.
TEST_F(ProgramOnADisplay, RegressionAViewBroughtToTheFrontShowedTheStateOfTheViewBefore) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("demo.hxqo")));
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo", Path("monitor.hxqo")));
  const QString seen =
      "state:MdiArea|state:DtpFromDate|state:DtpFromTime|state:DtpToDate|state:DtpToTime|state:ViewPages|";
  struct Case {
    const char* how;
    QString steps;  // demo.hxqo to the front, monitor.hxqo in front before
  } cases[] = {
      {"the Windows menu", "item:WindowMenuItem=demo.hxqo|"},
      {"Toggle", "click:WindowsToggle|"},
      {"closing the view in front", "click:FileClose|views:1|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const QString notes = Path(QStringLiteral("notes-switch-%1.txt").arg(&c - cases));
    QProcess first;
    StartFirst(first, {Path("demo.hxqo")},
               "views:1|" + seen + "note:demo|views:2|" + seen + "note:monitor|" + c.steps + seen + "note:switched",
               notes);
    ASSERT_TRUE(WaitFor(first, notes, "\ndemo ")) << Read(notes).toStdString();
    QProcess second;
    StartSecond(second, {Path("monitor.hxqo")});
    ASSERT_TRUE(second.waitForFinished(kEndsWithinMs));
    ASSERT_TRUE(WaitFor(first, notes, "\nswitched ")) << Read(notes).toStdString();
    const QString all = Read(notes);
    const QString alone = all.left(all.indexOf("\ndemo ")), over = all.left(all.indexOf("\nmonitor "));
    const auto window = [](const QString& notes) {
      QStringList shown;
      for (const char* control : {"DtpFromDate", "DtpFromTime", "DtpToDate", "DtpToTime"})
        shown << StateOf(notes, control)["text"];
      return shown.join(' ').toStdString();
    };
    EXPECT_NE(window(over), window(alone)) << "the two views share their time window";
    EXPECT_EQ(window(all), window(alone)) << "another view's time window";
    EXPECT_EQ(StateOf(all, "ViewPages")["items"], StateOf(alone, "ViewPages")["items"]) << "another view's pages";
    EXPECT_TRUE(StateOf(all, "MdiArea")["front"].contains("demo.hxqo")) << all.toStdString();
    EXPECT_TRUE(EndsBySignal(first));
  }
}

// With monitor.hxqo opened and demo.hxqo handed over, a download's view
// closed (Ctrl+F4, No to saving it) brought monitor.hxqo to the front, the
// first view opened, and not demo.hxqo, the view the download started from.
// The view the user had in front before comes back, with its own dates.
TEST_F(ProgramOnADisplay, RegressionClosingADownloadsViewBroughtUpTheFirstViewNotTheOneItStartedFrom) {
  const std::string card = Path("card").toStdString();
  tavik::store::MakeCard(card, tavik::store::Profile("events"));
  ASSERT_TRUE(QFile::copy(Demo(), Path("demo.hxqo")));
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo", Path("monitor.hxqo")));
  tavikSim::SimProcess sim;
  const QString device = QString::fromStdString(sim.Start({"--store", card}));
  const QString seen = "state:MdiArea|state:DtpFromDate|state:DtpToDate|";
  const QString notes = Path("notes-download-closed.txt");
  QProcess first;
  StartFirst(first, {Path("monitor.hxqo")},
             "views:1|note:monitor|views:2|" + seen + "note:demo|edit:ComPortSelector=" + device +
                 "|click:BotonDownload|row:ListaMedidas=0|enabled:TDescargaVessor/BotonDownload|"
                 "click:TDescargaVessor/BotonDownload|views:3|hidden:TDescargaVessor|note:downloaded|"
                 "wait:Save changes|note:asked|key:N|views:2|" +
                 seen + "note:closed",
             notes);
  ASSERT_TRUE(WaitFor(first, notes, "\nmonitor ")) << Read(notes).toStdString();
  QProcess second;
  StartSecond(second, {Path("demo.hxqo")});
  ASSERT_TRUE(second.waitForFinished(kEndsWithinMs));
  ASSERT_TRUE(WaitFor(first, notes, "\ndownloaded ")) << Read(notes).toStdString();
  // Ctrl+F4 as the user presses it, once the keyboard is back on the main
  // window.
  const uint32_t main = StateOf(Read(notes), "MdiArea")["window"].toUInt();
  EXPECT_TRUE(WaitUntil([&] { return display_.InputFocus() == main; }, 20000)) << "the keyboard is not back";
  constexpr uint32_t kF4 = 0xffc1;  // the keysym of F4
  display_.Key(kF4, XCB_MOD_MASK_CONTROL);
  ASSERT_TRUE(WaitFor(first, notes, "\nclosed ")) << Read(notes).toStdString();
  const QString all = Read(notes), before = all.left(all.indexOf("\ndemo "));
  const auto dates = [](const QString& upTo) {
    return (StateOf(upTo, "DtpFromDate")["text"] + " - " + StateOf(upTo, "DtpToDate")["text"]).toStdString();
  };
  EXPECT_TRUE(StateOf(before, "MdiArea")["front"].contains("demo.hxqo")) << before.toStdString();
  EXPECT_TRUE(StateOf(all, "MdiArea")["front"].contains("demo.hxqo"))
      << "in front: " << StateOf(all, "MdiArea")["front"].toStdString();
  EXPECT_EQ(dates(all), dates(before)) << "the toolbar shows another view's dates";
  EXPECT_TRUE(EndsBySignal(first));
}

// Without a window manager the empty window of a start without a file never
// had the keyboard: Ctrl+O reached nobody, and so did every shortcut until a
// dialog had been shown and closed. The main window takes the keyboard once
// it has waited for an activation in vain; from there on each shortcut, typed
// as the X server sends it, reaches the program: Ctrl+O, the file chosen,
// then Ctrl+E, Escape, Ctrl+E on the view it opened.
TEST_F(ProgramOnADisplay, RegressionWithoutAWindowManagerTheEmptyWindowOfAStartHadNoKeyboard) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("demo.hxqo")));
  const QString notes = Path("notes-shortcuts.txt");
  QProcess first;
  StartFirst(first, {},
             "state:VP|note:empty|enabled:fileNameEdit|edit:fileNameEdit=" + Path("demo.hxqo") +
                 "|note:open|views:1|filled:RejillaMeasSummary|note:opened|enabled:TDlgExport/BotonBrowse|"
                 "note:export|hidden:TDlgExport|note:closed|enabled:TDlgExport/BotonBrowse|note:again|key:Escape",
             notes);
  ASSERT_TRUE(WaitFor(first, notes, "\nempty ")) << Read(notes).toStdString();
  const uint32_t main = StateOf(Read(notes), "VP")["window"].toUInt();
  ASSERT_NE(main, 0u);
  constexpr uint32_t kO = 0x6f, kE = 0x65, kReturn = 0xff0d, kEscape = 0xff1b;  // keysyms
  struct Step {
    const char* what;
    uint32_t key;
    uint16_t modifiers;
    const char* until;  // the probe's note once the program answered
  } steps[] = {{"Ctrl+O on the empty window", kO, XCB_MOD_MASK_CONTROL, "open"},
               {"Return in the Open dialog", kReturn, 0, "opened"},
               {"Ctrl+E", kE, XCB_MOD_MASK_CONTROL, "export"},
               {"Escape", kEscape, 0, "closed"},
               {"Ctrl+E again", kE, XCB_MOD_MASK_CONTROL, "again"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.key != kReturn && s.key != kEscape) {
      // A shortcut of the main window: the keyboard is back there first.
      EXPECT_TRUE(WaitUntil([&] { return display_.InputFocus() == main; }, 20000))
          << "the keyboard is with window " << display_.InputFocus() << ", not the main window " << main;
    }
    display_.Key(s.key, s.modifiers);
    ASSERT_TRUE(WaitFor(first, notes, "\n" + QString(s.until) + " ", 30000))
        << s.what << " reached nobody: " << Read(notes).toStdString();
  }
  EXPECT_TRUE(EndsBySignal(first));
}

// A maximised view that was minimised and brought back by the Windows menu
// came back restored over the maximised view, its tab row under
// a title bar of its own, 24 px lower than the tab rows of every other view.
// It comes back maximised, its tab row at the top of the view area.
TEST_F(ProgramOnADisplay, RegressionAMaximisedViewBroughtBackByTheWindowsMenuStoodLowerUnderATitleBar) {
  ASSERT_TRUE(QFile::copy(Demo(), Path("demo.hxqo")));
  ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo", Path("monitor.hxqo")));
  const QString notes = Path("notes-back.txt");
  QProcess first;
  StartFirst(first, {Path("demo.hxqo")},
             "views:1|note:demo|views:2|state:MdiArea|note:monitor|minimise:monitor.hxqo|sleep:500|"
             "item:WindowMenuItem=monitor.hxqo|sleep:500|state:MdiArea|note:back",
             notes);
  ASSERT_TRUE(WaitFor(first, notes, "\ndemo ")) << Read(notes).toStdString();
  QProcess second;
  StartSecond(second, {Path("monitor.hxqo")});
  ASSERT_TRUE(second.waitForFinished(kEndsWithinMs));
  ASSERT_TRUE(WaitFor(first, notes, "\nback ")) << Read(notes).toStdString();
  const QString all = Read(notes);
  const std::map<QString, QString> before = StateOf(all.left(all.indexOf("\nmonitor ")), "MdiArea"),
                                   back = StateOf(all, "MdiArea");
  ASSERT_EQ(before.at("maximised"), "1") << all.toStdString();
  ASSERT_EQ(before.at("top"), "0") << all.toStdString();
  EXPECT_TRUE(back.at("front").contains("monitor.hxqo")) << all.toStdString();
  EXPECT_EQ(back.at("maximised"), "1") << "brought back restored";
  EXPECT_EQ(back.at("top"), "0") << "its tab row stands lower than the other views'";
  EXPECT_TRUE(EndsBySignal(first));
}
}  // namespace
}  // namespace ks::shell
