// Builds synthetic data stores with event files for the tests, byte by byte
// from the store's file descriptions. It shares nothing with the library's
// readers, so a misreading of a layout cannot hide in both.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace testlink {

class Bytes {
 public:
  Bytes& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  void put16(size_t at, uint32_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
  }
  std::vector<uint8_t> b;
};

struct StoredEvent {
  uint32_t word = 0;
  uint32_t startS = 0, startMs = 0;
  uint32_t end_s = 0, endMs = 0;
  uint32_t level = 0;
  uint16_t extra1 = 0, extra2 = 0;
};

struct StoredWave {
  uint32_t first = 0;
  uint32_t s = 0;
  uint16_t ms = 0;
  uint32_t startS = 0;
  uint16_t startMs = 0;
  uint32_t end_s = 0;
  uint16_t endMs = 0;
  // Sample value of channel c, slot i.
  std::function<uint16_t(uint32_t, uint32_t)> sample = [](uint32_t c, uint32_t i) {
    return static_cast<uint16_t>(c * 1000 + i);
  };
};

struct StoredCycle {
  uint32_t s = 0, ms = 0;
  uint16_t w[8][4] = {};
};

class EventStoreBuilder {
 public:
  // The store "DAT%05u" below root/DATA.
  EventStoreBuilder(const std::string& root, uint32_t storeId) : data_(root + "/DATA") {
    char name[16];
    std::snprintf(name, sizeof name, "DAT%05u", storeId);
    store_ = data_ + "/" + name;
    ::mkdir(root.c_str(), 0700);
    ::mkdir(data_.c_str(), 0700);
    ::mkdir(store_.c_str(), 0700);
    ::mkdir((store_ + "/EVENTS").c_str(), 0700);
  }
  const std::string& dataFolder() const { return data_; }
  const std::string& storeFolder() const { return store_; }
  std::string eventsFolder() const { return store_ + "/EVENTS"; }

  // SETUP.BIN: the file's head is 48 bytes (revisions 1, 2, 11, 12) or 480
  // (13..16); the setup body follows 16 bytes later. Body offsets counted
  // from the body start: frequency 16, application mode 112, logger
  // duration 396, parameter rows (u16) 124.
  void Setup(uint32_t rev, uint32_t fdin, uint32_t appMode, uint32_t durationCode) {
    size_t head = (rev >= 13 && rev <= 16) ? 480 : 48;
    size_t body = head + 16;
    // The whole file after the revision, by revision (a known one).
    size_t whole = rev <= 2 ? 5792 : rev <= 12 ? 5804 : rev <= 15 ? 6240 : 6416;
    Bytes f;
    f.u32(rev).zeros(whole);
    f.put32(body + 16, fdin);
    f.put32(body + 112, appMode);
    f.put32(body + 396, durationCode);
    f.put16(body + 124, 1);  // one logged row
    Write(store_ + "/SETUP.BIN", f.b);
  }

  // MEAS.ADM of revision 16 (chunks 2, 21, 23) or 1 (fixed places).
  void Admin(uint32_t rev, std::vector<uint32_t> counters, uint16_t monitorEvents,
             const std::vector<uint8_t>& settings) {
    Bytes f;
    f.u32(rev);
    if (rev == 1 || rev == 2) {
      f.zeros(51780 - 4 + 120);
      for (size_t i = 0; i < counters.size() && i < 30; ++i) f.put32(51780 + 4 * i, counters[i]);
      Write(store_ + "/MEAS.ADM", f.b);
      return;
    }
    // A chunk the queries do not read first, to show the search.
    f.u32(5).u32(3).u8(1).u8(2).u8(3);
    size_t settingsAt = rev == 16 ? 19236 : rev == 15 ? 19072 : (rev >= 13 ? 19056 : 18816);
    f.u32(2).u32(static_cast<uint32_t>(settingsAt + 128 + 4));
    size_t c2 = f.b.size();
    f.zeros(settingsAt + 128 + 4);
    for (size_t i = 0; i < settings.size() && i < 128; ++i) f.b[c2 + settingsAt + i] = settings[i];
    size_t nc = rev >= 15 ? 34 : 30;
    f.u32(21).u32(static_cast<uint32_t>(9704 + nc * 4));
    size_t c21 = f.b.size();
    f.zeros(9704 + nc * 4);
    for (size_t i = 0; i < counters.size() && i < nc; ++i) f.put32(c21 + 9704 + 4 * i, counters[i]);
    // The monitor blocks, empty but present, and the last one with the
    // monitor's event count.
    for (uint32_t id : {8u, 9u, 11u, 12u, 13u, 15u, 16u}) f.u32(id).u32(0);
    f.u32(23).u32(252);
    size_t c23 = f.b.size();
    f.zeros(252);
    f.put16(c23 + (rev >= 15 ? 228 : 212), monitorEvents);
    Write(store_ + "/MEAS.ADM", f.b);
  }

  // EVT.IDX entries (file number, second, millisecond), ended by 65535.
  void Index(const std::vector<std::array<uint32_t, 3>>& entries, uint32_t rev = 16, bool end_mark = true) {
    Bytes f;
    f.u32(rev);
    for (const auto& e : entries) f.u32(e[0]).u32(e[1]).u16(e[2]).u8('0').u8(0);
    if (end_mark) f.u32(65535).zeros(8);
    Write(eventsFolder() + "/EVT.IDX", f.b);
  }

  void Bin(uint32_t number, uint32_t rev, const std::vector<StoredEvent>& events) {
    Bytes f;
    f.u32(rev);
    for (const StoredEvent& e : events)
      f.u32(e.word).u32(e.startS).u32(e.startMs).u32(e.end_s).u32(e.endMs).u32(e.level).u16(e.extra1).u16(e.extra2);
    Write(EventFile(number, "BIN"), f.b);
  }

  // Records of 14428 bytes (long) or 14412 (short).
  void Wav(uint32_t number, uint32_t rev, bool longForm, const std::vector<StoredWave>& records) {
    Bytes f;
    f.u32(rev);
    for (const StoredWave& r : records) {
      f.u32(r.first).u32(r.s).u16(r.ms).u16(0xBEEF);
      for (uint32_t c = 0; c < 8; ++c)
        for (uint32_t i = 0; i < 900; ++i) f.u16(r.sample(c, i));
      if (longForm) f.u32(r.startS).u16(r.startMs).u16(0).u32(r.end_s).u16(r.endMs).u16(0);
    }
    Write(EventFile(number, "WAV"), f.b);
  }

  void Cyc(uint32_t number, uint32_t rev, const std::vector<StoredCycle>& records) {
    Bytes f;
    f.u32(rev);
    for (const StoredCycle& r : records) {
      f.u32(r.s).u32(r.ms);
      for (const auto& g : r.w)
        for (uint16_t w : g) f.u16(w);
    }
    Write(EventFile(number, "CYC"), f.b);
  }

  std::string EventFile(uint32_t number, const char* ext) const {
    char name[32];
    std::snprintf(name, sizeof name, "/EVT%05u.%s", number, ext);
    return eventsFolder() + name;
  }

  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

 private:
  std::string data_, store_;
};

}  // namespace testlink
