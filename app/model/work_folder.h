// The program's work folder: a private per-user folder
// ${TMPDIR:-/tmp}/Zelvo-<uid>/KestrumDB/ where the program and the instrument
// library keep their temporary and result files.
#pragma once

#include <string>

namespace ks {

// The work folder's path, always ending in "/" so callers append plain file
// names. Fixed at its first use (from TMPDIR and the scope at that moment).
const std::string& WorkFolder();

// Gives the work folder a scope before its first use: the program's folder is
// KestrumDB-<scope>/ (one per display, or per process without a display), so
// instances that run side by side never empty each other's folder. scope holds
// only letters, digits, '.', '-' and '_'; false (and nothing changed) when it
// does not, or when the folder is fixed already. Without a scope: KestrumDB/.
bool SetWorkFolderScope(const std::string& scope);

// The scope of a start without a display: its process, "p" + the process id.
std::string ProcessWorkFolderScope();

// Removes the work folders of process scope whose process has ended (a run
// without a display that was killed leaves its folder behind).
void RemoveWorkFoldersOfEndedProcesses();

// The private parent ${TMPDIR:-/tmp}/Zelvo-<uid>/ (a relative or empty TMPDIR counts as unset).
std::string PrivateTempFolder();

// Makes sure folder is a directory of our own with mode 0700: creates it when
// missing; refuses a symbolic link, a non-directory or a folder of another
// user; narrows a wider mode of a folder of our own. false with *error set
// when the folder cannot be used.
bool EnsurePrivateFolder(const std::string& folder, std::string* error = nullptr);

// Deletes the work folder with everything in it and creates it again empty,
// private parent included. false when it is not there afterwards.
bool RecreateWorkFolder(std::string* error = nullptr);
// Deletes the work folder with everything in it (links are removed, never followed).
void RemoveWorkFolder();

// Removes the private parent when it is empty (the last start of the user that
// ends leaves no folder behind in TMPDIR); a start that makes its folders at
// that moment makes the parent again.
void RemovePrivateFolderIfEmpty();

}  // namespace ks
