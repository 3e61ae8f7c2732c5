// Builds EN 50160 and GOST 32145 report files for tests from the report
// file layout (device section, header part, row part, end blocks), apart
// from the library's report writer and dumps.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testlink {

// Assembles a complete report file in memory as a byte string. Build writes a device section of
// fixed-width texts, then a header part and a row part, each gathered in its own string first so
// that its end block can carry the item count and checksum. The gost flag only lengthens the
// header; the caller must supply the matching number of cells per row.
struct ReportRow {
  uint16_t parameter;  // code; the tag word is ((code + 304) << 5) | phase
  uint16_t phase;
  std::vector<std::string> cells;  // 4 (EN 50160) or 10 (GOST 32145)
};

class ReportFileBuilder {
 public:
  explicit ReportFileBuilder(bool gost) : gost_(gost) {}

  std::string Build(const std::vector<ReportRow>& rows) const {
    std::string f;
    Word(f, 277 << 5);
    for (const char* t : {"Quade-II", "4.1.7", "2026-03-01", "b", "SN123456"}) Text(f, t, 32);
    for (const char* t : {"Owner Ltd", "Substation 4", "Main street 1", "2026-12-01 10:00"}) Text(f, t, 80);

    std::string header;
    uint32_t items = 0;
    auto item = [&](const std::string& value) {
      Word(header, 281 << 5);
      header += value;
      ++items;
    };
    item(U32(1));
    item(F32(230.0f));
    item(Padded("EN50160 LV", 20));
    std::string limits;
    const int groups = gost_ ? 9 : 7;
    for (int g = 0; g < groups; ++g)
      for (int k = 0; k < 3; ++k) limits += Padded("L" + std::to_string(g) + "." + std::to_string(k), 40);
    // All limit texts form one item: 7 x 3 x 40 = 840 bytes, or 1080 with nine groups.
    item(limits);
    item(U32(1));
    item(U32(40));
    if (gost_) {
      for (float v : {49.8f, 50.2f, 207.0f, 253.5f}) item(F32(v));
      for (int i = 0; i < 12; ++i) item(Padded("spec" + std::to_string(i), 40));
    }
    f += header;
    // The count is 6, or 22 with the GOST items; the checksum leaves out the device section.
    End(f, items, Crc(header));

    std::string body;
    for (const ReportRow& r : rows) {
      // Parameter 1, phase 2 gives (305 << 5) | 2 = 9762; a phase above 31 would spill into the
      // code bits.
      Word(body, static_cast<uint16_t>(((r.parameter + 304) << 5) | r.phase));
      for (const std::string& c : r.cells) body += Padded(c, 40);
    }
    f += body;
    End(f, static_cast<uint32_t>(rows.size()), Crc(body));
    return f;
  }

  // Bitwise CRC-16, high bit first, polynomial 0x1021, start value 0: the single byte 0x01 gives
  // 0x1021, an empty part 0.
  static uint16_t Crc(const std::string& s) {
    uint16_t crc = 0;
    for (unsigned char c : s) {
      crc ^= static_cast<uint16_t>(c << 8);
      for (int b = 0; b < 8; ++b)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
  }

 private:
  // Low byte first, whatever the host; U32 and F32 copy host order, so the two agree on
  // little-endian machines.
  static void Word(std::string& s, uint16_t w) {
    s.push_back(static_cast<char>(w));
    s.push_back(static_cast<char>(w >> 8));
  }
  static std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
  static std::string F32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
  static std::string Padded(const std::string& t, size_t n) {
    // Longer text is cut at n, and text of exactly n bytes gets no terminator.
    std::string s = t.substr(0, n);
    s.resize(n, '\0');
    return s;
  }
  static void Text(std::string& s, const std::string& t, size_t n) { s += Padded(t, n); }
  static void End(std::string& s, uint32_t count, uint16_t crc) {
    Word(s, 288 << 5);
    s += U32(count);
    Word(s, crc);
  }

  bool gost_;
};

}  // namespace testlink
