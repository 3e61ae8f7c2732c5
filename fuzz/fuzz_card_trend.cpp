// libFuzzer target: one of the trend files of the card (see CardGroup::Trend)
// replaced by the input after its first byte, which chooses the file, and read
// through the instrument library's exports. Every input must give a result
// code; the sanitizers catch anything else.
#include <cstddef>
#include <cstdint>

#include "fuzz/card_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kfuzz::FuzzCardFile(kfuzz::CardGroup::Trend, data, size);
  return 0;
}
