// Reads the event-list, event-detail and power-wave result files for the
// tests, from the file descriptions alone (no library header), so that writer
// and reader cannot share a misreading.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace testlink {

// Steps through a byte vector and throws instead of reading past its end. It keeps only a
// reference, so the vector must outlive the cursor.
class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& b) : b_(b) {}
  template <typename T>
  T get() {
    if (at_ + sizeof(T) > b_.size()) throw std::runtime_error("read past the end at " + std::to_string(at_));
    T v;
    // Fields can lie at odd offsets, so the value is copied out rather than read through a cast
    // pointer. The copy takes the host's byte order, which must be little-endian to agree with
    // peek16.
    std::memcpy(&v, b_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  void skip(size_t n) {
    if (at_ + n > b_.size()) throw std::runtime_error("skip past the end");
    at_ += n;
  }
  size_t pos() const { return at_; }
  bool done() const { return at_ == b_.size(); }
  // Looks at the next tag without moving, so a loop can decide whether another item follows. At
  // the end of the data it throws, so a file lacking its end block fails rather than looping.
  uint16_t peek16() const {
    if (at_ + 2 > b_.size()) throw std::runtime_error("peek past the end");
    return static_cast<uint16_t>(b_[at_] | (b_[at_ + 1] << 8));
  }
  const std::vector<uint8_t>& bytes() const { return b_; }

 private:
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
};

// Bitwise CRC-16, high bit first, polynomial 0x1021, starting at 0 with no final inversion. The
// single byte 0x01 enters as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives
// 0x1021. No bytes give 0.
inline uint16_t Crc(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  while (n--) {
    crc ^= static_cast<uint16_t>(*p++ << 8);
    for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

struct EndBlock {
  uint32_t count = 0;
  uint16_t crc = 0;
  uint16_t computed = 0;  // over the section's bytes before the end block
};

// Reads the tag, item count and stored CRC, and computes the CRC from sectionStart up to but not
// including the tag. Both values are returned uncompared; checking them is left to the caller.
inline EndBlock ReadEnd(Cursor& c, size_t sectionStart) {
  if (c.get<uint16_t>() != 0x2400) throw std::runtime_error("no end block at " + std::to_string(c.pos() - 2));
  EndBlock e;
  size_t itemsEnd = c.pos() - 2;
  e.count = c.get<uint32_t>();
  e.crc = c.get<uint16_t>();
  e.computed = Crc(c.bytes().data() + sectionStart, itemsEnd - sectionStart);
  return e;
}

struct EventItem {
  uint64_t start = 0;
  uint32_t level = 0;
  uint64_t duration = 0;
  uint32_t word = 0;
};
// Takes 26 bytes: the 2-byte tag, then 8, 4, 8 and 4.
inline EventItem ReadEventItem(Cursor& c) {
  if (c.get<uint16_t>() != 0x21E0) throw std::runtime_error("not an event item");
  EventItem e;
  e.start = c.get<uint64_t>();
  e.level = c.get<uint32_t>();
  e.duration = c.get<uint64_t>();
  e.word = c.get<uint32_t>();
  return e;
}

struct EventList {
  uint16_t count = 0;
  std::vector<EventItem> events;
  EndBlock end;
};
inline EventList ReadEventList(const std::vector<uint8_t>& bytes) {
  Cursor c(bytes);
  EventList l;
  l.count = c.get<uint16_t>();
  while (c.peek16() == 0x21E0) l.events.push_back(ReadEventItem(c));
  // The section starts at 2 because the leading count isn't part of the checksum. That count is
  // kept as stored and not compared with the events read.
  l.end = ReadEnd(c, 2);
  if (!c.done()) throw std::runtime_error("bytes after the end block");
  return l;
}

struct Sample {
  uint64_t time = 0;
  uint16_t value = 0;
};
struct HalfCycle {
  uint64_t time = 0;
  uint16_t v[4] = {};  // as written: status, then three values
};
struct DetailEvent {
  EventItem item;
  std::vector<Sample> samples;
  std::vector<HalfCycle> cycles;
};
struct EventDetail {
  uint16_t header[4] = {};
  uint8_t settings[128] = {};
  EndBlock endA;
  std::vector<DetailEvent> events;
  EndBlock endB;
  size_t itemsB = 0;
};
inline EventDetail ReadEventDetail(const std::vector<uint8_t>& bytes) {
  Cursor c(bytes);
  EventDetail d;
  for (int i = 0; i < 4; ++i) {
    // The four tags step by 32: 267 << 5 is 0x2160, then 0x2180, 0x21A0 and 0x21C0.
    if (c.get<uint16_t>() != static_cast<uint16_t>((267 + i) << 5)) throw std::runtime_error("header tag");
    d.header[i] = c.get<uint16_t>();
  }
  if (c.get<uint16_t>() != 0xA000) throw std::runtime_error("settings tag");
  for (auto& b : d.settings) b = c.get<uint8_t>();
  // Here the checksum runs from the first byte of the file: 16 header bytes plus 130 for the
  // tagged settings, 146 in all.
  d.endA = ReadEnd(c, 0);
  size_t b_start = c.pos();
  while (c.peek16() != 0x2400) {
    DetailEvent ev;
    ev.item = ReadEventItem(c);
    // Events, samples and half cycles each count as one item, so an event with 3 samples and 2
    // cycles adds 6.
    ++d.itemsB;
    while (c.peek16() == 0x2200) {
      c.skip(2);
      Sample s;
      s.time = c.get<uint64_t>();
      s.value = c.get<uint16_t>();
      ev.samples.push_back(s);
      ++d.itemsB;
    }
    // Samples must come before half cycles. A sample tag after a cycle ends this event, and
    // ReadEventItem then throws on it.
    while (c.peek16() == 0x2220) {
      c.skip(2);
      HalfCycle h;
      h.time = c.get<uint64_t>();
      for (auto& v : h.v) v = c.get<uint16_t>();
      ev.cycles.push_back(h);
      ++d.itemsB;
    }
    d.events.push_back(std::move(ev));
  }
  d.endB = ReadEnd(c, b_start);
  if (!c.done()) throw std::runtime_error("bytes after the end block");
  return d;
}

struct WaveBlock {
  uint32_t first = 0;
  uint64_t time = 0;
  std::vector<uint16_t> slots;  // 8 x 900
  uint64_t start = 0, stop = 0;
};
struct PowerWave {
  uint32_t revision = 0, samples = 0, block_size = 0, blocks = 0;
  uint8_t settings[128] = {};
  std::vector<WaveBlock> records;
  uint32_t endCount = 0;
  uint16_t endCrc = 0xFFFF;
};
inline PowerWave ReadPowerWave(const std::vector<uint8_t>& bytes) {
  Cursor c(bytes);
  PowerWave p;
  if (c.get<uint16_t>() != 0x2280) throw std::runtime_error("power-wave tag");
  p.revision = c.get<uint32_t>();
  p.samples = c.get<uint32_t>();
  p.block_size = c.get<uint32_t>();
  p.blocks = c.get<uint32_t>();
  if (c.get<uint16_t>() != 0xA000) throw std::runtime_error("settings tag");
  for (auto& b : p.settings) b = c.get<uint8_t>();
  // Wave blocks carry no tag, so the header's block count alone drives the loop; one set too high
  // throws in get or at the end tag. Each block takes 4 + 8 + 14400 + 16 = 14428 bytes.
  for (uint32_t k = 0; k < p.blocks; ++k) {
    WaveBlock w;
    w.first = c.get<uint32_t>();
    w.time = c.get<uint64_t>();
    w.slots.resize(8 * 900);
    for (auto& s : w.slots) s = c.get<uint16_t>();
    w.start = c.get<uint64_t>();
    w.stop = c.get<uint64_t>();
    p.records.push_back(std::move(w));
  }
  if (c.get<uint16_t>() != 0x2400) throw std::runtime_error("end block");
  p.endCount = c.get<uint32_t>();
  // Only stored, with no computed value beside it as ReadEnd would give.
  p.endCrc = c.get<uint16_t>();
  if (!c.done()) throw std::runtime_error("bytes after the end block");
  return p;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> b;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that can't be opened gives an empty vector, just like an empty file; the readers above
  // then throw at their first get.
  if (!f) return b;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  return b;
}

}  // namespace testlink
