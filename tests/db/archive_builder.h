// Archive bytes built by hand, apart from the library's writer: a little-endian
// byte appender and the pieces of an archive, spelled out field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ks::dbtest {

class ArchiveBytes {
 public:
  ArchiveBytes& u8(uint8_t v) { return raw(&v, 1); }
  ArchiveBytes& u16(uint16_t v) { return raw(&v, 2); }
  ArchiveBytes& u32(uint32_t v) { return raw(&v, 4); }
  ArchiveBytes& i32(int32_t v) { return raw(&v, 4); }
  ArchiveBytes& u64(uint64_t v) { return raw(&v, 8); }
  ArchiveBytes& f32(float v) { return raw(&v, 4); }
  ArchiveBytes& f64(double v) { return raw(&v, 8); }
  ArchiveBytes& zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  ArchiveBytes& text(const std::string& s) { return raw(s.data(), s.size()); }
  // The tracking byte and class version before a class's first object.
  ArchiveBytes& preamble() { return u8(0).u32(0); }
  ArchiveBytes& floats(std::initializer_list<float> v) {
    u32(static_cast<uint32_t>(v.size()));
    for (float f : v) f32(f);
    return *this;
  }
  ArchiveBytes& words(std::initializer_list<uint32_t> v) {
    u32(static_cast<uint32_t>(v.size()));
    for (uint32_t w : v) u32(w);
    return *this;
  }
  ArchiveBytes& raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  size_t size() const { return bytes.size(); }

  std::vector<uint8_t> bytes;
};

// The archive header of a 32-bit build.
inline void AppendArchiveHeader(ArchiveBytes& b) {
  b.u32(22).text("serialization::archive").u16(11).u8(4).u8(4).u8(4).u8(8).i32(1);
}

// The header record with only the two texts, the device type, the two 16-bit
// values and the item count set; it comes first, so its classes are new.
inline void AppendHeaderRecord(ArchiveBytes& b, const std::string& firstText, char deviceType,
                               const std::string& text304, uint16_t value322, uint32_t itemCount, uint16_t value372) {
  b.preamble();                                                               // the header record's class
  b.u32(0).u64(0);                                                            // 0 and 8
  b.preamble().u32(static_cast<uint32_t>(firstText.size())).text(firstText);  // first text, text class new
  for (int i = 1; i < 8; ++i) b.u32(0);                                       // seven empty texts
  b.u8(static_cast<uint8_t>(deviceType));                                     // 112
  b.zeros(40);                                                                // ten values at 116..152
  b.u32(0);                                                                   // 172
  for (int i = 0; i < 3; ++i) b.u32(8).zeros(32);                             // three word arrays
  for (int i = 0; i < 2; ++i) b.u32(8).zeros(8);                              // two byte arrays
  b.zeros(12);                                                                // 288, 292, 296
  b.u8(0);                                                                    // 300
  b.u32(static_cast<uint32_t>(text304.size())).text(text304);                 // 304
  b.u32(0);                                                                   // 316
  b.u8(0);                                                                    // 320
  b.u16(value322);                                                            // 322
  b.zeros(16);                                                                // 324..336
  b.zeros(16);                                                                // 344, 352
  b.zeros(8);                                                                 // 360, 364
  b.u32(itemCount);                                                           // 368
  b.u16(value372);                                                            // 372
}

}  // namespace ks::dbtest
