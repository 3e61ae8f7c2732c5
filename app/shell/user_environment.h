// The environment the user started the program with. The program sets a few
// variables for itself (LANGUAGE, so gettext finds the catalogue of
// KESTRUM_TAVIK_LANG; the record database's own), which must not change the
// language or the set-up of a program it starts for the user (a viewer).
#pragma once

namespace ks::shell {

// Keeps a copy of the process's environment as it is now: main calls it
// before anything sets a variable.
void KeepUserEnvironment();

// The kept environment, for a program started for the user; the process's
// own when none was kept.
char* const* UserEnvironment();

}  // namespace ks::shell
