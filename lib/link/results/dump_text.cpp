#include "lib/link/results/dump_text.h"

#include <locale.h>

#include <clocale>
#include <cstdarg>
#include <cstring>

#include "app/platform/le_io.h"

namespace zelvo {
namespace {

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

template <typename T>
bool ReadLe(std::FILE* in, T* v) {
  uint8_t b[sizeof(T)];
  if (std::fread(b, 1, sizeof b, in) != sizeof b) return false;
  *v = ks::io::LoadLE<T>(b);
  return true;
}

}  // namespace

void DumpText::Put(const char* fmt, ...) {
  locale_t c = CLocale();
  locale_t old = c ? uselocale(c) : static_cast<locale_t>(0);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(out_, fmt, ap);
  va_end(ap);
  if (c) uselocale(old);
}

bool DumpInput::U16(uint16_t* v) { return ReadLe(in_, v); }
bool DumpInput::U32(uint32_t* v) { return ReadLe(in_, v); }
bool DumpInput::I32(int32_t* v) { return ReadLe(in_, v); }
bool DumpInput::I64(int64_t* v) { return ReadLe(in_, v); }
bool DumpInput::F32(float* v) { return ReadLe(in_, v); }

bool DumpInput::Text(size_t width, std::string* out) {
  std::string raw(width, '\0');
  if (width && !Bytes(raw.data(), width)) return false;
  *out = raw.substr(0, raw.find('\0'));
  return true;
}

}  // namespace zelvo
