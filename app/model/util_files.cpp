#include "app/model/util_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "app/model/texts/translated_text_table.h"
#include "app/model/util_program.h"
#include "app/model/work_folder.h"
#include "app/platform/disk_configuration.h"

namespace ks {

using texts::Label;
using texts::Tx;

namespace {

[[noreturn]] void Fail(io::ReadFailure kind) {
  throw DataReadError(kind,
                      Tx(kind == io::ReadFailure::Short ? Label::CadenaNumberFields : Label::CadenaErrorReadingFile));
}

bool PlainName(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (char c : s) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace

namespace {

// A file opened for reading must be a regular file: a FIFO or a device would
// block the open (or the reading) for ever, a folder reads as an error. The
// open does not wait (O_NONBLOCK), the test runs on what was opened, and the
// stream then reads as usual.
std::FILE* OpenRegularForReading(const std::string& path, const std::string& mode) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* f = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, mode.c_str());
  if (!f) ::close(fd);
  return f;
}

}  // namespace

std::FILE* OpenDataFile(const std::string& path, const char* mode) {
  std::string m = mode ? mode : "rb";
  const bool readOnly = m == "r" || m == "rb";
  std::FILE* f = readOnly ? OpenRegularForReading(path, m) : std::fopen(path.c_str(), (m + "e").c_str());
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", Tx(Label::CadenaCantOpenFile).c_str(), path.c_str());
    return nullptr;
  }
  if (m.empty() || m[0] != 'w') {
    off_t size = -1;
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    std::rewind(f);
    if (size == 0) {
      std::fclose(f);
      std::fprintf(stderr, "%s: %s\n", Tx(Label::CadenaInputFileEmpty).c_str(), path.c_str());
      return nullptr;
    }
  }
  return f;
}

bool OpenDataFile(const std::string& path, io::FileReader& reader) {
  std::FILE* f = OpenDataFile(path, "rb");
  if (!f) return false;
  reader.adopt(f);
  return true;
}

size_t ReadFields(void* buffer, size_t elementSize, size_t count, std::FILE* stream, bool allowShort) {
  if (!stream || std::feof(stream) || std::ferror(stream)) Fail(io::ReadFailure::AtEnd);
  size_t n = std::fread(buffer, elementSize, count, stream);
  if (allowShort || n == count) return n;
  Fail(io::ReadFailure::Short);
}

size_t ReadFields(void* buffer, size_t elementSize, size_t count, io::FileReader& stream, bool allowShort) {
  try {
    return stream.read(buffer, elementSize, count, allowShort);
  } catch (const io::ReadError& e) {
    Fail(e.kind() == io::ReadFailure::AtEnd ? io::ReadFailure::AtEnd : io::ReadFailure::Short);
  }
}

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

std::string MakeTempFileNameIn(const std::string& folder, const std::string& name, const std::string& extension,
                               uint32_t tick) {
  const std::string stem = name + "-" + std::to_string(tick);
  std::string candidate = stem + "." + extension;
  if (!PlainName(candidate)) return candidate;  // not ours to create; the caller's open fails
  for (unsigned n = 2; n < 100000; ++n) {
    int fd = ::open((folder + candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) break;  // no folder, no room: the caller's own open reports it
    candidate = stem + "-" + std::to_string(n) + "." + extension;
  }
  return candidate;
}

std::string MakeTempFileName(const std::string& name, const std::string& extension) {
  return MakeTempFileNameIn(WorkFolder(), name, extension, TickCount());
}

bool FileIsReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool StxxlConfigExists() { return !DiskConfigurationFile(ExecutableFolder()).empty(); }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace ks
