// libFuzzer target: the screen image decoder over arbitrary streams. Every
// input must decode or fail without touching memory outside the bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "lib/link/results/screen_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bitmap lives on the heap at exactly its size, so that AddressSanitizer
  // catches a write of a single byte past it.
  auto bmp = std::make_unique<uint8_t[]>(zelvo::kScreenBmpSize);
  size_t used = 0;
  bool ok = zelvo::DecodeScreenImage(data, size, bmp.get(), &used);
  if (used > size) std::abort();
  if (ok && (bmp[0] != 'B' || bmp[1] != 'M')) std::abort();
  return 0;
}
