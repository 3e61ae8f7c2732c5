// libFuzzer target: one of the event files of the card (see CardGroup::Events)
// replaced by the input after its first byte, which chooses the file, and read
// through the instrument library's exports. Every input must give a result
// code; the sanitizers catch anything else.
#include <cstddef>
#include <cstdint>

#include "fuzz/card_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kfuzz::FuzzCardFile(kfuzz::CardGroup::Events, data, size);
  return 0;
}
