#include "app/model/work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ks {

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string WithoutSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string PrivateTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && tmp[0] == '/') ? WithoutSlash(tmp) : std::string("/tmp");
  if (base == "/") base.clear();
  return base + "/Zelvo-" + std::to_string(geteuid()) + "/";
}

const std::string& WorkFolder() {
  static const std::string folder = PrivateTempFolder() + "KestrumDB/";
  return folder;
}

bool EnsurePrivateFolder(const std::string& folderIn, std::string* error) {
  std::string folder = WithoutSlash(folderIn);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetError(error, folder + ": " + std::strerror(errno));
    return false;
  }
  // O_NOFOLLOW refuses a symbolic link in the last component; the checks run
  // on the opened folder itself, so nothing can be swapped in between.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, folder + ": " + (errno == ELOOP || errno == ENOTDIR ? "not a folder" : std::strerror(errno)));
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  if (ok && st.st_uid != geteuid()) {
    SetError(error, folder + ": belongs to another user");
    ok = false;
  } else if (ok && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    SetError(error, folder + ": " + std::strerror(errno));
    ok = false;
  } else if (!ok) {
    SetError(error, folder + ": not a folder");
  }
  ::close(fd);
  return ok;
}

void RemoveWorkFolder() {
  std::error_code ec;
  std::filesystem::path p(WithoutSlash(WorkFolder()));
  // remove_all deletes links themselves and never follows them.
  if (std::filesystem::is_symlink(p, ec)) {
    std::filesystem::remove(p, ec);
    return;
  }
  std::filesystem::remove_all(p, ec);
}

bool RecreateWorkFolder(std::string* error) {
  if (!EnsurePrivateFolder(PrivateTempFolder(), error)) return false;
  RemoveWorkFolder();
  return EnsurePrivateFolder(WorkFolder(), error);
}

}  // namespace ks
