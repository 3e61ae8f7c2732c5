#include "lib/db/external_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stxxl/bits/common/aligned_alloc.h>
#include <stxxl/bits/mng/block_manager.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/platform/disk_configuration.h"
#include "lib/db/private_folder.h"

// g++ names AddressSanitizer by a macro, clang by a feature.
#ifdef __has_feature
#define KESTRUM_HAS_FEATURE(f) __has_feature(f)
#else
#define KESTRUM_HAS_FEATURE(f) 0
#endif

namespace ks::db {
namespace {

using ks::DiskConfiguration;
using ks::DiskFault;
using ks::DiskLine;

std::mutex g_setupMutex;
bool gReady = false;
std::string g_defaultDisk;

std::string ExecutableFolder() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) throw std::runtime_error("cannot read /proc/self/exe");
  std::string path(buf, static_cast<size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("/") : path.substr(0, slash + 1);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file of this process alone, in memory, that holds text: STXXL reads its
// configuration by a path, and this one names nothing in a folder.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& text) : fd_(memfd_create("kestrumdb-disks", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error(std::string("cannot make the disk configuration: ") + std::strerror(errno));
    if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      close(fd_);
      throw std::runtime_error("cannot write the disk configuration");
    }
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// The descriptors of the disk files made here: closed once STXXL holds its
// own. STXXL keeps the configuration it read for the process, so after a
// set-up that failed inside STXXL they stay open: a later try opens the
// same files through them, never another file that took their numbers.
class MadeDisks {
 public:
  MadeDisks() = default;
  MadeDisks(const MadeDisks&) = delete;
  MadeDisks& operator=(const MadeDisks&) = delete;
  ~MadeDisks() {
    if (kept_) return;
    for (int fd : fds_) close(fd);
  }
  void Add(int fd) { fds_.push_back(fd); }
  void KeepOpen() { kept_ = true; }

 private:
  std::vector<int> fds_;
  bool kept_ = false;
};

const char* FaultName(DiskFault f) {
  switch (f) {
    case DiskFault::None: return "no fault";
    case DiskFault::NoDiskLine: return "no disk line";
    case DiskFault::BadSize: return "no size";
    case DiskFault::UnknownAccess: return "unknown access method";
    case DiskFault::UnknownOption: return "unknown option";
    case DiskFault::PathTooLong: return "path too long";
    case DiskFault::FolderMissing: return "no such folder";
    case DiskFault::NotAFolder: return "not a folder";
    case DiskFault::IsFolder: return "a folder";
    case DiskFault::IsDevice: return "a device, pipe or socket";
    case DiskFault::IsLink: return "a symbolic link";
    case DiskFault::Exists: return "a file that is there already";
    case DiskFault::FolderNotWritable: return "folder not writable";
    case DiskFault::CannotMake: return "cannot be made";
  }
  return "?";
}

[[noreturn]] void ThrowFault(const std::string& file, int line, DiskFault f, const std::string& detail) {
  throw std::runtime_error(file + ", line " + std::to_string(line) + ": " + FaultName(f) + ": " +
                           detail.substr(0, 200));
}

// The configuration STXXL is given for the disks of an administrator's file:
// each disk file made new here, for this user alone, and gone from its folder
// at once, so that only this process holds it and nothing is left behind;
// STXXL opens it through this process's descriptor. A disk file is never one
// that was there before (a user's file, a device, a folder, a link). Each
// grows as it needs to, as a disk of a fixed size does in STXXL too (which
// would then say so on standard error at every block), and STXXL never removes
// a file at exit itself.
std::string DisksOfConfiguration(const std::string& file, MadeDisks& made) {
  const DiskConfiguration c = ReadDiskConfiguration(file, static_cast<long>(getpid()));
  if (c.fault != DiskFault::None) ThrowFault(file, c.faultLine, c.fault, c.faultDetail);
  if (c.disks.empty()) throw std::runtime_error("no disk in " + file);
  constexpr uint64_t kFirstSize = uint64_t{16} << 20;
  std::string text;
  for (const DiskLine& d : c.disks) {
    DiskFault fault = DiskFault::None;
    std::string detail;
    const int fd = MakeDiskFile(d.path, &fault, &detail);
    if (fd < 0) ThrowFault(file, d.line, fault, detail);
    made.Add(fd);
    struct stat ours {};
    struct stat named {};
    if (fstat(fd, &ours) == 0 && lstat(d.path.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
        ours.st_ino == named.st_ino)
      unlink(d.path.c_str());
    text += std::string(d.flash ? "flash=" : "disk=") + "/proc/self/fd/" + std::to_string(fd) + "," +
            std::to_string(d.bytes ? d.bytes : kFirstSize) + "B," + d.access + " autogrow";
    if (!d.direct.empty()) text += " direct=" + d.direct;
    if (!d.queue.empty()) text += " queue=" + d.queue;
    text += "\n";
  }
  return text;
}

// The folder part of a path ("/" for a name at the root).
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool SameFile(const std::string& a, const struct stat& b) {
  struct stat st {};
  return stat(a.c_str(), &st) == 0 && st.st_dev == b.st_dev && st.st_ino == b.st_ino;
}

// True when this process holds the file open (also after it was unlinked).
// The kernel names an open file by its path resolved (links followed, no
// "//", "/./" or "/../"), which the path as built from TMPDIR need not be: the
// name is compared as it is and the folder by its device and inode.
bool ProcessHasOpen(const std::string& path) {
  struct stat folder {};
  if (stat(FolderOf(path).c_str(), &folder) != 0) return false;
  const std::string name = NameOf(path);
  static const std::string kDeleted = " (deleted)";
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
    if (n <= 0 || target[0] != '/') continue;  // a pipe, a socket
    std::string t(target, static_cast<size_t>(n));
    if (t.size() > kDeleted.size() && t.compare(t.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      t.resize(t.size() - kDeleted.size());
    if (NameOf(t) == name && SameFile(FolderOf(t), folder)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Keeps the environment variable and both standard streams as they were, whatever
// happens during the set-up. STXXL prints its banner and disk lines on stdout.
class SetupScope {
 public:
  explicit SetupScope(const std::string& cfg) {
    if (const char* old = std::getenv("STXXLCFG")) oldCfg_ = std::string(old);
    setenv("STXXLCFG", cfg.c_str(), 1);
    oldOut_ = std::cout.rdbuf(captured_.rdbuf());
    oldErr_ = std::cerr.rdbuf(captured_.rdbuf());
  }
  ~SetupScope() {
    std::cout.rdbuf(oldOut_);
    std::cerr.rdbuf(oldErr_);
    if (oldCfg_)
      setenv("STXXLCFG", oldCfg_->c_str(), 1);
    else
      unsetenv("STXXLCFG");
  }
  std::string Captured() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* oldOut_;
  std::streambuf* oldErr_;
  std::optional<std::string> oldCfg_;
};

}  // namespace

void EnsureExternalMemory() {
  std::lock_guard<std::mutex> lock(g_setupMutex);
  if (gReady) return;

  // Read by STXXL's logger at its first use; a caller's own choice is kept.
  setenv("STXXLLOGFILE", "/dev/null", 0);
  setenv("STXXLERRLOGFILE", "/dev/null", 0);
#if defined(__SANITIZE_ADDRESS__) || KESTRUM_HAS_FEATURE(address_sanitizer)
  // AddressSanitizer's realloc moves every block it shrinks: STXXL would find
  // that out at its first block and say so on standard error, which a batch
  // run keeps for what it has to say.
  stxxl::aligned_alloc_settings<int>::may_use_realloc = false;
#endif

  // The system's configuration of an installed program (/etc/kestrum), else
  // the one beside the program; one that names no disk chooses nothing.
  const std::string adminCfg = DiskConfigurationFile(ExecutableFolder());
  std::string text, ownDisk;
  MadeDisks made;
  if (!adminCfg.empty() && IsRegularFile(adminCfg)) {
    text = DisksOfConfiguration(adminCfg, made);
  } else {
    const std::string folder = PrivateTempFolder();
    if (folder.find_first_of(",\n\r") != std::string::npos)
      throw std::runtime_error("temporary folder name not usable for a disk: " + folder);
    ownDisk = folder + "/kestrumdb-" + std::to_string(getpid()) + ".tmp";
    // "unlink": removed from the folder as soon as it is open, so nothing stays
    // behind even after a crash; "autogrow": grows past the first 16 MiB as needed;
    // "direct=off": through the page cache, so a measurement that fits in free
    // memory never waits for the disk, and what was never written back is
    // dropped with the file at exit. A config.stxxl that names a disk can
    // choose otherwise.
    text = "disk=" + ownDisk + ",16MiB,syscall unlink autogrow direct=off\n";
  }
  const MemoryFile cfg(text);

  std::string captured;
  try {
    // STXXL's singletons are header templates: with our symbols hidden, this
    // library has its own copy of the configuration (its containers' allocation
    // strategies read it) beside the one inside libstxxl that opens the disks.
    // Only STXXLCFG reaches both, so both are initialised here while it points
    // at our file; otherwise ours would later fall back to /var/tmp/stxxl.
    // Ours comes second so that it is destroyed first at exit, while the logger
    // inside libstxxl that its destructor writes to still exists.
    SetupScope scope(cfg.Path());
    stxxl::block_manager::get_instance();
    stxxl::config::get_instance()->check_initialized();
    captured = scope.Captured();
  } catch (const std::exception& e) {
    made.KeepOpen();
    throw std::runtime_error(std::string("external memory set-up failed: ") + e.what());
  }

  if (captured.find("default disk configuration") != std::string::npos ||
      captured.find("no config file found") != std::string::npos)
    throw std::runtime_error("external memory ignored its configuration " + (adminCfg.empty() ? cfg.Path() : adminCfg));
  if (!ownDisk.empty() && !ProcessHasOpen(ownDisk))
    throw std::runtime_error("external memory does not use its disk " + ownDisk);
  if (captured.find("ERRMSG") != std::string::npos) std::cerr << captured;

  g_defaultDisk = ownDisk;
  gReady = true;
}

std::string DefaultDiskPath() {
  std::lock_guard<std::mutex> lock(g_setupMutex);
  return g_defaultDisk;
}

}  // namespace ks::db
