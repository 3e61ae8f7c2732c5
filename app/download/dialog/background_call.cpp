#include "app/download/dialog/background_call.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace ks::download {

namespace {

std::atomic<bool> gEnabled{false};
int gDepth = 0;  // GUI thread only

// One call, shared by its worker and the waiting GUI thread: a worker left
// behind at the program's end (Abandon) finds it still there.
struct Pending {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  int32_t result = 0;
  std::exception_ptr failure;
  QEventLoop* loop = nullptr;  // while the GUI thread waits in it
};

std::atomic<bool> gAbandoned{false};

}  // namespace

void BackgroundCall::SetEnabled(bool on) { gEnabled = on; }
bool BackgroundCall::Enabled() { return gEnabled; }
bool BackgroundCall::Busy() { return gDepth > 0; }

void BackgroundCall::Abandon() { gAbandoned = true; }

int32_t BackgroundCall::Run(const std::function<int32_t()>& call) {
  if (!gEnabled) return call();
  QEventLoop loop;
  auto pending = std::make_shared<Pending>();
  pending->loop = &loop;
  ++gDepth;
  std::thread([pending, call] {
    int32_t result = 0;
    std::exception_ptr failure;
    try {
      result = call();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(pending->mutex);
      pending->result = result;
      pending->failure = failure;
      pending->done = true;
      // Posted: it reaches the loop also when the call ended before exec().
      if (pending->loop) QMetaObject::invokeMethod(pending->loop, "quit", Qt::QueuedConnection);
    }
    pending->cv.notify_all();
  }).detach();
  loop.exec();
  // The loop also ends when the program ends (every loop does): the call
  // returns soon then, as the program's end cancels the library first.
  std::unique_lock<std::mutex> lock(pending->mutex);
  pending->loop = nullptr;
  while (!pending->done && !gAbandoned) pending->cv.wait_for(lock, std::chrono::milliseconds(50));
  if (!pending->done) {
    --gDepth;
    return kAbandonedResult;
  }
  --gDepth;
  if (pending->failure) std::rethrow_exception(pending->failure);
  return pending->result;
}

}  // namespace ks::download
