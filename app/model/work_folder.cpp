#include "app/model/work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/platform/ended_process_files.h"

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

namespace {

constexpr const char* kWorkFolderName = "KestrumDB";

std::string& Scope() {
  static std::string scope;
  return scope;
}
bool& Fixed() {
  static bool fixed = false;
  return fixed;
}

bool PlainScope(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

const std::string& WorkFolder() {
  static const std::string folder = [] {
    Fixed() = true;
    return PrivateTempFolder() + kWorkFolderName + (Scope().empty() ? "" : "-" + Scope()) + "/";
  }();
  return folder;
}

bool SetWorkFolderScope(const std::string& scope) {
  if (Fixed() || !PlainScope(scope)) return false;
  Scope() = scope;
  return true;
}

std::string ProcessWorkFolderScope() { return "p" + std::to_string(::getpid()); }

void RemoveWorkFoldersOfEndedProcesses() {
  io::SweepEndedProcessEntries(WithoutSlash(PrivateTempFolder()), std::string(kWorkFolderName) + "-p",
                               io::PidTail::None, [](const io::EndedProcessEntry& e) {
                                 // remove_all deletes a link itself and never follows it.
                                 std::error_code ec;
                                 return std::filesystem::remove_all(e.path, ec) > 0;
                               });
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
  // Another start that ends may remove the empty parent between the two steps:
  // then both are made again.
  for (int attempt = 0;; ++attempt) {
    if (!EnsurePrivateFolder(PrivateTempFolder(), error)) return false;
    RemoveWorkFolder();
    if (EnsurePrivateFolder(WorkFolder(), error)) return true;
    struct stat st {};
    if (attempt == 2 || ::stat(WithoutSlash(PrivateTempFolder()).c_str(), &st) == 0) return false;
  }
}

void RemovePrivateFolderIfEmpty() { ::rmdir(WithoutSlash(PrivateTempFolder()).c_str()); }

}  // namespace ks
