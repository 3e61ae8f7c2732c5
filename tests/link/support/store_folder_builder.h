// Builds instrument store folders for tests from the store's file layouts,
// apart from the library's readers: "SETUP.BIN" (revision 16, fields placed
// by their file offsets), "MEAS.ADM" with its scaling chunk, the index files
// and the trend files of a data store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/link/support/temp_folder.h"

namespace testlink {

class Bytes {
 public:
  Bytes& u8(uint8_t v) { return raw(&v, 1); }
  Bytes& u16(uint16_t v) { return raw(&v, 2); }
  Bytes& u32(uint32_t v) { return raw(&v, 4); }
  Bytes& f32(float v) { return raw(&v, 4); }
  Bytes& raw(const void* p, size_t n) {
    s.append(static_cast<const char*>(p), n);
    return *this;
  }
  Bytes& zeros(size_t n) {
    s.append(n, '\0');
    return *this;
  }
  template <typename T>
  void put(size_t at, T v) {
    if (at + sizeof v > s.size()) s.resize(at + sizeof v, '\0');
    std::memcpy(&s[at], &v, sizeof v);
  }
  std::string s;
};

// A revision-16 SETUP.BIN: u32 revision, 44-byte header, 432-byte device
// block, the 12 + 4 bytes behind it, then the setup areas in one run.
class SetupFile {
 public:
  static constexpr size_t kFileSize = 4 + 6416;
  SetupFile() {
    b.put<uint32_t>(0, 16);
    b.s.resize(kFileSize, '\0');
  }
  SetupFile& kind(uint32_t k) { return at(4, k); }
  SetupFile& title(const std::string& t) {
    std::memcpy(&b.s[8], t.data(), std::min<size_t>(t.size(), 40));
    return *this;
  }
  // Start-time block of the head (file offset 484) and the logger start.
  SetupFile& start(uint32_t seconds, uint16_t ms) {
    b.put<uint32_t>(484, seconds);
    b.put<uint16_t>(488, ms);
    field(476, seconds);
    return field(480, ms);
  }
  SetupFile& stop(uint32_t seconds, uint32_t ms) { return field(1708, seconds).field(1712, ms); }
  SetupFile& configuration(uint32_t v) { return field(76, v); }
  SetupFile& fdin(uint32_t v) { return field(88, v); }
  SetupFile& mode(uint32_t v) { return field(184, v); }
  SetupFile& rows(uint16_t v) {
    b.put<uint16_t>(196 + kShift, v);
    return *this;
  }
  SetupFile& inrush(uint32_t v) { return field(384, v); }
  SetupFile& duration(uint32_t v) { return field(468, v); }
  SetupFile& interval(uint32_t v) { return field(472, v); }
  SetupFile& mask(size_t row, uint8_t m) {
    b.s[5684 + kShift + row] = static_cast<char>(m);
    return *this;
  }
  SetupFile& revision(uint32_t r) { return at(0, r); }
  std::string bytes() const { return b.s; }

 private:
  // Decoded-setup offsets from 72 on lie 424 bytes further into the file.
  static constexpr size_t kShift = 424;
  SetupFile& field(size_t decoded, uint32_t v) {
    b.put<uint32_t>(decoded + kShift, v);
    return *this;
  }
  SetupFile& at(size_t file, uint32_t v) {
    b.put<uint32_t>(file, v);
    return *this;
  }
  Bytes b;
};

// Chunk 21 of MEAS.ADM (revision 16): the third pixel value and the 150 x 4
// scaling elements.
class ScalingAdm {
 public:
  ScalingAdm() { elements_.resize(150 * 4 * 16, '\0'); }
  ScalingAdm& third(uint32_t v) {
    third_ = v;
    return *this;
  }
  ScalingAdm& element(size_t row, size_t ch, uint32_t id, uint16_t harmonic, float factor, float offset) {
    Bytes e;
    e.u32(id).u16(harmonic).u16(0).f32(factor).f32(offset);
    std::memcpy(&elements_[(row * 4 + ch) * 16], e.s.data(), 16);
    return *this;
  }
  std::string bytes() const {
    Bytes data;
    data.zeros(40).u32(third_).zeros(8).raw(elements_.data(), elements_.size()).zeros(136 + 52);
    Bytes f;
    f.u32(16).u32(99).u32(4).u32(0);  // an unrelated chunk first
    f.u32(21).u32(static_cast<uint32_t>(data.s.size())).raw(data.s.data(), data.s.size());
    return f.s;
  }

 private:
  uint32_t third_ = 0;
  std::string elements_;
};

inline std::string IndexFile(const std::vector<uint32_t>& ids, uint32_t revision = 16) {
  Bytes b;
  b.u32(revision);
  for (uint32_t id : ids) b.u32(id);
  return b.s;
}

struct TrendIndexRow {
  uint16_t file, rows;
  uint32_t startS;
  uint16_t startMs;
  uint32_t end_s;
  uint16_t endMs;
};
inline std::string TrendIndex(const std::vector<TrendIndexRow>& rows, bool end_mark = true) {
  Bytes b;
  b.u32(16);
  for (const TrendIndexRow& r : rows)
    b.u16(r.file).u16(r.rows).u32(r.startS).u16(r.startMs).u8(0).u8(0).u32(r.end_s).u16(r.endMs).u8(0).u8(0);
  if (end_mark) b.u16(0xFFFF).zeros(18);
  return b.s;
}

// Trend or overview data: u32 revision, then per record and value w0..w3 as
// value(record, value index, word).
template <typename F>
std::string ValueFile(uint32_t records, uint32_t values, F value) {
  Bytes b;
  b.u32(16);
  for (uint32_t r = 0; r < records; ++r)
    for (uint32_t v = 0; v < values; ++v)
      for (uint32_t w = 0; w < 4; ++w) b.u16(value(r, v, w));
  return b.s;
}

inline std::string DataFolder(const std::string& root, uint32_t id) {
  char name[16];
  std::snprintf(name, sizeof name, "DAT%05u", id);
  return root + "/" + name;
}

}  // namespace testlink
