// BackgroundCall on a thread of its own while the caller's thread goes on in
// Qt's event loop: what the call computed, and what it threw, reach the
// caller whole (the ThreadSanitizer phase of CI runs this too).
#include "app/download/dialog/background_call.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ks::download {
namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "background_call_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    BackgroundCall::SetEnabled(true);
  }
  void TearDown() override { BackgroundCall::SetEnabled(false); }
};

// The call fills a buffer of the caller's on its thread while a timer of the
// caller's thread fires in the loop; the caller then reads the buffer.
TEST_F(Background, TheCallsWorkReachesTheCallerWhileItsLoopRuns) {
  std::vector<int> filled(4096, 0);
  std::atomic<bool> release{false};
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    if (ticks == 3) release = true;
  });
  timer.start(5);
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  const int32_t result = BackgroundCall::Run([&] {
    elsewhere = std::this_thread::get_id() != caller;
    for (size_t i = 0; i < filled.size(); ++i) filled[i] = static_cast<int>(i) * 3;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return int32_t{42};
  });
  timer.stop();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(elsewhere);
  EXPECT_GE(ticks, 3);
  EXPECT_FALSE(BackgroundCall::Busy());
  for (size_t i = 0; i < filled.size(); ++i) ASSERT_EQ(filled[i], static_cast<int>(i) * 3) << i;
}

// What the call throws is thrown again to the caller; a call that ends
// before the loop begins still ends it.
TEST_F(Background, WhatTheCallThrowsReachesTheCaller) {
  try {
    BackgroundCall::Run([]() -> int32_t { throw std::runtime_error("the port is gone"); });
    FAIL() << "nothing was thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "the port is gone");
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(BackgroundCall::Run([i] { return int32_t{i}; }), i);
}

}  // namespace
}  // namespace ks::download
