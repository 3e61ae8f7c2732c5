#include "app/shell/quit_on_signals.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <csignal>

#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

// A session that ended by a signal never ran the forms' destructors, so the
// colour key stayed empty and the traces turned black: each of the three
// signals now asks the event loop to end, on the GUI thread, once.
TEST(QuitOnSignals, RegressionASignalEndedTheProgramWithoutItsNormalClose) {
  TestApp();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    QEventLoop loop;
    int asked = 0;
    QuitOnSignals quit([&] {
      ++asked;
      loop.quit();
    });
    ASSERT_TRUE(quit.installed());
    QTimer::singleShot(0, [sig] { std::raise(sig); });
    QTimer guard;  // only against a test that would never end
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(20000);
    loop.exec();
    EXPECT_EQ(asked, 1);
  }
  // Without the notifier the handlers are the defaults again.
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace ks::shell
