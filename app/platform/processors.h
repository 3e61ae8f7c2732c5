// How many processors this process may run on: the processors of its
// affinity mask (taskset, a container's or a scheduler's cpuset), not every
// processor of the machine. Each pool of worker threads takes its size from it.
#pragma once

namespace ks::platform {

// The processors of the calling thread's affinity mask; the machine's count
// where the mask cannot be read; at least 1.
int UsableProcessors();

}  // namespace ks::platform
