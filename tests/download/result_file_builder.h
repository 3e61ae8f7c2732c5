// Result files of the instrument library for the decoder tests, laid out from
// the files' descriptions (tag words, fields, end blocks), apart from the
// library's writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fake {

class ResultFile {
 public:
  ResultFile& u8(uint8_t v) { return raw(&v, 1); }
  ResultFile& u16(uint16_t v) { return raw(&v, 2); }
  ResultFile& u32(uint32_t v) { return raw(&v, 4); }
  ResultFile& u64(uint64_t v) { return raw(&v, 8); }
  ResultFile& f32(float v) { return raw(&v, 4); }
  ResultFile& tag(uint16_t tag, uint16_t low = 0) { return u16(static_cast<uint16_t>(tag << 5 | low)); }
  ResultFile& text(const std::string& s, size_t n) {
    std::string t = s;
    t.resize(n, '\0');
    return raw(t.data(), n);
  }
  ResultFile& raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  // Tag 288, an item count and a CRC; the decoders check neither.
  ResultFile& end(uint32_t count = 0) { return tag(288).u32(count).u16(0xBEEF); }
  void Write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> bytes;
};

// One store-list entry: tags 256..259.
inline void StoreListEntry(ResultFile& f, uint16_t id, uint8_t h, uint8_t m, uint8_t s, uint16_t ms, uint16_t year,
                           uint8_t month, uint8_t day, const std::string& name, uint16_t idTag = 256) {
  f.tag(idTag).u16(id).tag(257).u8(h).u8(m).u8(s).u16(ms).tag(258).u16(year).u8(month).u8(day).tag(259).text(name, 40);
}

// Section A of an overview up to the scaling entries.
struct OverviewHead {
  uint8_t topology = 0;
  uint32_t storeVersion = 16;
  uint16_t fdin = 0;
  uint16_t parameterCount = 0;
  uint32_t duration = 0;
  uint32_t interval = 9;
  uint64_t startMs = 0, stopMs = 0;
  uint32_t appMode = 15;
  uint64_t firstPixelMs = 0;
  // A tag to write in place of the one at position `wrongAt` (0..10), if any.
  int wrongAt = -1;
  uint16_t wrongTag = 0;

  void Write(ResultFile& f) const {
    const uint16_t tags[11] = {260, 280, 279, 261, 262, 257, 263, 265, 278, 264, 265};
    auto t = [&](int i) { f.tag(i == wrongAt ? wrongTag : tags[i]); };
    t(0), f.u8(topology);
    t(1), f.u32(storeVersion);
    t(2), f.u16(fdin);
    t(3), f.u16(parameterCount);
    t(4), f.u32(duration);
    t(5), f.u8(1).u8(2).u8(3).u16(4);
    t(6), f.u32(interval);
    t(7), f.u64(startMs);
    t(8), f.u64(stopMs);
    t(9), f.u32(appMode);
    t(10), f.u64(firstPixelMs);
  }
};

inline void Scaling(ResultFile& f, int32_t id, uint16_t channel, float factor, float offset) {
  f.tag(static_cast<uint16_t>(304 + id), channel).f32(factor).f32(offset);
}
inline void Pixel(ResultFile& f, int32_t id, uint16_t channel, uint16_t r1, uint16_t r2, uint16_t r3, uint16_t r4) {
  f.tag(static_cast<uint16_t>(304 + id), channel).u16(r1).u16(r2).u16(r3).u16(r4);
}

}  // namespace fake
