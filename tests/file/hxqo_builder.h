// Byte builder for measurement-file fixtures, written apart from the program's
// writer: its own little-endian encoding (byte shifts, no platform writer), its
// own placement of the text configuration lines by column, and payload
// helpers that spell out the bytes of each record group. Tests build old
// versions, odd cases and broken files with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kstest {

class Bytes {
 public:
  Bytes& u8(unsigned v) {
    d.push_back(static_cast<uint8_t>(v & 0xFF));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
  Bytes& i16(int v) { return u16(static_cast<unsigned>(v) & 0xFFFF); }
  Bytes& u32(uint32_t v) { return u8(v).u8(v >> 8).u8(v >> 16).u8(v >> 24); }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& f32(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return u32(b);
  }
  Bytes& f64(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    return u32(static_cast<uint32_t>(b)).u32(static_cast<uint32_t>(b >> 32));
  }
  Bytes& raw(std::string_view s) {
    for (char c : s) u8(static_cast<unsigned char>(c));
    return *this;
  }
  Bytes& zeros(size_t n) {
    d.insert(d.end(), n, 0);
    return *this;
  }
  // A string of the file: u32 length, then the bytes.
  Bytes& str(std::string_view s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
  // A fixed-width text, NUL-padded.
  Bytes& fixed(std::string_view s, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    return *this;
  }
  Bytes& add(const Bytes& o) {
    d.insert(d.end(), o.d.begin(), o.d.end());
    return *this;
  }
  size_t size() const { return d.size(); }

  std::vector<uint8_t> d;
};

// The 17-byte header: magic, " V ", three characters of version text.
inline std::string Header(std::string_view version, bool olderMagic = false) {
  std::string h = olderMagic ? "Fichero HXQ" : "File   HXQO";
  h += " V ";
  h += std::string(version).substr(0, 3);
  while (h.size() < 17) h += ' ';
  return h;
}

// What the text configuration block says, field by field.
struct ConfigText {
  char tipo = '5';
  int dip[8] = {}, pico[8] = {}, umbral[8] = {};
  bool interruptions[8] = {};
  bool channelLine[8] = {true, true, true, true, true, true, true, true};  // false: a wrong key
  long long me = 0, pt = 1, st = 1000, pc = 1, sc = 1000;
  std::string vnom = "230.00", cnom = "1.00", fnom = "50.00";  // column text as it stands
  long long topol = 0, idiom = 0;
  char nomfa = 'E';
  int armon = 0, ksver = 5300;
  std::vector<std::pair<std::string, std::string>> tags;  // in line order
};

// Puts text into a line at a column, the line growing with blanks.
inline void Place(std::string& line, size_t col, std::string_view text) {
  if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
  line.replace(col, text.size(), text);
}
// A value right-aligned in a field of a width starting at a column.
inline void PlaceRight(std::string& line, size_t col, size_t width, std::string_view text) {
  if (text.size() >= width) {
    Place(line, col, text);
  } else {
    Place(line, col + width - text.size(), text);
  }
}

// The twelve configuration lines, byte 0 of each a NUL.
inline std::vector<std::string> ConfigLines(const ConfigText& c) {
  std::vector<std::string> lines;
  std::string l1;
  Place(l1, 1, "Tipo=");
  Place(l1, 6, std::string(1, c.tipo));
  lines.push_back(l1);
  for (int ch = 0; ch < 8; ++ch) {
    std::string l;
    Place(l, 1, c.channelLine[ch] ? "Canal=" : "Canel=");
    PlaceRight(l, 7, 2, std::to_string(ch));
    Place(l, 10, "Dip=");
    PlaceRight(l, 14, 4, std::to_string(c.dip[ch]));
    Place(l, 19, "Pico=");
    PlaceRight(l, 24, 4, std::to_string(c.pico[ch]));
    Place(l, 29, "Umbral=");
    PlaceRight(l, 36, 4, std::to_string(c.umbral[ch]));
    Place(l, 41, c.interruptions[ch] ? "Interrupciones" : "NoRegistraInte");
    lines.push_back(l);
  }
  std::string l10;
  Place(l10, 2, "Me=");
  PlaceRight(l10, 5, 10, std::to_string(c.me));
  Place(l10, 16, "PT=");
  PlaceRight(l10, 19, 7, std::to_string(c.pt));
  Place(l10, 27, "ST=");
  PlaceRight(l10, 30, 7, std::to_string(c.st));
  Place(l10, 38, "PC=");
  PlaceRight(l10, 41, 7, std::to_string(c.pc));
  Place(l10, 49, "SC=");
  PlaceRight(l10, 52, 7, std::to_string(c.sc));
  lines.push_back(l10);
  std::string l11;
  Place(l11, 2, "VNom=");
  PlaceRight(l11, 7, 10, c.vnom);
  Place(l11, 18, "CNom=");
  PlaceRight(l11, 23, 10, c.cnom);
  Place(l11, 34, "FNom=");
  PlaceRight(l11, 39, 10, c.fnom);
  Place(l11, 50, "Topol=");
  PlaceRight(l11, 56, 7, std::to_string(c.topol));
  Place(l11, 64, "Idiom=");
  PlaceRight(l11, 70, 7, std::to_string(c.idiom));
  Place(l11, 78, "NomFa=");
  Place(l11, 84, std::string(1, c.nomfa));
  lines.push_back(l11);
  std::string l12;
  Place(l12, 2, "Armon=");
  Place(l12, 8, std::to_string(c.armon));
  Place(l12, 10, "KSVer=");
  PlaceRight(l12, 16, 4, std::to_string(c.ksver));
  std::string tags;
  for (const auto& [k, v] : c.tags) tags += "<" + k + ">" + v + "</" + k + ">";
  Place(l12, 21, tags);
  l12 += " 678901234 ";
  lines.push_back(l12);
  for (auto& l : lines) l[0] = '\0';
  return lines;
}

// The tags of a configuration as this program writes them, with the values given.
inline std::vector<std::pair<std::string, std::string>> StandardTags(int appMode, const std::string& measName = "M1",
                                                                     const std::string& fw = "V05.12",
                                                                     const std::string& ns = "123456",
                                                                     const std::string& curr = "EUR", int nde = 2) {
  return {{"confMode", "3"},
          {"appMode", std::to_string(appMode)},
          {"measName", measName},
          {"fw", fw},
          {"ns", ns},
          {"pm", "2"},
          {"curr", curr},
          {"pd", "1"},
          {"mt", "1"},
          {"ne", "7"},
          {"nde", std::to_string(nde)},
          {"np", "4"},
          {"cm", "0"}};
}

// A file from its header up to the end of the string list (no tail).
inline Bytes FileHead(std::string_view version, const ConfigText& c, const std::vector<std::string>& notes,
                      bool withDeviceType, std::string_view deviceType = "Tavik 5",
                      std::string_view location = "Substation 4", std::string_view client = "Client A") {
  Bytes b;
  b.raw(Header(version));
  if (withDeviceType) b.str(deviceType);
  b.str(location).str(client);
  auto lines = ConfigLines(c);
  b.u32(static_cast<uint32_t>(notes.size() + lines.size()));
  for (const auto& n : notes) b.str(n);
  for (const auto& l : lines) b.str(l);
  return b;
}

// ---- payloads (after the type code); each begins with the f64 time stamp.

struct Triple {
  bool present = true;
  uint32_t status = 0;
  float mn = 0, mx = 0, av = 0;
};
// PerChannelTriple: N blocks of flag, [status], [min, max, avg].
inline Bytes PerChannelTriple(double t, const std::vector<Triple>& ch, bool statusWords) {
  Bytes b;
  b.f64(t).u32(static_cast<uint32_t>(ch.size()));
  for (const auto& c : ch) {
    b.u8(c.present ? 1 : 0);
    if (statusWords) b.u32(c.status);
    if (c.present) b.f32(c.mn).f32(c.mx).f32(c.av);
  }
  return b;
}

// A 5.4 file of the writer before texts were escaped, in application mode
// 15: its name as it stood (a '<' in it takes four bytes of line 12 once
// escaped), and one record of one channel.
inline Bytes FileOfTheEarlierWriter(const std::string& measName) {
  ConfigText t;
  t.tags = StandardTags(15, measName, "V05.01.23", "14001234");
  Bytes f = FileHead("5.4", t, {}, true);
  f.f64(46000.0).f64(46002.0).u8(1).u8(0).f32(2.5f);
  f.zeros(24 * 4).i32(510);
  f.f64(1.0 / 144).u32(1);
  f.u8(0).add(PerChannelTriple(46000.1, {{true, 0, 228.0f, 232.0f, 230.0f}}, true));
  return f;
}

}  // namespace kstest

namespace kstest {

// ---- monitor-report blocks, spelt out

struct MonitorEventBytes {
  uint32_t mainType, subType;
  double start, duration;
  float level;
  uint32_t phase, crossing, harmonic;
};

inline Bytes MonitorEvents(const std::vector<MonitorEventBytes>& ev, bool full) {
  Bytes b;
  b.u32(static_cast<uint32_t>(ev.size()));
  for (const auto& e : ev) {
    b.u32(e.mainType).u32(e.subType).f64(e.start).f64(e.duration).f32(e.level).u32(e.phase);
    if (full) b.u32(e.crossing).u32(e.harmonic);
  }
  return b;
}

inline Bytes MonitorEnd(uint32_t count, unsigned crc) {
  Bytes b;
  b.u16(288u << 5).u32(count).u16(crc);
  return b;
}

// Device texts, first tag given; fourth 80-character text when asked.
inline Bytes MonitorDevice(unsigned firstTag, const std::string& prefix, bool creationDate) {
  Bytes b;
  b.u16(firstTag);
  for (const char* n : {"Type", "SwVer", "SwDate", "SwSub", "Serial"}) b.fixed(prefix + n, 32);
  for (const char* n : {"Owner", "Site", "Address"}) b.fixed(prefix + n, 80);
  if (creationDate) b.fixed("01/02/2025", 80);
  return b;
}

// Fixed items of the EN 50160 block (6) or GOST 32145 block (22), with a
// recognisable content: limit text i is "L<i>", spec text i is "S<i>".
inline Bytes MonitorItems(bool gost) {
  const unsigned tag = 281u << 5;
  Bytes b;
  b.u16(tag).u32(1);       // Frequency 60Hz
  b.u16(tag).f32(230.0f);  // UDin
  b.u16(tag).fixed("EN50160", 20);
  b.u16(tag);
  for (int i = 0; i < (gost ? 27 : 21); ++i) b.fixed("L" + std::to_string(i), 40);
  b.u16(tag).u32(2);   // MonitorMode
  b.u16(tag).u32(40);  // harmonics for THD
  if (gost) {
    b.u16(tag).f32(49.5f).u16(tag).f32(50.5f).u16(tag).f32(200.0f).u16(tag).f32(250.0f);
    for (int i = 0; i < 12; ++i) b.u16(tag).fixed("S" + std::to_string(i), 40);
  }
  return b;
}

struct ResultLineBytes {
  unsigned word;  // the tag word as stored
  int texts;      // 4 or 10; the texts are "<parameter>-<i>"
};
inline Bytes MonitorResults(const std::vector<ResultLineBytes>& lines) {
  Bytes b;
  for (const auto& l : lines) {
    b.u16(l.word);
    if (l.word == 0) continue;
    for (int i = 0; i < l.texts; ++i) b.fixed(std::to_string((l.word >> 5) - 304) + "-" + std::to_string(i), 40);
  }
  return b;
}

inline unsigned EntryTag(unsigned parameter, unsigned phase) { return ((parameter + 304) << 5) | phase; }

}  // namespace kstest
