#include "app/download/dialog/background_call.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace ks::download {

namespace {
std::atomic<bool> gEnabled{false};
int gDepth = 0;  // GUI thread only
}  // namespace

void BackgroundCall::SetEnabled(bool on) { gEnabled = on; }
bool BackgroundCall::Enabled() { return gEnabled; }
bool BackgroundCall::Busy() { return gDepth > 0; }

int32_t BackgroundCall::Run(const std::function<int32_t()>& call) {
  if (!gEnabled) return call();
  QEventLoop loop;
  int32_t result = 0;
  std::exception_ptr failure;
  ++gDepth;
  std::thread worker([&] {
    try {
      result = call();
    } catch (...) {
      failure = std::current_exception();
    }
    // Posted: it reaches the loop also when the call ended before exec().
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  --gDepth;
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace ks::download
