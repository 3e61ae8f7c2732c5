#include "app/shell/thread.h"

#include <QCoreApplication>
#include <exception>

namespace ks::shell {

namespace {
std::atomic<int> gLive{0};
}

int Thread::LiveCount() { return gLive.load(); }

Thread::Thread(Job job, void* form, TerminateHandler onTerminate)
    : Thread(std::move(job), form, -1, std::move(onTerminate)) {}

Thread::Thread(Job job, void* data, int32_t jobType, TerminateHandler onTerminate)
    : job_(std::move(job)), jobData_(data), jobType_(jobType), onTerminate_(std::move(onTerminate)) {
  ++gLive;
  Start();
}

Thread::~Thread() {
  wait();
  --gLive;
}

void Thread::Start() {
  // The handler is attached before the thread starts; it runs on the thread
  // that owns this object (the GUI thread), after the job has returned.
  connect(this, &QThread::finished, this, &Thread::DoTerminate, Qt::QueuedConnection);
  start();
}

void Thread::run() {
  if (!job_) return;
  try {
    int32_t r = job_(jobData_);
    resultCode_ = r;
    succeeded_ = (r == 0);
  } catch (const std::exception& e) {
    fatal_ = e.what();
  } catch (...) {
    fatal_ = "unknown exception";
  }
}

void Thread::DoTerminate() {
  wait();  // the thread has left run(); make sure it is gone before freeing
  if (onTerminate_) onTerminate_(this);
  deleteLater();
}

}  // namespace ks::shell
