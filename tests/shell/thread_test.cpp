#include "app/shell/thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

struct Seen {
  int calls = 0;
  int32_t result = -99;
  bool succeeded = true;
  int32_t type = 0;
  std::string fatal;
};

TEST(Thread, ReportsResultOnceOnTheGuiThreadAndFreesItself) {
  TestApp();
  struct Case {
    Thread::Job job;
    int32_t type;
    int32_t result;
    bool succeeded;
  } cases[] = {
      {[](void*) { return 0; }, 3, 0, true},
      {[](void*) { return 34; }, -1, 34, false},
      {nullptr, 7, 0, false},  // no job: ends at once, handler still runs
      {[](void*) -> int32_t { throw std::runtime_error("boom"); }, 2, 0, false},
  };
  for (auto& c : cases) {
    Seen seen;
    const Qt::HANDLE gui = QThread::currentThreadId();
    Qt::HANDLE handlerThread = nullptr;
    new Thread(c.job, nullptr, c.type, [&](Thread* t) {
      ++seen.calls;
      seen.result = t->resultCode();
      seen.succeeded = t->succeeded();
      seen.type = t->jobType();
      seen.fatal = t->fatalException();
      handlerThread = QThread::currentThreadId();
    });
    ASSERT_TRUE(WaitUntil([&] { return seen.calls > 0 && Thread::LiveCount() == 0; }));
    QApplication::processEvents();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.result, c.result);
    EXPECT_EQ(seen.succeeded, c.succeeded);
    EXPECT_EQ(seen.type, c.type);
    EXPECT_EQ(handlerThread, gui);
    if (c.job && !c.succeeded && c.result == 0) {
      EXPECT_EQ(seen.fatal, "boom");
    }
  }
}

TEST(Thread, PlainJobGetsItsFormAndTypeMinusOne) {
  TestApp();
  int form = 5;
  void* got = nullptr;
  int32_t type = 0;
  new Thread(
      [&](void* p) {
        got = p;
        return 0;
      },
      &form, [&](Thread* t) { type = t->jobType(); });
  ASSERT_TRUE(WaitUntil([&] { return type != 0; }));
  EXPECT_EQ(got, &form);
  EXPECT_EQ(type, -1);
}

}  // namespace
}  // namespace ks::shell
