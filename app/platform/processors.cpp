#include "app/platform/processors.h"

#include <sched.h>

#include <thread>

namespace ks::platform {

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                               : static_cast<int>(std::thread::hardware_concurrency());
  return processors > 0 ? processors : 1;
}

}  // namespace ks::platform
