// The one notice of a run whose settings could not be read whole or could not
// be written: the settings store tells its first problem, the program shows it.
#pragma once

#include <string>

#include "app/platform/settings_store.h"

namespace ks::shell {

// The notice's text: what it means for the run, then the file and why, in
// the program's language (a reason of the system as the system gives it).
std::string SettingsProblemText(const settings::Problem& problem);

// Shows the store's first problem in a message box once the event loop runs
// (a problem met before, at once then). A batch run shows nothing: the store
// has told standard error, and nobody closes a box there.
void InstallSettingsProblemNotice(bool batch);

}  // namespace ks::shell
