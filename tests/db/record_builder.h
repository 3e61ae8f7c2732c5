// Test records: the 16-byte header (time stamp, type code, mask) followed by
// bytes from a seed, in the size of the code's record class. The size table
// here is the test's own, kept apart from the library's.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace ks::dbtest {

inline uint32_t RecordBytesOfCode(uint32_t c) {
  auto in = [c](uint32_t a, uint32_t b) { return c >= a && c <= b; };
  if (c == 69) return 16;
  if (c == 66) return 24;
  if (c == 108) return 64;
  if (c == 82) return 848;
  if (c == 6 || c == 13 || c == 57 || c == 70 || c == 73 || c == 83 || c == 85 || in(88, 90) || c == 106 || c == 116 ||
      c == 117 || in(120, 122) || c == 128 || in(130, 134) || c == 142 || in(171, 175) || in(177, 182))
    return 32;
  if (c == 68 || c == 80) return 48;
  if (c == 53 || c == 75 || c == 76 || c == 107) return 104;
  if (c == 65 || in(97, 99) || c == 105) return 1712;
  if (c == 48) return 2024;
  if (in(92, 94) || c == 102 || c == 103 || c == 112) return 4976;
  if (c == 84) return 41056;
  if (c == 95) return 364928;
  return 184;
}

// Codes of which the database keeps no copy.
inline bool CodeWithoutCopy(uint32_t c) { return c == 66 || c == 69 || c == 82 || c == 108; }

// Fills buf with the record of the code: every byte after the code depends on the seed.
inline void BuildRecord(std::vector<uint8_t>& buf, uint8_t code, double time, uint64_t seed) {
  buf.resize(RecordBytesOfCode(code));
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E5Dull;
  for (size_t i = 0; i < buf.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const size_t n = buf.size() - i < 8 ? buf.size() - i : 8;
    std::memcpy(buf.data() + i, &x, n);
  }
  std::memcpy(buf.data(), &time, 8);
  buf[8] = code;
}

// The code of the i-th record of the mixed sequence: mostly trend records, now
// and then every other family, the large ones rarely.
inline uint8_t MixedCode(uint64_t i) {
  if (i % 10007 == 5) return 95;
  if (i % 1009 == 7) return 84;
  if (i % 499 == 3) return 48;
  if (i % 97 == 11) return 92 + static_cast<uint8_t>(i % 3);
  if (i % 53 == 1) return 65;
  static const uint8_t kSmall[] = {0,   1,  2,  6,  53,  68, 73, 83,  85,  80,  106,
                                   131, 66, 69, 82, 108, 3,  77, 184, 150, 107, 182};
  return kSmall[(i * 7 + i / 3) % sizeof(kSmall)];
}

}  // namespace ks::dbtest
