/*
 * Decodes fixed-size little-endian fields from a binary stream and prints formatted text.
 */
#include "lib/link/results/dump_text.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "app/platform/le_io.h"
#include "app/platform/numtext.h"

namespace zelvo {
namespace {

template <typename T>
bool ReadLe(std::FILE* in, T* v) {
  // The bytes are gathered first and decoded after, so *v keeps its old value when the input ends
  // inside the field.
  uint8_t b[sizeof(T)];
  if (std::fread(b, 1, sizeof b, in) != sizeof b) return false;
  *v = ks::io::LoadLE<T>(b);
  return true;
}

}  // namespace

void DumpText::Put(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = ks::num::FormatCList(fmt, ap);
  va_end(ap);
  std::fwrite(text.data(), 1, text.size(), out_);
}

bool DumpInput::U16(uint16_t* v) { return ReadLe(in_, v); }
bool DumpInput::U32(uint32_t* v) { return ReadLe(in_, v); }
bool DumpInput::I32(int32_t* v) { return ReadLe(in_, v); }
bool DumpInput::I64(int64_t* v) { return ReadLe(in_, v); }
bool DumpInput::F32(float* v) { return ReadLe(in_, v); }

// Uses up all width bytes even when a NUL comes early, so the next read starts at the following
// field. Without a NUL, find gives npos and the full width is kept.
bool DumpInput::Text(size_t width, std::string* out) {
  std::string raw(width, '\0');
  if (width && !Bytes(raw.data(), width)) return false;
  *out = raw.substr(0, raw.find('\0'));
  return true;
}

}  // namespace zelvo
