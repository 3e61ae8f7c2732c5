// A synthetic data store for tests: SETUP.BIN, LIMITS.BIN and MEAS.ADM of
// any data revision, laid out from the descriptions of the instrument's files
// on their own (nothing here comes from the library's headers), and a store
// tree "<root>/DAT%05u/" on disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testlink {

inline void PutU16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  if (at + 2 > v.size()) throw std::out_of_range("u16 outside the image");
  std::memcpy(v.data() + at, &x, 2);
}
inline void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  if (at + 4 > v.size()) throw std::out_of_range("u32 outside the image");
  std::memcpy(v.data() + at, &x, 4);
}
inline void PutF32(std::vector<uint8_t>& v, size_t at, float x) {
  if (at + 4 > v.size()) throw std::out_of_range("f32 outside the image");
  std::memcpy(v.data() + at, &x, 4);
}
inline void PutText(std::vector<uint8_t>& v, size_t at, const std::string& s) {
  if (at + s.size() > v.size()) throw std::out_of_range("text outside the image");
  std::memcpy(v.data() + at, s.data(), s.size());
}
inline void AppendU32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Filler byte of file offset i: never 0, so that a copied byte is told from a
// cleared one.
inline uint8_t Pattern(size_t i, uint32_t seed) { return static_cast<uint8_t>(1 + (i * 31 + seed * 7) % 251); }

// ---------------------------------------------------------------------------
// SETUP.BIN: u32 revision, 44-byte header (u32 kind, 40-byte title), the
// 432-byte device texts (revisions 13..16), 12 bytes (spare, version, spare
// u16, u32 start seconds, u16 ms, flag, spare), 4 bytes, then the body
// sections A, B, C, then 4 + 144/148 + 4 + 4 bytes.
struct SetupImage {
  uint32_t revision;
  std::vector<uint8_t> bytes;

  bool HasDevice() const { return revision >= 13 && revision <= 16; }
  size_t H() const { return HasDevice() ? 480 : 48; }  // file offset of the 12-byte block
  size_t SectionA() const { return H() + 16; }
  size_t LengthA() const { return revision == 16 ? 5764 : 1636; }
  size_t LengthB() const { return revision == 16 ? 0 : revision <= 2 ? 1328 : revision <= 12 ? 1336 : 1340; }
  size_t LengthC() const { return revision == 16 ? 0 : 2612; }
  size_t SectionB() const { return SectionA() + LengthA(); }
  size_t SectionC() const { return SectionB() + LengthB(); }
  size_t Tail() const { return SectionC() + LengthC(); }
  size_t UiLength() const { return revision <= 2 ? 144 : 148; }

  static size_t BodyAfterRevision(uint32_t r) {
    if (r == 1 || r == 2) return 5792;
    if (r == 11 || r == 12) return 5804;
    if (r >= 13 && r <= 15) return 6240;
    if (r == 16) return 6416;
    return 6416;  // an unknown revision gets the longest body
  }

  explicit SetupImage(uint32_t rev) : revision(rev), bytes(4 + BodyAfterRevision(rev)) {
    for (size_t i = 4; i < bytes.size(); ++i) bytes[i] = Pattern(i, rev);
    PutU32(bytes, 0, rev);
  }
  void Kind(uint32_t k) { PutU32(bytes, 4, k); }
  void Title(const std::string& t) {
    std::memset(bytes.data() + 8, 0, 40);
    PutText(bytes, 8, t);
  }
  // Device texts: serial, type, firmware version, date, (unused), sub-version,
  // owner, site, address.
  void Device(const std::string& serial, const std::string& type, const std::string& sw = "1.0",
              const std::string& date = "2020-01-01", const std::string& sub = "a", const std::string& owner = "Owner",
              const std::string& site = "Site", const std::string& address = "Street 1") {
    if (!HasDevice()) throw std::logic_error("revision without device texts");
    std::memset(bytes.data() + 48, 0, 432);
    PutText(bytes, 48, serial);
    PutText(bytes, 80, type);
    PutText(bytes, 112, sw);
    PutText(bytes, 144, date);
    PutText(bytes, 208, sub);
    PutText(bytes, 240, owner);
    PutText(bytes, 320, site);
    PutText(bytes, 400, address);
  }
  void Version(uint8_t v) { bytes[H() + 1] = v; }
  void Start(uint32_t seconds, uint16_t ms) {
    PutU32(bytes, H() + 4, seconds);
    PutU16(bytes, H() + 8, ms);
  }
  // A field of the setup body given by its place in sections A..C counted
  // from the start of section A as the current layout lays it out (offsets of
  // the decoded setup minus 72); false when this revision does not carry it.
  bool BodyField(size_t decodedOffset, const void* src, size_t n) {
    size_t at;
    if (!BodyPlace(decodedOffset, n, &at)) return false;
    std::memcpy(bytes.data() + at, src, n);
    return true;
  }
  bool BodyU32(size_t decodedOffset, uint32_t v) { return BodyField(decodedOffset, &v, 4); }
  bool BodyU16(size_t decodedOffset, uint16_t v) { return BodyField(decodedOffset, &v, 2); }
  bool BodyPlace(size_t decoded, size_t n, size_t* at) const {
    if (decoded >= 72 && decoded + n <= 72 + LengthA()) {
      *at = SectionA() + (decoded - 72);
      return true;
    }
    if (decoded >= 1716 && decoded + n <= 1716 + LengthB()) {
      *at = SectionB() + (decoded - 1716);
      return true;
    }
    if (decoded >= 3224 && decoded + n <= 3224 + LengthC()) {
      *at = SectionC() + (decoded - 3224);
      return true;
    }
    return false;
  }
  // The user-interface settings (decoded offset 5840 on).
  void Ui(size_t decodedOffset, const void* src, size_t n) {
    const size_t k = decodedOffset - 5840;
    if (k + n > UiLength()) throw std::out_of_range("user-interface field");
    std::memcpy(bytes.data() + Tail() + 4 + k, src, n);
  }
};

// ---------------------------------------------------------------------------
// LIMITS.BIN: u32 revision, u32, 40-byte name, device texts (13..16), then
// the record: 500 bytes (1, 2, 11..14) or 528 (15, 16).
inline std::vector<uint8_t> LimitsImage(uint32_t rev, size_t recordSize = 0) {
  const bool dev = rev >= 13 && rev <= 16;
  if (recordSize == 0) recordSize = (rev == 15 || rev == 16) ? 528 : 500;
  std::vector<uint8_t> v(48 + (dev ? 432 : 0) + recordSize);
  for (size_t i = 0; i < v.size(); ++i) v[i] = Pattern(i, rev + 100);
  PutU32(v, 0, rev);
  return v;
}
inline size_t LimitsRecordAt(uint32_t rev) { return (rev >= 13 && rev <= 16) ? 480 : 48; }

// ---------------------------------------------------------------------------
// MEAS.ADM of revisions 11..16: u32 revision, then chunks (u32 id, u32 data
// length, data) in the order added.
class ChunkedAdm {
 public:
  explicit ChunkedAdm(uint32_t rev) : rev_(rev) {}
  std::vector<uint8_t>& Add(uint32_t id, size_t length) {
    chunks_.push_back({id, std::vector<uint8_t>(length, 0)});
    return chunks_.back().data;
  }
  std::vector<uint8_t>& Chunk(uint32_t id) {
    for (auto& c : chunks_)
      if (c.id == id) return c.data;
    throw std::out_of_range("no such chunk");
  }
  // A chunk whose stated length differs from its data (a damaged file).
  void StateLength(uint32_t id, uint32_t length) {
    for (auto& c : chunks_)
      if (c.id == id) c.stated = length;
  }
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out;
    AppendU32(out, rev_);
    for (const auto& c : chunks_) {
      AppendU32(out, c.id);
      AppendU32(out, c.stated ? c.stated : static_cast<uint32_t>(c.data.size()));
      out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
  }

 private:
  struct C {
    uint32_t id;
    std::vector<uint8_t> data;
    uint32_t stated = 0;
  };
  uint32_t rev_;
  std::vector<C> chunks_;
};

// Chunk 21: 40 bytes, u32 third pixel value, 8 bytes, 150 rows x 4 channels of
// 16-byte elements (u32 id, u16 harmonic number, u16, f32 factor, f32
// offset), the event counters at 9704 (2 x 15 or 2 x 17 u32).
struct ScalingChunk {
  static constexpr size_t kPixel = 40, kTable = 52, kCounters = 9704;
  static size_t Length(uint32_t rev) { return kCounters + ((rev >= 15) ? 136 : 120); }
  static void Element(std::vector<uint8_t>& d, size_t tableAt, uint32_t row, uint32_t ch, uint32_t id,
                      uint16_t harmonic, float factor, float offset) {
    const size_t at = tableAt + (row * 4 + ch) * 16;
    PutU32(d, at, id);
    PutU16(d, at + 4, harmonic);
    PutF32(d, at + 8, factor);
    PutF32(d, at + 12, offset);
  }
};

// Revisions 1 and 2: the scaling area at 42116 (u32 third pixel, 8 bytes,
// the elements of the logged rows only), the 2 x 15 event counters at 51780,
// the monitor blocks at fixed places.
struct FixedAdm {
  static constexpr size_t kScaling = 42116, kCounters = 51780;
  // File offset and size of the monitor blocks of types 0..7.
  static constexpr size_t kPlace[8] = {16152, 39384, 225868, 297128, 447292, 463352, 476364, 2104008};
  static constexpr size_t kSize[8] = {23232, 160564, 71232, 150192, 8940, 13012, 23232, 236};
  std::vector<uint8_t> bytes;
  explicit FixedAdm(uint32_t rev) : bytes(kPlace[7] + kSize[7], 0) { PutU32(bytes, 0, rev); }
};

// Sizes of the monitor blocks in the older staging layout (revisions 11..14)
// and in the current one (15, 16), by type; chunk ids by type.
constexpr uint32_t kMonitorChunkIds[8] = {8, 9, 11, 12, 13, 15, 16, 23};
constexpr size_t kOldMonitorSizes[8] = {23232, 160564, 71232, 150192, 8940, 13012, 23232, 236};
constexpr size_t kNewMonitorSizes[8] = {23616, 160948, 71232, 172884, 11400, 19544, 23616, 252};
constexpr size_t kNewMonitorPlaces[8] = {0, 23616, 184564, 255796, 428680, 440080, 459624, 483240};

// ---------------------------------------------------------------------------
// A store tree: <dir>/DAT%05u/ with the files given.
class StoreTree {
 public:
  explicit StoreTree(const std::string& name)
      : root_(std::filesystem::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / name) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~StoreTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string root() const { return root_.string(); }
  std::string Store(uint32_t id) const {
    char name[16];
    std::snprintf(name, sizeof name, "DAT%05u", id);
    return (root_ / name).string() + "/";
  }
  void Put(uint32_t id, const std::string& file, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories(Store(id));
    std::ofstream out(Store(id) + file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void MakeStore(uint32_t id) const { std::filesystem::create_directories(Store(id)); }
  std::string Out(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testlink
