#include "app/platform/ended_process_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace ks::io {

namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool ProcessHasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

pid_t PidOfName(std::string_view rest, PidTail tail) {
  std::string_view digits = rest;
  if (tail == PidTail::Counter) {
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !AllDigits(rest.substr(dash + 1))) return 0;
    digits = rest.substr(0, dash);
  }
  if (!AllDigits(digits) || digits.size() > 10) return 0;
  long pid = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (res.ec != std::errc() || pid <= 0 || pid != static_cast<pid_t>(pid)) return 0;
  return static_cast<pid_t>(pid);
}

int SweepEndedProcessEntries(const std::string& folder, std::string_view prefix, PidTail tail,
                             const std::function<bool(const EndedProcessEntry&)>& remove) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const int folderFd = ::dirfd(dir);
  const std::string slashed = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const pid_t pid = PidOfName(name.substr(prefix.size()), tail);
    if (pid == 0 || pid == ::getpid() || !ProcessHasEnded(pid)) continue;
    if (remove(EndedProcessEntry{folderFd, e->d_name, slashed + e->d_name, pid})) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace ks::io
