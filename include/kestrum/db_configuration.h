// The header record of a database archive, as callers hand it to SaveToHXQX
// and get it back from ReadConfiguration. Unrelated to the program's
// measurement configuration. The library reads only the device type and the
// item count; every other field is carried through as the writer set it.
//
// Texts are unbounded_array<char>: a count, a reserved word and a pointer to
// that many bytes (no terminator). The pointer is native width, so the image
// is 408 bytes here; the archive form does not depend on it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ks::db {

template <typename T>
struct unbounded_array {
  uint32_t count;
  uint32_t reserved;
  T* data;
};
static_assert(sizeof(unbounded_array<char>) == 8 + sizeof(void*));

struct Configuration {
  int32_t value0;
  uint8_t pad0[4];
  int64_t value8;
  unbounded_array<char> texts[8];
  char deviceType;
  uint8_t pad1[3];
  int32_t values10[10];
  uint8_t notStored16[16];
  int32_t value172;
  int32_t wordArrays[3][8];
  uint8_t byteArrays[2][8];
  int32_t values288[3];
  uint8_t value300;
  uint8_t pad2[3];
  unbounded_array<char> text304;
  int32_t value316;
  uint8_t value320;
  uint8_t pad3;
  uint16_t value322;
  int32_t values324[4];
  int64_t values344[2];
  int32_t values360[2];
  int32_t itemCount;
  uint16_t value372;
  uint8_t pad4[2];
};

static_assert(sizeof(void*) != 8 || sizeof(Configuration) == 408);
static_assert(sizeof(void*) != 8 || offsetof(Configuration, deviceType) == 144);
static_assert(sizeof(void*) != 8 || offsetof(Configuration, itemCount) == 400);

}  // namespace ks::db
