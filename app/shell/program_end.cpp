#include "app/shell/program_end.h"

#include <cstdio>
#include <cstdlib>

#include "app/download/instrument_library.h"

namespace ks::shell {

void EndNowIfAnInstrumentCallRuns(int exitCode) {
  if (zelvotavik::CallsRunning() == 0) return;
  std::fprintf(stderr, "An instrument call did not return after its cancel: the program ends without it.\n");
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace ks::shell
