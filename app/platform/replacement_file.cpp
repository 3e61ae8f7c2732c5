#include "app/platform/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/platform/ended_process_files.h"

namespace ks::io {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NumberText(long v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// The counter of the names this process gives its temporaries.
std::atomic<unsigned> nameCounter{0};

std::string TemporaryName(const std::string& mark) {
  return mark + NumberText(::getpid()) + "-" + NumberText(nameCounter++);
}

// The mode of the file the replacement takes the place of: that of the target,
// or for a new file what a plain create with newFileMode gives (less the umask).
bool TargetMode(const std::string& target, unsigned newFileMode, mode_t& mode, bool& exists) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    exists = true;
    return true;
  }
  exists = false;
  mode = static_cast<mode_t>(newFileMode & 07777);
  return errno == ENOENT;
}

// Every temporary gets a name, as where the file system has no unnamed files.
bool NamedTemporariesForced() {
  const char* v = std::getenv("KESTRUM_NAMED_TEMPORARIES");
  return v && *v && std::string_view(v) != "0";
}

// An unnamed file in folder that can get a name later, or -1.
int OpenUnnamed(const std::string& folder, mode_t mode) {
  if (NamedTemporariesForced()) return -1;
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // The name is given through /proc; without it the file could never get one.
  if (::access(("/proc/self/fd/" + NumberText(fd)).c_str(), F_OK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The longest text a temporary's name has after its mark: a process id (at
// most 2^22, seven digits), "-" and a counter (an unsigned, ten digits).
constexpr size_t kTailBytes = 7 + 1 + 10;

// The longest file name in folder.
size_t NameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

}  // namespace

std::string TemporaryMark(const std::string& target, const std::string& prefix, const std::string& suffix) {
  const std::string folder = FolderOf(target);
  std::string name = NameOf(target);
  const size_t fixed = prefix.size() + suffix.size() + kTailBytes;
  const size_t limit = NameLimit(folder);
  if (fixed + name.size() > limit) {
    size_t keep = limit > fixed ? limit - fixed : 0;
    // Never inside a character of a UTF-8 name.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  const size_t slash = target.rfind('/');
  return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + prefix + name + suffix;
}

bool LinkMayBeFollowed(const std::string& link, uid_t linkOwner) {
  if (linkOwner == ::geteuid() || linkOwner == 0) return true;
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || folder.st_uid == linkOwner;
}

bool ResolveLinks(const std::string& target, std::string& resolved) {
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = path;
      return true;
    }
    if (!LinkMayBeFollowed(path, st.st_uid)) {
      errno = EACCES;  // what the kernel answers for such a link
      return false;
    }
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) return false;
    if (n == 0 || static_cast<size_t>(n) == to.size()) {
      errno = ENAMETOOLONG;  // empty, or changed while it was read
      return false;
    }
    to.resize(static_cast<size_t>(n));
    path = to[0] == '/' ? to : FolderOf(path) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

bool UnnamedTemporariesIn(const std::string& folder) {
  const int fd = OpenUnnamed(folder, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int RemoveDeadTemporaries(const std::string& mark) {
  return SweepEndedProcessEntries(FolderOf(mark), NameOf(mark), PidTail::Counter, [](const EndedProcessEntry& e) {
    // A file of its writer's is locked while it is written; the lock goes
    // with the process. A file locked by someone else is left alone. A
    // shared lock is enough to tell, and it is what a file open for reading
    // gets on NFS, where flock is a lock on the server and an exclusive one
    // is granted only to a file open for writing.
    const int fd = ::openat(e.folderFd, e.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) == 0 &&
                         ::unlinkat(e.folderFd, e.name, 0) == 0;
    ::close(fd);
    return removed;
  });
}

ReplacementFile::~ReplacementFile() { Abandon(); }

bool ReplacementFile::Create(const std::string& target, const std::string& prefix, const std::string& suffix,
                             unsigned newFileMode) {
  Abandon();
  if (target.empty()) {
    errno = ENOENT;
    return false;
  }
  // A link stays a link: the file it leads to is the one replaced.
  std::string resolved;
  if (!ResolveLinks(target, resolved)) return false;
  mode_t mode = 0;
  bool exists = false;
  if (!TargetMode(resolved, newFileMode, mode, exists)) return false;
  target_ = resolved;
  mark_ = TemporaryMark(resolved, prefix, suffix);
  RemoveDeadTemporaries(mark_);
  fd_ = OpenUnnamed(FolderOf(resolved), mode);
  if (fd_ < 0 && !CreateNamed(mode)) return false;
  // The create took the umask off the mode; a replaced file's mode is kept whole.
  if (exists && ::fchmod(fd_, mode) != 0) {
    const int err = errno;
    Abandon();
    errno = err;
    return false;
  }
  return true;
}

bool ReplacementFile::CreateNamed(unsigned mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(mark_);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // The lock tells a later save that this file is still being written.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
      const int err = errno;
      ::unlink(name.c_str());
      ::close(fd);
      errno = err;
      return false;
    }
    fd_ = fd;
    name_ = std::move(name);
    return true;
  }
  errno = EEXIST;
  return false;
}

std::FILE* ReplacementFile::DuplicateStream() {
  if (fd_ < 0) {
    errno = EBADF;
    return nullptr;
  }
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

bool ReplacementFile::LinkUnnamed(std::string& name) {
  const std::string self = "/proc/self/fd/" + NumberText(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(mark_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool ReplacementFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (name_.empty()) {
    // A name for the rename only: a kill between the two leaves a named
    // temporary, which the next replacement of the target removes.
    std::string name;
    if (!LinkUnnamed(name)) {
      const int err = errno;
      Abandon();
      errno = err;
      return false;
    }
    name_ = std::move(name);
  }
  if (::rename(name_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    Abandon();
    errno = err;
    return false;
  }
  name_.clear();
  ::close(fd_);
  fd_ = -1;
  return true;
}

void ReplacementFile::Abandon() {
  const int err = errno;
  if (!name_.empty()) ::unlink(name_.c_str());
  name_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  errno = err;
}

}  // namespace ks::io
