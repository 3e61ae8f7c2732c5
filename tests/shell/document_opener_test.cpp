// The desktop's opener (xdg-open) started on a document and watched: what
// the way it ends says.
#include "app/shell/document_opener.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "app/shell/user_environment.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

TEST(DocumentOpener, WhatTheOpenersEndSays) {
  struct Case {
    const char* what;
    int status;
    int64_t ranForMs;
    std::optional<NotShown> verdict;
  } cases[] = {
      {"shown", W_EXITCODE(0, 0), 20, std::nullopt},
      {"shown, its viewer closed an hour later", W_EXITCODE(0, 0), 3600000, std::nullopt},
      {"no method to show it", W_EXITCODE(3, 0), 150, NotShown::NoViewer},
      {"the viewer failed at once", W_EXITCODE(4, 0), 400, NotShown::ViewerFailed},
      {"the viewer was killed after it showed the file", W_EXITCODE(4, 0), kViewerShownAfterMs, std::nullopt},
      {"the file went", W_EXITCODE(2, 0), 10, NotShown::Failed},
      {"the file may not be read", W_EXITCODE(5, 0), 10, NotShown::Failed},
      {"a wrong call", W_EXITCODE(1, 0), 10, NotShown::Failed},
      {"the opener killed with its viewer", W_EXITCODE(0, SIGTERM), 50, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenerVerdict(c.status, c.ranForMs), c.verdict);
  }
}

// A stand-in for xdg-open on PATH: a script that ends as the real one does.
class FakeOpener {
 public:
  explicit FakeOpener(const QByteArray& script) : path_(qgetenv("PATH")) {
    QFile f(dir_.filePath("xdg-open"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + script + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (dir_.path() + ":" + path_).toLocal8Bit());
  }
  ~FakeOpener() { qputenv("PATH", path_); }

 private:
  QTemporaryDir dir_;
  QByteArray path_;
};

// The viewer's end after it had shown the manual (a viewer killed, as a
// logout kills it) brought a false "Cannot open file" long after it opened:
// only an end that says the document was not shown is told, on the GUI
// thread.
TEST(DocumentOpener, RegressionAViewerKilledAfterItOpenedToldThatTheFileCouldNotBeOpened) {
  TestApp();
  struct Case {
    const char* what;
    const char* script;
    int watchMs;
    std::optional<NotShown> told;
  } cases[] = {
      {"shown", "exit 0", 500, std::nullopt},
      {"no program shows PDF files", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3",
       kEventWithinMs, NotShown::NoViewer},
      {"the viewer failed at once", "exit 4", kEventWithinMs, NotShown::ViewerFailed},
      // xdg-open waits for the viewer it starts and ends 4 when the viewer's
      // end is not 0: killed after it had shown the file.
      {"the viewer killed after it opened", "sleep 3.3; exit 4", 4500, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOpener opener(c.script);
    std::optional<NotShown> told;
    int calls = 0;
    ASSERT_TRUE(OpenDocumentWatched("/tmp/Kestrum-en.pdf", [&](NotShown why) {
      told = why;
      ++calls;
    }));
    WaitUntil([&] { return calls > 0; }, c.watchMs);
    EXPECT_EQ(told, c.told);
    EXPECT_LE(calls, 1);
  }
}

// No opener installed: nothing starts, and the caller says so at once.
TEST(DocumentOpener, WithoutAnOpenerNothingStarts) {
  TestApp();
  QTemporaryDir empty;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", empty.path().toLocal8Bit());
  bool called = false;
  EXPECT_FALSE(OpenDocumentWatched("/tmp/Kestrum-en.pdf", [&](NotShown) { called = true; }));
  qputenv("PATH", path);
  QApplication::processEvents();
  EXPECT_FALSE(called);
}

// The program sets LANGUAGE for its own catalogue (KESTRUM_TAVIK_LANG=de with
// LANG=C): the viewer it started opened with German menus. The opener gets
// the environment the user started the program with.
TEST(DocumentOpener, RegressionTheViewerTookTheLanguageTheProgramSetForItself) {
  TestApp();
  struct Case {
    const char* what;
    const char* usersLanguage;  // LANGUAGE when the program started, or nullptr
    const char* seen;           // what the opener sees
  } cases[] = {
      {"the user set none", nullptr, "unset"},
      {"the user's own", "fr", "fr"},
  };
  const QByteArray before = qgetenv("LANGUAGE");
  const bool wasSet = qEnvironmentVariableIsSet("LANGUAGE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.usersLanguage)
      qputenv("LANGUAGE", c.usersLanguage);
    else
      qunsetenv("LANGUAGE");
    KeepUserEnvironment();
    qputenv("LANGUAGE", "de");  // what the translation's set-up does
    QTemporaryDir dir;
    const QString seen = dir.filePath("seen");
    FakeOpener opener("printf '%s' \"${LANGUAGE-unset}\" >'" + seen.toLocal8Bit() + "'; exit 0");
    ASSERT_TRUE(OpenDocumentWatched("/tmp/Kestrum-en.pdf", [](NotShown) {}));
    WaitUntil([&] { return QFileInfo(seen).size() > 0; });
    QFile file(seen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), c.seen);
  }
  if (wasSet)
    qputenv("LANGUAGE", before);
  else
    qunsetenv("LANGUAGE");
  KeepUserEnvironment();
}

}  // namespace
}  // namespace ks::shell
