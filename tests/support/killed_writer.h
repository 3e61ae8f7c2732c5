// Killing a child process in the middle of a write through a replacement file,
// for the tests of what such a kill leaves behind.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace kstest {

// The names in folder.
inline std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// True while process pid holds a file of folder open other than except.
inline bool HoldsFileIn(pid_t pid, const std::string& folder, const std::string& except) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string to = std::filesystem::read_symlink(e.path(), ec).string();
    if (!ec && to.rfind(folder + "/", 0) == 0 && to != except) return true;
  }
  return false;
}

// Stops child, which writes except over and over, while it holds its
// temporary in folder open, and kills it there. Where the temporaries have no
// names (unnamed), only at a stop where folder shows nothing but before: an
// unnamed temporary gets a name only for the moment of its rename. True when
// it was killed so; the child has been waited for either way.
inline bool KillWhileItWrites(pid_t child, const std::string& folder, const std::string& except,
                              const std::set<std::string>& before, bool unnamed) {
  int status = 0;
  bool killed = false;
  for (int stop = 0; stop < 500 && !killed; ++stop) {
    while (!HoldsFileIn(child, folder, except)) {
      if (waitpid(child, &status, WNOHANG) == child) return false;  // it ended by itself
      ::usleep(200);
    }
    ::kill(child, SIGSTOP);
    waitpid(child, &status, WUNTRACED);
    if (HoldsFileIn(child, folder, except) && (!unnamed || NamesIn(folder) == before)) {
      ::kill(child, SIGKILL);
      killed = true;
    } else {
      ::kill(child, SIGCONT);
    }
  }
  if (!killed) ::kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return killed;
}

}  // namespace kstest
