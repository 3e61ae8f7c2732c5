#include "app/export/export_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/platform/replacement_file.h"

namespace ks::exporting {

namespace {

class TemporaryFileSink : public ExportSink {
 public:
  explicit TemporaryFileSink(std::unique_ptr<io::ReplacementFile> temp) : temp_(std::move(temp)), fd_(temp_->fd()) {}
  ~TemporaryFileSink() override { temp_->Abandon(); }
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        reason_ = std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
      written_ += static_cast<uint64_t>(n);
    }
    // The disk writes start as the bytes come, so the sync of the commit
    // finds little left to do (the start is only asked for: a failure
    // shows at the sync).
    if (written_ - started_ >= kStartEvery) {
      ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                        SYNC_FILE_RANGE_WRITE);
      if (!GiveBackStarted()) {
        reason_ = std::strerror(errno);
        return false;
      }
      lastStart_ = started_;
      started_ = written_;
    }
    return true;
  }
  bool Commit(std::string& error) override {
    fd_ = -1;
    if (::fsync(temp_->fd()) != 0 || !temp_->Commit()) {
      error = std::strerror(errno);
      temp_->Abandon();
      return false;
    }
    return true;
  }
  std::string Reason() const override { return reason_; }

 private:
  // Waits for the disk writes started before the last start (the disk has
  // had the time of a start to do them) and gives their pages back to the
  // kernel, so that the next writes take those pages again
  // instead of pages untouched for a while (on a virtual machine whose free
  // pages go back to the host, each such page costs a fault in the host: a
  // large export then writes at a fraction of the memory's speed). False
  // when a disk write failed.
  bool GiveBackStarted() {
    if (lastStart_ == givenBack_) return true;
    const auto from = static_cast<off_t>(givenBack_);
    const auto bytes = static_cast<off_t>(lastStart_ - givenBack_);
    if (::sync_file_range(fd_, from, bytes,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
      // A file system without ranged syncs keeps its pages; only a failed
      // write fails the export (the commit's fsync still checks the rest).
      return errno != EIO && errno != ENOSPC && errno != EDQUOT;
    }
    // Advice only: pages it keeps cost memory, never a byte of the file.
    (void)::posix_fadvise(fd_, from, bytes, POSIX_FADV_DONTNEED);
    givenBack_ = lastStart_;
    return true;
  }

  static constexpr uint64_t kStartEvery = 8u << 20;
  std::unique_ptr<io::ReplacementFile> temp_;
  int fd_;
  uint64_t written_ = 0;    // bytes written
  uint64_t started_ = 0;    // bytes whose disk write was started
  uint64_t lastStart_ = 0;  // the same before the last start
  uint64_t givenBack_ = 0;  // bytes written to disk whose pages were given back
  std::string reason_;      // why the last write failed
};

ObrixJobFactory& ObrixFactoryRef() {
  static ObrixJobFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<ExportSink> OpenTemporaryFileSink(const std::string& path, std::string& error) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st {};
  if (path.empty() || name.empty()) {
    error = std::strerror(EISDIR);
    return nullptr;
  }
  if (::stat(folder.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = std::strerror(ENOTDIR);
    return nullptr;
  }
  // A target that exists must be a plain file we may write.
  if (::lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0)) {
    error = S_ISREG(st.st_mode) ? std::strerror(errno) : "not a plain file";
    return nullptr;
  }
  // With the target's mode; named, where it must be, ".<name>.<pid>-<n>".
  auto temp = std::make_unique<io::ReplacementFile>();
  if (!temp->Create(path, ".", ".")) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<TemporaryFileSink>(std::move(temp));
}

std::string FailureMessage(const std::string& text, const std::string& path, const std::string& reason) {
  return reason.empty() ? text + " " + path : text + " " + path + ": " + reason;
}

void ExportOutput::WriteBytes(std::string_view bytes) {
  if (failed_) return;
  if (buffer_.capacity() < kBlock * 2) buffer_.reserve(kBlock * 2);
  buffer_ += bytes;
  if (!callerDrains_ && buffer_.size() >= kBlock) Drain();
}

void ExportOutput::WriteThrough(std::string_view bytes) {
  if (failed_) return;
  Drain();
  if (!failed_ && !bytes.empty() && !sink_.Write(bytes)) failed_ = true;
}

void ExportOutput::Appended(size_t at) {
  if (failed_) {
    buffer_.resize(at);
    return;
  }
  if (!callerDrains_ && buffer_.size() >= kBlock) Drain();
}

void ExportOutput::Drain() {
  if (!failed_ && !buffer_.empty() && !sink_.Write(buffer_)) failed_ = true;
  buffer_.clear();
}

bool ExportOutput::Finish() {
  Drain();
  return !failed_;
}

void InstallObrixJobFactory(ObrixJobFactory factory) { ObrixFactoryRef() = std::move(factory); }
const ObrixJobFactory& InstalledObrixJobFactory() { return ObrixFactoryRef(); }

}  // namespace ks::exporting
