// libFuzzer target: the database library's archive reader (OpenHXQX,
// ReadConfiguration, ReadNext, ReadScreen) on a file of the input's bytes.
// Every input must read or fail cleanly; the records and screens handed out
// are read whole, so that AddressSanitizer sees any that is shorter than it
// claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_folder.h"
#include "kestrum/kestrum_db_api.h"
#include "kestrum/record_images.h"

namespace {

uint64_t Sum(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  uint64_t s = 0;
  for (size_t i = 0; i < n; ++i) s += b[i];
  return s;
}

// A record handed out, read whole at the size of its family's image.
uint64_t SumRecord(const void* r) {
  const uint8_t code = static_cast<const uint8_t*>(r)[ks::db::kTypeCodeOffset];
  if (code >= ks::db::kRecordCodeCount || !ks::db::kCodeImages[code].stored) std::abort();
  return Sum(r, ks::db::FamilyRecordSize(ks::db::kCodeImages[code].family));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = kfuzz::FuzzFolder() + "/input.hxqx";
  kfuzz::WriteBytes(path, data, size);
  const int32_t h = InitiateDBInstance();
  if (h == 0) std::abort();
  volatile uint64_t seen = 0;
  if (OpenHXQX(h, path.c_str()) == 1) {
    const ks::db::Configuration header = ReadConfiguration(h);
    for (const auto& t : header.texts)
      if (t.count) seen = seen + Sum(t.data, t.count);
    if (header.text304.count) seen = seen + Sum(header.text304.data, header.text304.count);
    // At most one item per byte of the file: every item takes at least ten.
    for (int64_t i = 0; i < header.itemCount && i < static_cast<int64_t>(size); ++i)
      if (const void* r = ReadNext(h)) seen = seen + SumRecord(r);
    while (const void* s = ReadScreen(h)) {
      const auto* screen = static_cast<const ks::db::layout::ScreenImage*>(s);
      seen = seen + Sum(screen->bytes, screen->length);
    }
    for (int32_t i = 0; i < GetSize(h); ++i)
      if (const void* r = GetItem(h, i)) seen = seen + SumRecord(r);
    ReadEnd(h);
  }
  Clear(h);
  return 0;
}
