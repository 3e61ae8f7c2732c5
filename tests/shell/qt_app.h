// One QApplication for the Qt tests of a binary.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

inline QApplication* TestApp() {
  static int argc = 1;
  static char name[] = "shell_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// How long a test waits for what must come (a window, a signal, a process's
// end) before it calls it lost: long enough for a sanitizer build on a busy
// two-core machine. A wait that is met returns at once, so the limit costs a
// passing test nothing.
constexpr int kEventWithinMs = 120000;

// Processes events until cond holds or timeoutMs passes.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = kEventWithinMs) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
