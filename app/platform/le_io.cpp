#include "app/platform/le_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ks::io {

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

const char* DefaultReadFailureText(ReadFailure kind) {
  switch (kind) {
    case ReadFailure::AtEnd: return "Error reading file";
    case ReadFailure::Short: return "Did not read the correct number of fields";
    case ReadFailure::Corrupt: return "corrupted data";
  }
  return "Error reading file";
}

ReadError::ReadError(ReadFailure kind) : std::runtime_error(DefaultReadFailureText(kind)), kind_(kind) {}

void BufferWriter::patch(size_t at, const void* src, size_t n) {
  if (at > buf_.size() || n > buf_.size() - at) throw WriteError("patch outside the written data");
  std::memcpy(buf_.data() + at, src, n);
}

// ---------------------------------------------------------------- FileReader

FileReader::~FileReader() { close(); }

bool FileReader::open(const std::string& path) {
  close();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  adopt(f);
  return true;
}

void FileReader::adopt(std::FILE* f) {
  close();
  f_ = f;
  struct stat st {};
  if (fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = static_cast<uint64_t>(st.st_size);
  } else {
    size_ = UINT64_MAX;  // a pipe or device: size unknown
  }
  off_t at = ftello(f_);
  filePos_ = at > 0 ? static_cast<uint64_t>(at) : 0;
  eof_ = false;
  buf_.resize(kBufferSize);
  win_ = {};
}

void FileReader::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  size_ = filePos_ = 0;
  eof_ = false;
  win_ = {};
}

void FileReader::seek(uint64_t pos) {
  if (!f_) throw ReadError(ReadFailure::AtEnd);
  if (fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0) throw ReadError(ReadFailure::AtEnd);
  filePos_ = pos;
  win_ = {};
  eof_ = false;
}

size_t FileReader::fillFromFile(uint8_t* dst, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (win_.cur == win_.end) {
      if (n - got >= buf_.size()) {
        size_t r = std::fread(dst + got, 1, n - got, f_);
        filePos_ += r;
        got += r;
        if (r == 0) break;
        continue;
      }
      size_t r = std::fread(buf_.data(), 1, buf_.size(), f_);
      filePos_ += r;
      win_.cur = buf_.data();
      win_.end = buf_.data() + r;
      if (r == 0) break;
    }
    size_t take = std::min(n - got, win_.size());
    std::memcpy(dst + got, win_.cur, take);
    win_.cur += take;
    got += take;
  }
  return got;
}

size_t FileReader::read(void* dst, size_t elemSize, size_t count, bool allowShort) {
  // The stream's error state is looked at only when a read came back short
  // (which sets eof_): asking for it on every field locks the stream each time.
  if (!f_ || eof_) throw ReadError(ReadFailure::AtEnd);
  if (elemSize == 0 || count == 0) return 0;
  if (count > SIZE_MAX / elemSize) throw ReadError(ReadFailure::Short);
  size_t want = elemSize * count;
  size_t got;
  if (want <= win_.size()) {
    std::memcpy(dst, win_.cur, want);
    win_.cur += want;
    got = want;
  } else {
    got = fillFromFile(static_cast<uint8_t*>(dst), want);
  }
  if (got < want) {
    eof_ = true;
    win_ = {};  // empty already: a short read used up the buffer
  }
  size_t whole = got / elemSize;
  if (whole < count && !allowShort) throw ReadError(ReadFailure::Short);
  return whole;
}

void FileReader::skip(uint64_t n) {
  if (!f_ || eof_) throw ReadError(ReadFailure::AtEnd);
  if (size_ != UINT64_MAX) {
    if (n > remaining()) {
      seek(size_);
      eof_ = true;
      throw ReadError(ReadFailure::Short);
    }
    if (n <= win_.size()) {
      win_.cur += n;
      return;
    }
    seek(pos() + n);
    return;
  }
  uint8_t tmp[4096];
  while (n) {
    size_t k = static_cast<size_t>(std::min<uint64_t>(n, sizeof tmp));
    read(tmp, 1, k, false);
    n -= k;
  }
}

// ---------------------------------------------------------------- FileWriter

namespace {

// A failed write, with the system's reason when there is one.
WriteError WriteFailed(int err) { return WriteError(err ? std::strerror(err) : "write failed"); }

}  // namespace

FileWriter::~FileWriter() { abandon(); }

bool FileWriter::open(const std::string& path, bool exclusive) {
  abandon();
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    return false;
  }
  adopt(f);
  return true;
}

void FileWriter::adopt(std::FILE* f) {
  abandon();
  f_ = f;
  flushed_ = 0;
  buf_.resize(kBufferSize);
  win_.cur = buf_.data();
  win_.end = buf_.data() + buf_.size();
}

void FileWriter::flush_buffer() {
  const size_t n = buffered();
  if (n == 0) return;
  win_.cur = buf_.data();
  if (std::fwrite(buf_.data(), 1, n, f_) != n) throw WriteFailed(errno);
  flushed_ += n;
}

void FileWriter::writeSlow(const void* src, size_t n) {
  if (!f_) throw WriteError("file not open");
  if (n == 0) return;
  const auto* s = static_cast<const uint8_t*>(src);
  if (n > win_.size()) flush_buffer();
  if (n >= kBufferSize) {
    if (std::fwrite(s, 1, n, f_) != n) throw WriteFailed(errno);
    flushed_ += n;
  } else {
    std::memcpy(win_.cur, s, n);
    win_.cur += n;
  }
}

void FileWriter::zeros(size_t n) {
  static const uint8_t z[256] = {};
  while (n) {
    size_t k = std::min(n, sizeof z);
    bytes(z, k);
    n -= k;
  }
}

void FileWriter::patch(uint64_t at, const void* src, size_t n) {
  if (!f_) throw WriteError("file not open");
  if (at > pos() || n > pos() - at) throw WriteError("patch outside the written data");
  if (n == 0) return;
  if (at >= flushed_) {
    std::memcpy(buf_.data() + (at - flushed_), src, n);
    return;
  }
  // Handed to the stream already: push it to the file, then overwrite there
  // (pwrite leaves the stream's position alone).
  flush_buffer();
  if (std::fflush(f_) != 0) throw WriteFailed(errno);
  const auto* s = static_cast<const uint8_t*>(src);
  while (n) {
    ssize_t w = ::pwrite(fileno(f_), s, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw WriteFailed(errno);
    s += w;
    at += static_cast<uint64_t>(w);
    n -= static_cast<size_t>(w);
  }
}

void FileWriter::close(bool sync) {
  if (!f_) return;
  std::FILE* f = f_;
  int err = 0;  // the reason of the first failure
  bool ok = true;
  auto failed = [&] {
    if (ok) err = errno;
    ok = false;
  };
  try {
    flush_buffer();
  } catch (const WriteError&) {
    failed();
  }
  if (std::fflush(f) != 0 || std::ferror(f)) failed();
  if (ok && sync && fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS) failed();
  if (std::fclose(f) != 0) failed();
  f_ = nullptr;
  win_ = {};
  if (!ok) throw WriteFailed(err);
}

void FileWriter::abandon() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  win_ = {};
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t tmp[1 << 16];
  size_t r;
  while ((r = std::fread(tmp, 1, sizeof tmp, f)) > 0) out.insert(out.end(), tmp, tmp + r);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace ks::io
