#include "app/platform/disk_configuration.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "kestrum_layout.h"

namespace ks {

namespace {

const char kBlank[] = " \t\r\v\f";

std::string TrimmedEnd(std::string s) {
  s.erase(s.find_last_not_of(kBlank) + 1);
  return s;
}

bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// "16MiB", "2 GB", "500000B", "0": bytes, the SI units in powers of 1000 and
// the binary ones (with "i") in powers of 1024, and a number alone in MiB, as
// the external-memory library reads them. False for anything else and for a
// size past 64 bits.
bool ParseSize(const std::string& text, uint64_t& bytes) {
  size_t at = 0;
  uint64_t n = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
    ++at;
  }
  if (at == 0) return false;
  while (at < text.size() && text[at] == ' ') ++at;
  const std::string unit = text.substr(at);
  static const char kPrefixes[] = "kmgtp";
  uint64_t scale = unit.empty() ? uint64_t{1} << 20 : 1;
  if (!unit.empty() && !EqualNoCase(unit, "b")) {
    const char* p = std::strchr(kPrefixes, std::tolower(static_cast<unsigned char>(unit[0])));
    if (!p || *p == '\0') return false;
    const std::string rest = unit.substr(1);
    uint64_t base = 0;
    if (rest.empty() || EqualNoCase(rest, "b"))
      base = 1000;
    else if (EqualNoCase(rest, "i") || EqualNoCase(rest, "ib"))
      base = 1024;
    else
      return false;
    for (const char* q = kPrefixes; q <= p; ++q) scale *= base;
  }
  if (n != 0 && scale > UINT64_MAX / n) return false;
  bytes = n * scale;
  return true;
}

// Reads one line that is neither blank nor a comment into d; the fault
// otherwise, with its detail.
DiskFault ReadDiskLine(const std::string& line, long pid, DiskLine& d, std::string& detail) {
  const size_t eq = line.find('=');
  const std::string token = eq == std::string::npos ? std::string() : line.substr(0, eq);
  const size_t firstComma = line.find(',', eq == std::string::npos ? 0 : eq + 1);
  const size_t secondComma = firstComma == std::string::npos ? firstComma : line.find(',', firstComma + 1);
  if ((token != "disk" && token != "flash") || secondComma == std::string::npos || firstComma == eq + 1) {
    detail = line.substr(0, 40);
    return DiskFault::NoDiskLine;
  }
  d.flash = token == "flash";
  d.path = line.substr(eq + 1, firstComma - eq - 1);
  if (const size_t mark = d.path.find("###"); mark != std::string::npos) d.path.replace(mark, 3, std::to_string(pid));
  if (d.path.size() >= PATH_MAX) {
    detail = std::to_string(d.path.size());
    return DiskFault::PathTooLong;
  }
  const std::string size = line.substr(firstComma + 1, secondComma - firstComma - 1);
  if (!ParseSize(size, d.bytes)) {
    detail = size;
    return DiskFault::BadSize;
  }
  const std::string rest = line.substr(secondComma + 1);
  const size_t space = rest.find(' ');
  d.access = rest.substr(0, space);
  if (d.access != "syscall" && d.access != "mmap" && d.access != "linuxaio") {
    detail = d.access;
    return DiskFault::UnknownAccess;
  }
  size_t at = space;
  while (at != std::string::npos && at < rest.size()) {
    const size_t begin = rest.find_first_not_of(' ', at);
    if (begin == std::string::npos) break;
    at = rest.find(' ', begin);
    const std::string option = rest.substr(begin, at == std::string::npos ? std::string::npos : at - begin);
    // The disk file grows as needed and goes when it is open, whatever the
    // line asks: these ask for nothing more.
    if (option == "autogrow" || option == "delete" || option == "delete_on_exit" || option == "unlink" ||
        option == "unlink_on_open")
      continue;
    if (option == "direct" || option == "direct=on") {
      d.direct = "on";
    } else if (option == "nodirect" || option == "direct=off") {
      d.direct = "off";
    } else if (option == "direct=try") {
      d.direct = "try";
    } else if (option.rfind("queue=", 0) == 0 && option.size() > 6 && option.size() < 10 &&
               option.find_first_not_of("0123456789", 6) == std::string::npos) {
      d.queue = option.substr(6);
    } else {
      detail = option;
      return DiskFault::UnknownOption;
    }
  }
  return DiskFault::None;
}

}  // namespace

std::vector<std::string> DiskConfigurationCandidates(const std::string& programFolder) {
  static const std::string kName = "config.stxxl";
  std::vector<std::string> candidates;
  const std::string installedIn = std::string("/") + KESTRUM_INSTALL_PROGRAM_DIR + "/";
  if (programFolder.size() >= installedIn.size() &&
      programFolder.compare(programFolder.size() - installedIn.size(), installedIn.size(), installedIn) == 0) {
    const std::string prefix = programFolder.substr(0, programFolder.size() - installedIn.size());
    // The file-system hierarchy keeps the configuration of /usr in /etc.
    const std::string etc = prefix == "/usr" ? std::string("/etc") : prefix + "/etc";
    candidates.push_back(etc + "/" + KESTRUM_INSTALL_CONFIG_SUBDIR + "/" + kName);
  }
  candidates.push_back(programFolder + kName);
  return candidates;
}

bool NamesADisk(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // The external-memory library reads a line that begins with "disk=" (or
  // "flash=") as a disk and one that begins with "#" as a comment.
  while (std::getline(in, line))
    if (line.rfind("disk=", 0) == 0 || line.rfind("flash=", 0) == 0) return true;
  return false;
}

std::string DiskConfigurationFile(const std::string& programFolder) {
  for (const std::string& candidate : DiskConfigurationCandidates(programFolder))
    if (NamesADisk(candidate)) return candidate;
  return {};
}

DiskConfiguration ReadDiskConfiguration(const std::string& file, long pid) {
  DiskConfiguration c;
  c.file = file;
  std::ifstream in(file);
  if (!in) {
    c.fault = DiskFault::CannotMake;
    c.faultDetail = std::strerror(errno);
    return c;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = TrimmedEnd(line);
    if (line.find_first_not_of(kBlank) == std::string::npos || line[0] == '#') continue;
    DiskLine d;
    d.line = number;
    const DiskFault fault = ReadDiskLine(line, pid, d, c.faultDetail);
    if (fault != DiskFault::None) {
      c.fault = fault;
      c.faultLine = number;
      return c;
    }
    c.disks.push_back(d);
  }
  return c;
}

std::string FolderOfPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

DiskFault JudgeNewDiskFile(const std::string& path, std::string* detail) {
  *detail = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return DiskFault::IsLink;
    if (S_ISDIR(st.st_mode)) return DiskFault::IsFolder;
    if (!S_ISREG(st.st_mode)) return DiskFault::IsDevice;
    return DiskFault::Exists;
  }
  const int err = errno;
  if (err == ENAMETOOLONG) {
    *detail = std::to_string(path.size());
    return DiskFault::PathTooLong;
  }
  if (err == ENOTDIR) return DiskFault::NotAFolder;
  const std::string folder = FolderOfPath(path);
  *detail = folder;
  if (err == ENOENT) {
    if (::stat(folder.c_str(), &st) != 0) return errno == ENOTDIR ? DiskFault::NotAFolder : DiskFault::FolderMissing;
    if (!S_ISDIR(st.st_mode)) {
      *detail = path;
      return DiskFault::NotAFolder;
    }
  }
  if (err == EACCES || ::access(folder.c_str(), W_OK | X_OK) != 0) return DiskFault::FolderNotWritable;
  detail->clear();
  return DiskFault::None;
}

int MakeDiskFile(const std::string& path, DiskFault* fault, std::string* detail) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Whatever the umask: the records are this user's alone.
    if (::fchmod(fd, 0600) == 0) return fd;
    *fault = DiskFault::CannotMake;
    *detail = std::strerror(errno);
    ::unlink(path.c_str());
    ::close(fd);
    return -1;
  }
  const int err = errno;
  *fault = JudgeNewDiskFile(path, detail);
  if (*fault == DiskFault::None) {
    *fault = DiskFault::CannotMake;
    *detail = std::strerror(err);
  }
  return -1;
}

DiskConfiguration JudgeDiskConfiguration(const std::string& file, long pid) {
  DiskConfiguration c = ReadDiskConfiguration(file, pid);
  if (c.fault != DiskFault::None) return c;
  for (const DiskLine& d : c.disks) {
    c.fault = JudgeNewDiskFile(d.path, &c.faultDetail);
    if (c.fault != DiskFault::None) {
      c.faultLine = d.line;
      return c;
    }
  }
  return c;
}

}  // namespace ks
