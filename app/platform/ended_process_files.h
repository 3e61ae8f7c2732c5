// Files that processes leave behind under a name that carries their process
// id (a named temporary, a work folder of a run without a display): the one
// sweep that finds those whose process has ended, for each owner to remove
// in its own way.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace ks::io {

// What follows the process id in a name.
enum class PidTail {
  None,     // "<prefix><pid>"
  Counter,  // "<prefix><pid>-<n>", n decimal digits
};

// An entry of the folder swept.
struct EndedProcessEntry {
  int folderFd;      // the open folder, for the *at calls
  const char* name;  // the entry's name in it
  std::string path;  // folder + "/" + name
  pid_t pid;         // the process the name gives, which has ended
};

// Calls remove for each entry of folder named prefix, a process id and tail
// whose process has ended (never this process, nor one that runs or that this
// process may not signal). Returns how many calls answered true. A folder that
// cannot be read is passed over.
int SweepEndedProcessEntries(const std::string& folder, std::string_view prefix, PidTail tail,
                             const std::function<bool(const EndedProcessEntry&)>& remove);

// The process id at the start of rest as the names above write it ("<pid>"
// or "<pid>-<n>" by tail), or 0 when rest is not such a text.
pid_t PidOfName(std::string_view rest, PidTail tail);

}  // namespace ks::io
