/*
 * Copies the process's environment into storage of its own and hands it out as a null-terminated
 * array; a later copy frees the earlier one and its pointers.
 */
#include "app/shell/user_environment.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace ks::shell {

namespace {

struct KeptEnvironment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;  // into entries, ending in nullptr
};

KeptEnvironment* gKept = nullptr;

}  // namespace

void KeepUserEnvironment() {
  auto* kept = new KeptEnvironment;
  for (char** e = environ; e && *e; ++e) kept->entries.emplace_back(*e);
  // Only after the entries are complete, since a growing vector may move their characters.
  for (std::string& entry : kept->entries) kept->pointers.push_back(entry.data());
  kept->pointers.push_back(nullptr);
  delete gKept;
  gKept = kept;
}

char* const* UserEnvironment() { return gKept ? gKept->pointers.data() : environ; }

}  // namespace ks::shell
