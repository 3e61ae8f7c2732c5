// The colour-preference forms' view of the main window and of its active
// measurement view, and their place in the program's start and end.
#pragma once

namespace ks::shell {

class TVP;

// Installs the main window as the forms' host (before the forms are made)
// and the forms' apply operation into the view's page services.
void InstallColourPreferences(TVP* main);
// Destroys the colour forms, in their creation order, while the main window
// still holds `TraceColorTable`, so each stores its colours; then removes the
// host. The main window's destructor runs it.
void DestroyColourForms(TVP* main);

}  // namespace ks::shell
