// Builds a synthetic MEAS.ADM of revision 15/16 for tests: the monitor blocks
// as chunks (u32 id, u32 length, data), laid out from the store description on
// their own, apart from the library's tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace testlink {

class MeasAdmBuilder {
 public:
  struct Shape {
    uint32_t chunk, records, channels, values, width, recordSize, areas, area_size, recordsAt;
  };
  // Per monitor block type 0..6, then the small type 7.
  static const Shape& ShapeOf(uint32_t type) {
    static const Shape kShapes[8] = {
        {8, 2, 4, 1008, 2, 8184, 2, 384, 7248},  {9, 25, 3, 1008, 2, 6148, 2, 384, 7248},
        {11, 2, 4, 1008, 8, 32376, 0, 0, 6480},  {12, 1, 1, 60480, 2, 121020, 2, 22692, 51864},
        {13, 2, 1, 1008, 2, 2076, 2, 384, 7248}, {15, 2, 3, 1008, 2, 6148, 2, 384, 7248},
        {16, 2, 4, 1008, 2, 8184, 2, 384, 7248}, {23, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    if (type > 7) throw std::out_of_range("monitor type");
    return kShapes[type];
  }
  static size_t BlockBytes(uint32_t type) {
    const Shape& s = ShapeOf(type);
    return type == 7 ? 252 : s.recordsAt + s.records * s.recordSize;
  }

  explicit MeasAdmBuilder(uint32_t revision = 16) : revision_(revision) {
    for (uint32_t t = 0; t < 8; ++t) blocks_[t].assign(BlockBytes(t), 0);
  }

  std::vector<uint8_t>& Block(uint32_t type) { return blocks_.at(type); }

  void SetRecord(uint32_t type, uint32_t rec, uint32_t code, std::vector<uint8_t> present,
                 std::vector<float> factor = {}, std::vector<float> offset = {}) {
    uint8_t* r = RecordPtr(type, rec);
    std::memcpy(r, &code, 4);
    for (size_t c = 0; c < 4 && c < present.size(); ++c) r[4 + c] = present[c];
    for (size_t c = 0; c < 4 && c < factor.size(); ++c) std::memcpy(r + 8 + 4 * c, &factor[c], 4);
    for (size_t c = 0; c < 4 && c < offset.size(); ++c) std::memcpy(r + 24 + 4 * c, &offset[c], 4);
  }
  // One raw 16-bit value (types other than 2).
  void SetValue(uint32_t type, uint32_t rec, uint32_t ch, uint32_t i, uint16_t v) {
    const Shape& s = ShapeOf(type);
    std::memcpy(RecordPtr(type, rec) + 40 + ch * s.values * s.width + i * s.width, &v, 2);
  }
  // Type 2: minimum, maximum, average, status.
  void SetWords(uint32_t rec, uint32_t ch, uint32_t i, uint16_t mn, uint16_t mx, uint16_t avg, uint16_t st) {
    const Shape& s = ShapeOf(2);
    uint16_t w[4] = {mn, mx, avg, st};
    std::memcpy(RecordPtr(2, rec) + 40 + ch * s.values * s.width + i * s.width, w, 8);
  }
  // Sets bit i of bitmap A, B or C (0, 1, 2) of status area `area`.
  void SetStatusBit(uint32_t type, uint32_t area, int bitmap, uint32_t i) {
    const Shape& s = ShapeOf(type);
    size_t bm = s.area_size / 3;
    uint8_t* p = blocks_[type].data() + 6480 + area * s.area_size + bitmap * bm;
    uint32_t word;
    std::memcpy(&word, p + (i / 32) * 4, 4);
    word |= 1u << (i % 32);
    std::memcpy(p + (i / 32) * 4, &word, 4);
  }
  void SetValidCount(uint32_t type, uint32_t n) { std::memcpy(blocks_[type].data() + 52, &n, 4); }

  // The file: revision, a foreign chunk first, then the monitor chunks in
  // reverse order (a reader must find them by id).
  std::vector<uint8_t> Build(long shortenType = -1) const {
    std::vector<uint8_t> out;
    Put(out, revision_);
    Put(out, 2u);
    Put(out, 16u);
    out.resize(out.size() + 16, 0xAB);
    for (int t = 7; t >= 0; --t) {
      std::vector<uint8_t> data = blocks_.at(static_cast<uint32_t>(t));
      if (t == shortenType) data.resize(data.size() - 1);
      Put(out, ShapeOf(static_cast<uint32_t>(t)).chunk);
      Put(out, static_cast<uint32_t>(data.size()));
      out.insert(out.end(), data.begin(), data.end());
    }
    return out;
  }

 private:
  uint8_t* RecordPtr(uint32_t type, uint32_t rec) {
    const Shape& s = ShapeOf(type);
    if (rec >= s.records) throw std::out_of_range("record");
    return blocks_[type].data() + s.recordsAt + rec * s.recordSize;
  }
  static void Put(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  uint32_t revision_;
  std::map<uint32_t, std::vector<uint8_t>> blocks_;
};

}  // namespace testlink
