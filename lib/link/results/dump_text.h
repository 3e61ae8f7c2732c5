// Shared pieces of the library's diagnostic text dumps: printf-style lines in
// the C locale (whatever locale the program runs under) and checked reads of
// the dumped file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kestrum/result_code.h"
#include "lib/link/results/tagged_file.h"

namespace zelvo {

class DumpText {
 public:
  explicit DumpText(std::FILE* out) : out_(out) {}
  // One printf-style piece of text, numbers formatted in the C locale.
  void Put(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* out_;
};

// Little-endian reads of the dumped file; false at its end.
class DumpInput {
 public:
  explicit DumpInput(std::FILE* in) : in_(in) {}
  bool Bytes(void* dst, size_t n) { return std::fread(dst, 1, n, in_) == n; }
  bool U8(uint8_t* v) { return Bytes(v, 1); }
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool I32(int32_t* v);
  bool I64(int64_t* v);
  bool F32(float* v);
  // A fixed-width text up to its first NUL.
  bool Text(size_t width, std::string* out);

 private:
  std::FILE* in_;
};

// The dump as a writer whose text dump is fn, so that the shared
// dump-to-file operation of OutputWriter runs it.
class FunctionDumpWriter : public OutputWriter {
 public:
  using Fn = bool (*)(std::FILE*, std::FILE*);
  explicit FunctionDumpWriter(Fn fn) : fn_(fn) {}
  bool DumpAsText(std::FILE* data, std::FILE* out) override { return fn_(data, out); }

 private:
  Fn fn_;
};

}  // namespace zelvo
