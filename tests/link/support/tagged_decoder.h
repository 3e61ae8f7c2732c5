// A decoder of the library's tagged result files for tests, written from the
// file descriptions on its own (it does not use the library's tag header), so
// that a misreading cannot hide in writer and reader alike.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace testlink {

struct Block {
  uint16_t tag = 0;
  uint16_t sub = 0;
  std::vector<uint8_t> value;

  template <typename T>
  T at(size_t off) const {
    if (off + sizeof(T) > value.size()) throw std::runtime_error("value read past its block");
    T v;
    std::memcpy(&v, value.data() + off, sizeof v);
    return v;
  }
};

struct Section {
  std::vector<Block> blocks;
  uint32_t storedCount = 0;
  uint16_t storedCrc = 0;
  uint16_t computedCrc = 0;
  uint32_t countedBlocks = 0;  // blocks other than the scaling block
};

struct Decoded {
  bool hasLeadingCount = false;
  uint16_t leadingCount = 0;
  std::vector<Section> sections;
};

inline uint16_t ReferenceCrc(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// Width of a block's value by its tag number.
inline size_t ValueWidth(uint16_t tag) {
  switch (tag) {
    case 256: return 2;   // store id
    case 257: return 5;   // h, m, s, u16 ms
    case 258: return 4;   // u16 year, month, day
    case 259: return 40;  // description
    case 260: return 1;   // configuration
    case 261: return 2;   // number of parameters
    case 262:
    case 263:
    case 264: return 4;  // duration, interval, application mode
    case 265:
    case 278: return 8;  // start / first pixel / stop time
    case 266: return 4;  // number of pixels
    case 267:
    case 268:
    case 269:
    case 270: return 2;
    case 271: return 24;    // event: i64, f32, i64, u32
    case 272: return 10;    // sample: i64, i16
    case 273: return 16;    // half cycle: i64, 4 x u16
    case 279: return 2;     // fDin
    case 280: return 4;     // store version
    case 1280: return 128;  // scaling block
    default:
      if (tag >= 304 && tag < 1280) return 8;  // parameter: 2 x f32 or 4 x u16
      throw std::runtime_error("unknown tag " + std::to_string(tag));
  }
}

// Decodes a whole file. leadingCount: the file starts with an untagged u16.
inline Decoded DecodeTaggedFile(const std::vector<uint8_t>& bytes, bool leadingCount) {
  Decoded d;
  size_t at = 0;
  auto need = [&](size_t n) {
    if (at + n > bytes.size()) throw std::runtime_error("file ends inside a block at " + std::to_string(at));
  };
  if (leadingCount) {
    need(2);
    d.hasLeadingCount = true;
    d.leadingCount = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    at = 2;
  }
  Section cur;
  size_t sectionStart = at;
  while (at < bytes.size()) {
    need(2);
    uint16_t word = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    uint16_t tag = word >> 5;
    if (tag == 288) {
      need(8);
      cur.computedCrc = ReferenceCrc(bytes.data() + sectionStart, at - sectionStart);
      std::memcpy(&cur.storedCount, bytes.data() + at + 2, 4);
      std::memcpy(&cur.storedCrc, bytes.data() + at + 6, 2);
      at += 8;
      d.sections.push_back(std::move(cur));
      cur = Section{};
      sectionStart = at;
      continue;
    }
    size_t w = ValueWidth(tag);
    need(2 + w);
    Block b;
    b.tag = tag;
    b.sub = word & 0x1F;
    b.value.assign(bytes.begin() + static_cast<long>(at + 2), bytes.begin() + static_cast<long>(at + 2 + w));
    if (tag != 1280) ++cur.countedBlocks;
    cur.blocks.push_back(std::move(b));
    at += 2 + w;
  }
  if (!cur.blocks.empty()) throw std::runtime_error("section without its final block");
  return d;
}

}  // namespace testlink
