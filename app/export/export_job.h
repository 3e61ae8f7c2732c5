// An export job as the dialog runs it on a worker thread: its controls (the
// stop request and the progress count that a GUI timer polls), its result,
// the output it writes through (a temporary file renamed over the target at
// success), and the seam through which the Obrix trend export is started.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/export/snapshot.h"

namespace ks::exporting {

struct JobControl {
  std::atomic<bool> stop{false};
  std::atomic<int64_t> done{0};   // records (or rows) handled
  std::atomic<int64_t> total{0};  // records (or rows) to handle; 0 while unknown
};

// Result codes of a job: 0 written, 1 not opened, failed or stopped.
inline constexpr int32_t kJobWritten = 0;
inline constexpr int32_t kJobFailed = 1;

// Where a job's bytes go. Nothing reaches the target until Commit: a sink
// that is destroyed uncommitted leaves the earlier file as it was.
class ExportSink {
 public:
  virtual ~ExportSink() = default;
  virtual bool Write(std::string_view bytes) = 0;
  // Makes the written bytes the target file; false (with the reason) when it
  // cannot.
  virtual bool Commit(std::string& error) = 0;
  // Why the last Write failed ("No space left on device"); empty when the
  // sink cannot tell.
  virtual std::string Reason() const { return {}; }
};

// Opens a sink for a target path; null with the reason when it cannot.
using SinkFactory = std::function<std::unique_ptr<ExportSink>(const std::string& path, std::string& error)>;

// The message of a failed job: text, the target's path and, when known, why.
std::string FailureMessage(const std::string& text, const std::string& path, const std::string& reason);

// A temporary file beside the target (mode 0600, not through a symbolic
// link), renamed over the target at Commit and removed otherwise.
std::unique_ptr<ExportSink> OpenTemporaryFileSink(const std::string& path, std::string& error);

// The bytes of a job, gathered and handed to the sink in blocks. The text
// export writes UTF-8, the system's encoding, in which the program holds its
// texts (captions, names, the flagged mark), so they reach the file as they
// stand. A failed write is kept: Failed() tells it, and nothing more is
// written.
class ExportOutput {
 public:
  explicit ExportOutput(ExportSink& sink) : sink_(sink) {}
  ~ExportOutput() = default;
  void Write(std::string_view utf8) { WriteBytes(utf8); }
  // Writes bytes as they stand.
  void WriteBytes(std::string_view bytes);
  // The same, handed to the sink at once after what is gathered (a block
  // that is large already).
  void WriteThrough(std::string_view bytes);
  // Writes the UTF-8 text that fill(text) appends to the gathered bytes, as
  // Write would, without a text of its own in between.
  template <class Fill>
  void WriteIn(Fill&& fill) {
    if (buffer_.capacity() < kBlock * 2) buffer_.reserve(kBlock * 2);
    const size_t at = buffer_.size();
    fill(buffer_);
    Appended(at);
  }
  bool Finish();  // hands what is gathered to the sink; false when any write failed
  bool Failed() const { return failed_; }
  // From now on the bytes go to the sink only at DrainWhenFull and Finish, so
  // a caller holding a lock that others wait for writes nothing meanwhile.
  void LetCallerDrain() { callerDrains_ = true; }
  bool Full() const { return buffer_.size() >= kBlock; }
  void DrainWhenFull() {
    if (Full()) Drain();
  }

 private:
  static constexpr size_t kBlock = 1 << 16;  // bytes handed to the sink at a time
  void Appended(size_t at);
  void Drain();
  ExportSink& sink_;
  std::string buffer_;
  bool failed_ = false;
  bool callerDrains_ = false;
};

// A job: it runs once on a worker thread, reads only its snapshot, tests
// control.stop often, and leaves its message for the GUI thread.
class ExportJob {
 public:
  virtual ~ExportJob() = default;
  virtual int32_t Run(JobControl& control) = 0;
  // The message to show when the job failed (empty: none).
  virtual const std::string& Message() const = 0;
};

// The Obrix trend export, started instead of the text export when "Export as
// Obrix csv format" is ticked and enabled. Its part of the program installs
// the factory; without one the dialog offers the option disabled.
using ObrixJobFactory = std::function<std::unique_ptr<ExportJob>(const ExportSnapshot& job)>;
void InstallObrixJobFactory(ObrixJobFactory factory);
const ObrixJobFactory& InstalledObrixJobFactory();

}  // namespace ks::exporting
