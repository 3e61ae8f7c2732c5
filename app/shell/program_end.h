// The last step of the program's end.
#pragma once

namespace ks::shell {

// The process ends now with exitCode when a call of the instrument library
// still runs (one that did not return after the close's cancel): the library's
// own clean-up at exit must not run under it. Nothing otherwise.
void EndNowIfAnInstrumentCallRuns(int exitCode);

}  // namespace ks::shell
