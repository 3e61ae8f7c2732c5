// Worker thread: runs one job of a dialog off the GUI thread, keeps its result
// code, reports the end through its termination handler on the GUI thread
// exactly once, and then frees itself.
#pragma once

#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace ks::shell {

class Thread : public QThread {
  Q_OBJECT

 public:
  using Job = std::function<int32_t(void*)>;
  using TerminateHandler = std::function<void(Thread* sender)>;

  // A plain job of a form (report, export): job type -1, job data = the form.
  Thread(Job job, void* form, TerminateHandler onTerminate);
  // A job with a type of its own (the download chain's steps).
  Thread(Job job, void* data, int32_t jobType, TerminateHandler onTerminate);

  int32_t jobType() const { return jobType_; }
  int32_t resultCode() const { return resultCode_; }
  bool succeeded() const { return succeeded_; }
  // The message of an exception that ended the job early; empty otherwise.
  const std::string& fatalException() const { return fatal_; }

  // Only asks the job to stop; the job ends when its function returns.
  void Terminate() { stopRequested_ = true; }
  bool TerminateRequested() const { return stopRequested_; }

  // Number of Thread objects alive (for tests and leak checks).
  static int LiveCount();

 protected:
  void run() override;

 private:
  ~Thread() override;
  void Start();
  void DoTerminate();

  Job job_;
  void* jobData_;
  int32_t jobType_;
  TerminateHandler onTerminate_;
  int32_t resultCode_ = 0;
  bool succeeded_ = false;
  std::string fatal_;
  std::atomic<bool> stopRequested_{false};
};

}  // namespace ks::shell
