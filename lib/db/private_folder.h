// The private per-user temporary folder ${TMPDIR:-/tmp}/Zelvo-<uid>.
#pragma once

#include <string>

namespace ks::db {

// Creates the folder with mode 0700 when it is absent and checks that it is a
// real folder (not a symbolic link) owned by this user and closed to others.
// Returns its absolute path; throws std::runtime_error when it cannot be used.
std::string PrivateTempFolder();

}  // namespace ks::db
