#include "tools/store_maker/store_maker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

namespace tavik::store {

namespace {

namespace fs = std::filesystem;

constexpr size_t kDecodedSetupSize = 5996;
constexpr size_t kRows = 150;

class Bytes {
 public:
  explicit Bytes(size_t n = 0) : b(n, 0) {}
  template <typename T>
  void Put(size_t at, T v) {
    if (at + sizeof v > b.size()) throw std::out_of_range("field outside the image");
    std::memcpy(b.data() + at, &v, sizeof v);
  }
  void Text(size_t at, const std::string& s, size_t width) {
    if (at + width > b.size()) throw std::out_of_range("text outside the image");
    std::memcpy(b.data() + at, s.data(), std::min(s.size(), width));
  }
  template <typename T>
  void Add(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
  }
  void AddRange(const std::vector<uint8_t>& src, size_t from, size_t n) {
    if (from + n > src.size()) throw std::out_of_range("range outside the source");
    b.insert(b.end(), src.begin() + static_cast<long>(from), src.begin() + static_cast<long>(from + n));
  }
  void AddText(const std::string& s, size_t width) {
    std::string t = s.substr(0, width);
    t.resize(width, '\0');
    b.insert(b.end(), t.begin(), t.end());
  }
  void AddZeros(size_t n) { b.resize(b.size() + n, 0); }
  std::vector<uint8_t> b;
};

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Numbered(const char* format, uint32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

bool HasDeviceBlock(uint32_t revision) { return revision >= 13 && revision <= 16; }

void CheckRevision(uint32_t revision) {
  if (revision != 1 && revision != 2 && (revision < 11 || revision > 16))
    throw std::invalid_argument("no such data revision: " + std::to_string(revision));
}

// The 432-byte device block: serial, type, firmware, firmware date, 32
// unused bytes, sub-version, owner, site, address.
void AddDeviceBlock(Bytes& out, const DeviceTexts& d) {
  out.AddText(d.serial, 32);
  out.AddText(d.type, 32);
  out.AddText(d.firmware, 32);
  out.AddText(d.firmwareDate, 32);
  out.AddZeros(32);
  out.AddText(d.subVersion, 32);
  out.AddText(d.owner, 80);
  out.AddText(d.site, 80);
  out.AddText(d.address, 80);
}

// The order in which a store's values are logged: every parameter in turn,
// each channel of its mask in channel order.
uint32_t LoggedValueCount(const DataStore& s) {
  uint32_t n = 0;
  for (const Parameter& p : s.parameters)
    for (int c = 0; c < 4; ++c) n += (p.mask >> c) & 1u;
  return n;
}

uint64_t StartMsOf(const DataStore& s) { return uint64_t{s.startSeconds} * 1000 + s.startMs; }

// The interval in milliseconds: the sub-second codes 0..4, then whole seconds.
uint64_t IntervalMs(const DataStore& s) {
  constexpr uint64_t kSubSecond[5] = {25, 50, 100, 250, 500};
  return s.interval < 5 ? kSubSecond[s.interval] : uint64_t{s.IntervalSeconds()} * 1000;
}

// A deterministic scatter in [0, 1] of a record, a value and a salt.
double Scatter(uint32_t record, uint32_t value, uint32_t salt) {
  uint32_t h = record * 0x9E3779B1u ^ (value + 1) * 0x85EBCA77u ^ (salt + 1) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<double>(h & 0xFFFFu) / 65535.0;
}

// The lowest and the highest raw trend word of each trend record's value (by
// record and value) that the store's events show in their half cycles: an
// instrument's interval minimum and maximum hold every half cycle of it, an
// event's extreme too.
using TrendExtremes = std::map<std::pair<uint32_t, uint32_t>, std::pair<int64_t, int64_t>>;
TrendExtremes EventExtremesOf(const DataStore& s);

// Word w of value v of trend record r: the formula's, its minimum and maximum
// reaching the events' extremes in the record's interval.
uint16_t TrendWord(const DataStore& s, const TrendExtremes& x, uint32_t r, uint32_t v, uint32_t w) {
  const uint16_t word = s.values.Word(r, v, w);
  if (w > 1) return word;
  const auto it = x.find({r, v});
  if (it == x.end()) return word;
  const int64_t raw = static_cast<int16_t>(word);
  const int64_t reached = w == 0 ? std::min(raw, it->second.first) : std::max(raw, it->second.second);
  return static_cast<uint16_t>(std::clamp<int64_t>(reached, -32768, 32767) & 0xFFFF);
}

// The minimum, maximum, average and status of overview pixel k's value v:
// the smallest minimum, the largest maximum and the mean of the averages (to
// the nearest raw step) of the trend records of the pixel's period.
std::array<uint16_t, 4> PixelWords(const DataStore& s, uint32_t pixel, uint32_t value) {
  const PixelRecords span = RecordsOfPixel(s, pixel);
  const TrendExtremes x = EventExtremesOf(s);
  int16_t lo = std::numeric_limits<int16_t>::max(), hi = std::numeric_limits<int16_t>::min();
  int64_t sum = 0;
  for (uint32_t r = span.first; r < span.first + span.count; ++r) {
    lo = std::min(lo, static_cast<int16_t>(TrendWord(s, x, r, value, 0)));
    hi = std::max(hi, static_cast<int16_t>(TrendWord(s, x, r, value, 1)));
    sum += static_cast<int16_t>(s.values.Word(r, value, 2));
  }
  const auto mean = static_cast<int16_t>(std::lround(static_cast<double>(sum) / span.count));
  return {static_cast<uint16_t>(lo), static_cast<uint16_t>(hi), static_cast<uint16_t>(mean), 0};
}

// A trend file: revision, then per record every logged value's four words.
std::vector<uint8_t> TrendFile(const DataStore& s, uint32_t firstRecord, uint32_t records) {
  Bytes out;
  out.Add<uint32_t>(s.revision);
  const uint32_t values = LoggedValueCount(s);
  const TrendExtremes x = EventExtremesOf(s);
  for (uint32_t r = firstRecord; r < firstRecord + records; ++r)
    for (uint32_t v = 0; v < values; ++v)
      for (uint32_t w = 0; w < 4; ++w) out.Add<uint16_t>(TrendWord(s, x, r, v, w));
  return out.b;
}

// The overview file: revision, then per pixel every logged value's four words.
std::vector<uint8_t> OverviewFile(const DataStore& s) {
  Bytes out;
  out.Add<uint32_t>(s.revision);
  const uint32_t values = LoggedValueCount(s);
  for (uint32_t k = 0; k < s.pixels; ++k)
    for (uint32_t v = 0; v < values; ++v)
      for (uint16_t w : PixelWords(s, k, v)) out.Add<uint16_t>(w);
  return out.b;
}

// TRD.IDX: revision, one 20-byte entry per trend file (u16 file number, u16
// records, start seconds and milliseconds, two bytes, end seconds and
// milliseconds, two bytes), then the terminator entry.
void WriteTrend(const fs::path& dat, const DataStore& s) {
  if (s.recordsPerFile == 0) throw std::invalid_argument("recordsPerFile 0");
  Bytes index;
  index.Add<uint32_t>(s.revision);
  const uint64_t step = IntervalMs(s);
  uint16_t file = 1;
  for (uint32_t first = 0; first < s.records; first += s.recordsPerFile, ++file) {
    const uint32_t n = std::min(s.recordsPerFile, s.records - first);
    const uint64_t start = StartMsOf(s) + first * step, end = start + (n - 1) * step;
    index.Add<uint16_t>(file);
    index.Add<uint16_t>(static_cast<uint16_t>(n));
    index.Add<uint32_t>(static_cast<uint32_t>(start / 1000));
    index.Add<uint16_t>(static_cast<uint16_t>(start % 1000));
    index.AddZeros(2);
    index.Add<uint32_t>(static_cast<uint32_t>(end / 1000));
    index.Add<uint16_t>(static_cast<uint16_t>(end % 1000));
    index.AddZeros(2);
    WriteFile(dat / "TREND" / Numbered("TRD%05u.DAT", file), TrendFile(s, first, n));
  }
  index.Add<uint16_t>(0xFFFF);
  index.AddZeros(18);
  WriteFile(dat / "TREND" / "TRD.IDX", index.b);
  WriteFile(dat / "TREND" / "TRD.OVR", OverviewFile(s));
}

void AddChunk(Bytes& out, uint32_t id, const std::vector<uint8_t>& data) {
  out.Add<uint32_t>(id);
  out.Add<uint32_t>(static_cast<uint32_t>(data.size()));
  out.AddRange(data, 0, data.size());
}

// Chunk 2 (report header data) with the event settings block at its place for the revision.
void AddReportHeaderChunk(Bytes& out, const DataStore& s) {
  const size_t at = s.revision == 16 ? 19236 : s.revision == 15 ? 19072 : s.revision >= 13 ? 19056 : 18816;
  Bytes header(at + 128 + 4);
  for (size_t g = 0; g < 8; ++g)
    for (size_t c = 0; c < 4; ++c) header.Put<float>(at + (g * 4 + c) * 4, s.eventScaling[g][c]);
  AddChunk(out, 2, header.b);
}

// MEAS.ADM of a logger store (revisions 11..16): chunk 21 with the third
// pixel value, the 150 x 4 scaling elements and the event counters.
std::vector<uint8_t> LoggerAdm(const DataStore& s) {
  if (s.revision < 11) throw std::invalid_argument("logger stores of revisions 1 and 2 are not made");
  if (s.parameters.size() > kRows) throw std::invalid_argument("more than 150 parameters");
  Bytes data(9704 + (s.revision >= 15 ? 136 : 120));
  data.Put<uint32_t>(40, s.pixelSeconds);
  data.Put<uint32_t>(9704, static_cast<uint32_t>(s.events.size()));  // the first event counter
  for (size_t row = 0; row < s.parameters.size(); ++row) {
    const Parameter& p = s.parameters[row];
    for (size_t c = 0; c < 4; ++c) {
      const size_t at = 52 + (row * 4 + c) * 16;
      data.Put<uint32_t>(at, p.id);
      data.Put<uint16_t>(at + 4, p.harmonic);
      data.Put<float>(at + 8, p.factor[c]);
      data.Put<float>(at + 12, p.offset[c]);
    }
  }
  Bytes out;
  out.Add<uint32_t>(s.revision);
  if (!s.events.empty() || s.powerWaveRecords) AddReportHeaderChunk(out, s);
  out.Add<uint32_t>(21);
  out.Add<uint32_t>(static_cast<uint32_t>(data.b.size()));
  out.AddRange(data.b, 0, data.b.size());
  return out.b;
}

// The monitor blocks, by type 0..7: chunk id, block size, where the records
// begin, record size and record count; the layout of revisions 15 and 16 and
// the older one of revisions 11 to 14.
struct MonitorShape {
  uint32_t chunk;
  size_t size, recordsAt, recordSize, records;
};
constexpr MonitorShape kNewMonitor[8] = {{8, 23616, 7248, 8184, 2},   {9, 160948, 7248, 6148, 25},
                                         {11, 71232, 6480, 32376, 2}, {12, 172884, 51864, 121020, 1},
                                         {13, 11400, 7248, 2076, 2},  {15, 19544, 7248, 6148, 2},
                                         {16, 23616, 7248, 8184, 2},  {23, 252, 0, 0, 0}};
constexpr MonitorShape kOldMonitor[8] = {
    {8, 23232, 6864, 8184, 2}, {9, 160564, 6864, 6148, 25}, {11, 71232, 6480, 32376, 2}, {12, 150192, 29172, 121020, 1},
    {13, 8940, 6864, 2076, 1}, {15, 13012, 6864, 6148, 1},  {16, 23232, 6864, 8184, 2},  {23, 236, 0, 0, 0}};

// The series of a monitor record with values: raw value i of each present
// channel rawBase + (i mod (rawSwing + 1)), its minimum and maximum in the
// channel's trailer, and the block's count of valid values.
void PutMonitorSeries(Bytes& b, const MonitorParameter& p) {
  constexpr uint32_t kChannels[7] = {4, 3, 4, 1, 1, 3, 4};
  if (p.blockType == 2) throw std::invalid_argument("no series values for monitor block type 2");
  const uint32_t channels = kChannels[p.blockType], values = p.blockType == 3 ? 60480 : 1008;
  const MonitorShape& sh = kNewMonitor[p.blockType];
  const size_t at =
      (b.b.size() == sh.size ? sh.recordsAt : kOldMonitor[p.blockType].recordsAt) + p.record * sh.recordSize;
  for (uint32_t c = 0; c < channels; ++c) {
    if (!p.present[c]) continue;
    const size_t series = at + 40 + size_t{c} * values * 2;
    for (uint32_t i = 0; i < values; ++i)
      b.Put<uint16_t>(series + 2 * i, static_cast<uint16_t>(p.rawBase + i % (p.rawSwing + 1u)));
    const size_t trailer = at + 40 + size_t{channels} * values * 2 + c * 20;
    b.Put<float>(trailer, p.rawBase * p.factor[c] + p.offset[c]);
    b.Put<float>(trailer + 4, static_cast<float>(p.rawBase + p.rawSwing) * p.factor[c] + p.offset[c]);
  }
  b.Put<uint32_t>(52, values);
}

// The instrument's EN 50160 results (2388 bytes): nine scales, three RMS
// records, 82 pair records, ten single records, six mains-signalling pair
// records; every record valid, its raw value the figure of MonitorResultFigure
// at its group's scale and its ratio below 1 (passed).
std::vector<uint8_t> MonitorResults(const DataStore& s) {
  Bytes b(2388);
  const float scales[9] = {kResultScale[0],        0,
                           kResultScale[1],        kResultScale[2],
                           kResultScale[3],        kResultScale[4],
                           kFrequencyResultOffset, kResultScale[5],
                           kResultRatioScale};
  for (size_t i = 0; i < 9; ++i) b.Put<float>(4 * i, scales[i]);
  auto triple = [&](size_t at, ResultGroup group, float figure) {
    const bool count = group == ResultGroup::Count;
    const float offset = group == ResultGroup::Frequency ? kFrequencyResultOffset : 0.0f;
    const float scale = count ? 1.0f : kResultScale[static_cast<size_t>(group)];
    b.Put<uint32_t>(at, 1);
    b.Put<int32_t>(at + 4, static_cast<int32_t>(std::lround(kResultRatio / kResultRatioScale)));
    b.Put<int32_t>(at + 8, static_cast<int32_t>(std::lround((figure - offset) / scale)));
  };
  for (uint32_t p = 0; p < 3; ++p)
    for (uint32_t half = 0; half < 2; ++half)
      triple(36 + 36 * p + 12 * half, ResultGroup::Rms, MonitorResultFigure(s, ResultGroup::Rms, p, half));
  for (uint32_t r = 0; r < 82; ++r) {
    const ResultGroup g = r < 75 ? ResultGroup::Harmonics : r < 81 ? ResultGroup::Flicker : ResultGroup::Count;
    for (uint32_t half = 0; half < 2; ++half) triple(144 + 24 * r + 12 * half, g, MonitorResultFigure(s, g, r, half));
  }
  for (uint32_t r = 0; r < 10; ++r) {
    const ResultGroup g = r < 4 ? ResultGroup::Count : r < 8 ? ResultGroup::Unbalance : ResultGroup::Frequency;
    triple(2112 + 12 * r, g, MonitorResultFigure(s, g, r, 0));
  }
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t half = 0; half < 2; ++half)
      triple(2244 + 24 * r + 12 * half, ResultGroup::Signalling,
             MonitorResultFigure(s, ResultGroup::Signalling, r, half));
  return b.b;
}

std::vector<uint8_t> MonitorAdm(const DataStore& s) {
  if (s.revision < 11) throw std::invalid_argument("monitor stores of revisions 1 and 2 are not made");
  const MonitorShape* shapes = s.revision >= 15 ? kNewMonitor : kOldMonitor;
  std::vector<Bytes> blocks;
  for (int t = 0; t < 8; ++t) blocks.emplace_back(shapes[t].size);
  // The monitor's start and stop in the head of block 0; the event total in block 7.
  blocks[0].Put<uint32_t>(28, s.monitorStartSeconds);
  blocks[0].Put<uint16_t>(32, s.monitorStartMs);
  blocks[0].Put<uint32_t>(44, s.monitorStopSeconds);
  blocks[0].Put<uint16_t>(48, s.monitorStopMs);
  const auto eventTotal = s.events.empty() ? s.monitorEventTotal : static_cast<uint16_t>(s.events.size());
  blocks[7].Put<uint16_t>(s.revision >= 15 ? 228 : 212, eventTotal);
  for (const MonitorParameter& p : s.monitorParameters) {
    if (p.blockType > 6 || p.record >= shapes[p.blockType].records)
      throw std::invalid_argument("no such monitor record");
    const MonitorShape& sh = shapes[p.blockType];
    Bytes& b = blocks[p.blockType];
    const size_t at = sh.recordsAt + p.record * sh.recordSize;
    b.Put<uint32_t>(at, p.id);
    for (size_t c = 0; c < 4; ++c) {
      b.Put<uint8_t>(at + 4 + c, p.present[c]);
      b.Put<float>(at + 8 + 4 * c, p.factor[c]);
      b.Put<float>(at + 24 + 4 * c, p.offset[c]);
    }
    if (p.rawSwing || p.rawBase) PutMonitorSeries(b, p);
  }
  Bytes out;
  out.Add<uint32_t>(s.revision);
  for (int t = 0; t < 8; ++t) {
    out.Add<uint32_t>(shapes[t].chunk);
    out.Add<uint32_t>(static_cast<uint32_t>(shapes[t].size));
    out.AddRange(blocks[t].b, 0, blocks[t].b.size());
  }
  if (s.standardsReport) {
    if (s.revision < 15) throw std::invalid_argument("standards reports are made for revisions 15 and 16");
    // The report header, then the result block after a 28-byte head of its own.
    AddReportHeaderChunk(out, s);
    Bytes results(28);
    const std::vector<uint8_t> block = MonitorResults(s);
    results.AddRange(block, 0, block.size());
    AddChunk(out, 19, results.b);
  } else if (s.revision <= 14) {
    // A monitor of revisions 11 to 14 always writes its report header and a
    // result block (2292 bytes after its head) that its report does not read.
    AddReportHeaderChunk(out, s);
    AddChunk(out, 19, Bytes(28 + 2292).b);
  }
  return out.b;
}

std::vector<uint8_t> IndexFile(uint32_t revision, const std::vector<uint32_t>& ids) {
  Bytes out;
  out.Add<uint32_t>(revision);
  for (uint32_t id : ids) out.Add<uint32_t>(id);
  return out.b;
}

// A stored screen: head, device block, 260 bytes, then the compressed image
// (magic, 7 bytes, a 64-colour palette, then one literal byte per pixel).
std::vector<uint8_t> ScreenFile(const StoredItem& item, const DeviceTexts& device) {
  Bytes out;
  out.Add<uint32_t>(16);
  out.Add<uint32_t>(0);
  out.AddText(item.name, 40);
  AddDeviceBlock(out, device);
  out.AddZeros(260);
  const char magic[8] = {'F', 'B', 'R', 'L', 'E', '2', 'D', '\0'};
  for (char c : magic) out.Add<char>(c);
  out.AddZeros(7);
  for (int e = 0; e < 64; ++e) {
    out.Add<uint8_t>(static_cast<uint8_t>(e * 4));
    out.Add<uint8_t>(static_cast<uint8_t>(255 - e * 4));
    out.Add<uint8_t>(static_cast<uint8_t>(e * 2));
  }
  for (uint32_t i = 0; i < 320u * 240u; ++i) out.Add<uint8_t>(static_cast<uint8_t>((i / 320 + item.id) % 64));
  return out.b;
}

std::vector<uint8_t> TaskFile(const StoredItem& item) {
  Bytes out;
  out.Add<uint32_t>(16);
  out.Add<uint32_t>(1);
  out.AddText(item.name, 40);
  for (uint32_t i = 0; i < 1000; ++i) out.Add<uint8_t>(static_cast<uint8_t>(i * 7 + item.id));
  return out.b;
}

// The event word of revisions 1, 2 and 11 to 14: the fields above bit 4 sit
// one bit lower than in revisions 15 and 16.
uint32_t OldEventWord(uint32_t w) {
  return (w & 0x1Fu) | ((w >> 6) & 3u) << 5 | ((w >> 8) & 31u) << 7 | ((w >> 13) & 1u) << 12 | ((w >> 14) & 3u) << 13 |
         ((w >> 16) & 7u) << 15;
}

// A waveform record at t (instrument ms): first word, time, 8 x 900 samples,
// then (not in the short records of revisions 1 and 2) its start and end.
void AddWaveRecord(Bytes& out, uint32_t revision, uint32_t record, uint64_t t) {
  out.Add<uint32_t>(record);
  out.Add<uint32_t>(static_cast<uint32_t>(t / 1000));
  out.Add<uint16_t>(static_cast<uint16_t>(t % 1000));
  out.Add<uint16_t>(0);
  for (uint32_t c = 0; c < 8; ++c)
    for (uint32_t i = 0; i < 900; ++i) out.Add<uint16_t>(WaveSample(record, c, i));
  if (revision <= 2) return;
  const uint64_t end = t + kWaveRecordMs;
  out.Add<uint32_t>(static_cast<uint32_t>(t / 1000));
  out.Add<uint16_t>(static_cast<uint16_t>(t % 1000));
  out.Add<uint16_t>(0);
  out.Add<uint32_t>(static_cast<uint32_t>(end / 1000));
  out.Add<uint16_t>(static_cast<uint16_t>(end % 1000));
  out.Add<uint16_t>(0);
}

// The average the store's trend logs for a parameter's channel in the record
// whose interval holds instrument time t (ms), in its unit; fallback when the
// store logs no such value.
double TrendAverageAt(const DataStore& s, uint32_t id, uint32_t channel, uint64_t t, double fallback) {
  const uint64_t intervalMs = uint64_t{s.IntervalSeconds()} * 1000;
  if (s.records == 0 || intervalMs == 0) return fallback;
  const uint64_t start = StartMsOf(s);
  const auto record =
      static_cast<uint32_t>(std::min<uint64_t>(t > start ? (t - start) / intervalMs : 0, s.records - 1));
  uint32_t value = 0;
  for (const Parameter& p : s.parameters)
    for (uint32_t c = 0; c < 4; ++c) {
      if (!(p.mask >> c & 1u)) continue;
      if (p.id == id && c == channel) return p.offset[c] + p.factor[c] * s.values.Word(record, value, 2);
      ++value;
    }
  return fallback;
}

}  // namespace

HalfCycle HalfCycleOf(const DataStore& s, const Event& e, uint32_t group, uint64_t t) {
  // The RMS value of the half cycle, in volts or amperes, and its raw word
  // by the half-cycle scaling of its group (offset, factor).
  const bool voltage = group < 4;
  const uint32_t channel = group % 4;
  const float offset = s.eventScaling[voltage ? 4 : 5][channel];
  const float factor = s.eventScaling[voltage ? 6 : 7][channel];
  const uint64_t start = StartMsOf(s) + e.atMs, end = start + e.durationMs;
  // About the value of its trend record (RMS voltage id 1, current id 6).
  double value = 0;
  if (voltage) {
    value = TrendAverageAt(s, 1, channel, t, channel == 3 ? 0.8 : s.setup.uDin);
    // A dip, an interruption, a swell or a rapid change holds its level on
    // the channel of its phase (3: the neutral to ground) in the half cycles
    // it lasts (a record stamped at its half cycle's end); the level of
    // another kind (a transient's peak, a harmonic's share) is no RMS value
    // of the mains.
    const bool rms = e.kind >= 4 && e.kind <= 7;
    if (rms && e.phase == channel && t > start && t <= end) value = e.level;
  } else {
    value = TrendAverageAt(s, 6, channel, t, channel == 3 ? 2.5 : 12.0 + channel);
  }
  // A little ripple from one half cycle to the next.
  value *= 1.0 + 0.002 * static_cast<double>((t / 10) % 5);
  auto raw = [&](double v) {
    const double r = std::lround((v - offset) / factor);
    return static_cast<uint16_t>(std::clamp(r, 0.0, 32767.0));
  };
  // The minimum and the maximum of the half cycle's samples about its RMS.
  return {raw(value * 0.995), raw(value * 1.005), raw(value)};
}

namespace {

// Waveform records per event around its start (the detail reads five from
// two before the first one after the start) and half-cycle records (300 from
// 150 before the first one after the start), a half cycle of the store's
// frequency apart, each stamped to the millisecond.
constexpr uint32_t kWaveRecordsPerEvent = 8, kWaveRecordsBefore = 3;
constexpr int64_t kCycleRecordsPerEvent = 302, kCycleRecordsBefore = 151;

double HalfCycleMs(const DataStore& s) {
  return s.setup.fDin == 1 ? 1000.0 / 120.0 : s.setup.fDin == 2 ? 1000.0 / 800.0 : 1000.0 / 100.0;
}

TrendExtremes EventExtremesOf(const DataStore& s) {
  TrendExtremes x;
  const uint64_t intervalMs = uint64_t{s.IntervalSeconds()} * 1000;
  if (s.events.empty() || s.records == 0 || intervalMs == 0) return x;
  // The trend's value of each half-cycle group: the RMS voltage (id 1) and
  // current (id 6) of its channel.
  struct Logged {
    uint32_t value;
    float offset, factor;
  };
  std::array<std::optional<Logged>, 8> ofGroup;
  uint32_t value = 0;
  for (const Parameter& p : s.parameters)
    for (uint32_t c = 0; c < 4; ++c) {
      if (!(p.mask >> c & 1u)) continue;
      if ((p.id == 1 || p.id == 6) && p.factor[c] > 0)
        ofGroup[p.id == 1 ? c : c + 4] = Logged{value, p.offset[c], p.factor[c]};
      ++value;
    }
  const uint64_t t0 = StartMsOf(s);
  for (const Event& e : s.events) {
    const uint64_t start = t0 + e.atMs;
    for (int64_t j = 0; j < kCycleRecordsPerEvent; ++j) {
      const double offset = static_cast<double>(j - kCycleRecordsBefore) * HalfCycleMs(s);
      const uint64_t t = static_cast<uint64_t>(static_cast<int64_t>(start) + std::llround(offset));
      // Record r stands at the end of its interval, t0 + r intervals.
      if (t + intervalMs <= t0) continue;
      const uint64_t record = t <= t0 ? 0 : (t - t0 + intervalMs - 1) / intervalMs;
      if (record >= s.records) continue;
      for (uint32_t g = 0; g < 8; ++g) {
        if (!ofGroup[g]) continue;
        const Logged& l = *ofGroup[g];
        const HalfCycle h = HalfCycleOf(s, e, g, t);
        const bool voltage = g < 4;
        const float hOffset = s.eventScaling[voltage ? 4 : 5][g % 4], hFactor = s.eventScaling[voltage ? 6 : 7][g % 4];
        const double low = hOffset + hFactor * static_cast<double>(h.min);
        const double high = hOffset + hFactor * static_cast<double>(h.max);
        const auto lo = static_cast<int64_t>(std::floor((low - l.offset) / l.factor));
        const auto hi = static_cast<int64_t>(std::ceil((high - l.offset) / l.factor));
        const auto key = std::make_pair(static_cast<uint32_t>(record), l.value);
        const auto found = x.find(key);
        if (found == x.end()) {
          x[key] = {lo, hi};
        } else {
          found->second.first = std::min(found->second.first, lo);
          found->second.second = std::max(found->second.second, hi);
        }
      }
    }
  }
  return x;
}

// EVENTS: the index, the event records and their details, all in event file 0.
void WriteEvents(const fs::path& dat, const DataStore& s) {
  if (s.events.empty()) return;
  if (s.powerWaveRecords) throw std::invalid_argument("a power-wave store keeps no events");
  const uint64_t t0 = StartMsOf(s);
  Bytes index, bin, wav, cyc;
  for (Bytes* b : {&index, &bin, &wav, &cyc}) b->Add<uint32_t>(s.revision);
  uint32_t waveRecord = 0;
  uint64_t last = 0;
  for (const Event& e : s.events) {
    const uint64_t start = t0 + e.atMs, end = start + e.durationMs;
    if (start < last + 2000) throw std::invalid_argument("events closer than 2 s or out of order");
    last = start;
    index.Add<uint32_t>(0);
    index.Add<uint32_t>(static_cast<uint32_t>(start / 1000));
    index.Add<uint16_t>(static_cast<uint16_t>(start % 1000));
    index.Add<uint8_t>('0');
    index.Add<uint8_t>(0);
    bin.Add<uint32_t>(s.revision >= 15 ? e.Word() : OldEventWord(e.Word()));
    bin.Add<uint32_t>(static_cast<uint32_t>(start / 1000));
    bin.Add<uint32_t>(static_cast<uint32_t>(start % 1000));
    bin.Add<uint32_t>(static_cast<uint32_t>(end / 1000));
    bin.Add<uint32_t>(static_cast<uint32_t>(end % 1000));
    bin.Add<float>(e.level);
    bin.Add<uint16_t>(0);
    bin.Add<uint16_t>(0);
    for (uint32_t j = 0; j < kWaveRecordsPerEvent; ++j)
      AddWaveRecord(wav, s.revision, waveRecord++, start + j * kWaveRecordMs - kWaveRecordsBefore * kWaveRecordMs);
    for (int64_t j = 0; j < kCycleRecordsPerEvent; ++j) {
      const double offset = static_cast<double>(j - kCycleRecordsBefore) * HalfCycleMs(s);
      const uint64_t t = static_cast<uint64_t>(static_cast<int64_t>(start) + std::llround(offset));
      cyc.Add<uint32_t>(static_cast<uint32_t>(t / 1000));
      cyc.Add<uint32_t>(static_cast<uint32_t>(t % 1000));
      for (uint32_t g = 0; g < 8; ++g) {
        const HalfCycle h = HalfCycleOf(s, e, g, t);
        for (uint16_t w : {h.min, h.max, h.avg, uint16_t{0}}) cyc.Add<uint16_t>(w);
      }
    }
  }
  index.Add<uint32_t>(65535);
  index.AddZeros(8);
  const fs::path events = dat / "EVENTS";
  WriteFile(events / "EVT.IDX", index.b);
  WriteFile(events / "EVT00000.BIN", bin.b);
  if (!s.eventDetails) return;
  WriteFile(events / "EVT00000.WAV", wav.b);
  WriteFile(events / "EVT00000.CYC", cyc.b);
}

// The continuous waveform of a power-wave store.
void WritePowerWave(const fs::path& dat, const DataStore& s) {
  if (!s.powerWaveRecords) return;
  const fs::path path = dat / "EVENTS" / "EVT00000.WAV";
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  Bytes head;
  head.Add<uint32_t>(s.revision);
  out.write(reinterpret_cast<const char*>(head.b.data()), static_cast<std::streamsize>(head.b.size()));
  const uint64_t t0 = StartMsOf(s);
  for (uint32_t r = 0; r < s.powerWaveRecords; ++r) {
    Bytes rec;
    AddWaveRecord(rec, s.revision, r, t0 + uint64_t{r} * kWaveRecordMs);
    out.write(reinterpret_cast<const char*>(rec.b.data()), static_cast<std::streamsize>(rec.b.size()));
  }
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// LIMITS.BIN: revision, a word, the store's title, the device block
// (revisions 13..16), then the limits record (500 bytes, 528 from revision 15):
// the monitor limits of a store with a standards report, else a fixed pattern.
std::vector<uint8_t> LimitsFile(const DataStore& s) {
  Bytes out;
  out.Add<uint32_t>(s.revision);
  out.Add<uint32_t>(0);
  out.AddText(s.title, 40);
  if (HasDeviceBlock(s.revision)) AddDeviceBlock(out, s.device);
  if (s.standardsReport) {
    const std::vector<uint8_t> limits = MonitorLimitsRecord(s.limitSet);
    out.AddRange(limits, 0, limits.size());
    return out.b;
  }
  const size_t n = s.revision >= 15 ? 528 : 500;
  for (size_t i = 0; i < n; ++i) out.Add<uint8_t>(LimitsByte(i));
  return out.b;
}

std::vector<uint8_t> TextBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

std::vector<uint8_t> MonitorLimitsRecord(LimitSet set) {
  const bool gost = set == LimitSet::Gost32144Lv;
  const float* harmonics = HarmonicLimitsOf(set);
  Bytes b(kMonitorLimitsBytes);
  b.Text(0, gost ? "GOST32144 LV" : "EN50160 LV", 20);
  auto limit = [&](size_t at, float v) { b.Put<float>(at, v); };
  // RMS voltage: percentage of time, 10 % below and above the nominal voltage.
  limit(28, gost ? 100 : 95);
  limit(32, 10);
  limit(36, 10);
  // Harmonic rows (THD, then the harmonics 2 to 25): percentage of time,
  // the 95 % limit and the 100 % limit (one and a half times it).
  for (size_t h = 0; h < 25; ++h) {
    limit(52 + 12 * h, 95);
    limit(56 + 12 * h, harmonics[h]);
    limit(60 + 12 * h, harmonics[h] * 1.5f);
  }
  limit(356, gost ? 100 : 95);  // Plt: percentage of time, limit
  limit(360, 1);
  limit(372, 95);  // Pst
  limit(376, 1);
  limit(388, 90);  // dips below 90 % of the nominal voltage, 10 a week
  b.Put<uint32_t>(396, 10);
  limit(404, 110);  // swells above 110 %, 10 a week
  b.Put<uint32_t>(412, 10);
  limit(452, 95);  // unbalance: percentage of time, 2 % and 4 %
  limit(456, 2);
  limit(460, 4);
  limit(464, 95);  // zero-sequence unbalance
  limit(468, 2);
  limit(472, 4);
  if (gost) {
    // Frequency: percentage of time, 0.4 % (0.2 Hz) below and above, and
    // 0.8 % (0.4 Hz) below and above all the time.
    limit(476, 95);
    limit(480, 0.4f);
    limit(484, 0.4f);
    limit(488, 0.8f);
    limit(492, 0.8f);
  } else {
    limit(476, 99.5f);  // frequency: percentage of time, 1 % below and above, 6 % below and 4 % above
    limit(480, 1);
    limit(484, 1);
    limit(488, 6);
    limit(492, 4);
  }
  limit(500, 99);  // mains signalling: percentage of time
  return b.b;
}

float MonitorSeriesValue(const MonitorParameter& p, uint32_t channel, uint32_t i) {
  const auto raw = static_cast<int16_t>(static_cast<uint16_t>(p.rawBase + i % (p.rawSwing + 1u)));
  return static_cast<float>(raw) * p.factor[channel] + p.offset[channel];
}

namespace {

// The 95th percentile (the value 95 % of the week's intervals do not exceed)
// or the largest value of a phase's series of the harmonics block; none when
// the store keeps no such series.
std::optional<float> HarmonicSeriesFigure(const DataStore& s, uint32_t record, uint32_t phase, uint32_t half) {
  for (const MonitorParameter& p : s.monitorParameters) {
    if (p.blockType != 1 || p.record != record || phase > 2 || !p.present[phase] || !(p.rawBase || p.rawSwing))
      continue;
    std::vector<float> values(1008);
    for (uint32_t i = 0; i < values.size(); ++i) values[i] = MonitorSeriesValue(p, phase, i);
    std::sort(values.begin(), values.end());
    return half == 0 ? values[(values.size() * 95 + 99) / 100 - 1] : values.back();
  }
  return std::nullopt;
}

}  // namespace

float MonitorResultFigure(const DataStore& s, ResultGroup group, uint32_t record, uint32_t half) {
  const float second = static_cast<float>(half);
  switch (group) {
    case ResultGroup::Rms: return half == 0 ? 230.09375f : 230.203125f;
    case ResultGroup::Harmonics: {
      const uint32_t h = record % 25;  // 0 the THD, else harmonic h + 1
      if (const std::optional<float> figure = HarmonicSeriesFigure(s, h, record / 25, half)) return *figure;
      const float base = h == 0 ? 2.5f : (h % 2 == 0 ? 1.5f : 0.25f);
      return base + 0.25f * static_cast<float>(record / 25) + 0.5f * second;
    }
    case ResultGroup::Flicker: return 0.5f + 0.0625f * static_cast<float>(record % 3) + 0.25f * second;
    case ResultGroup::Unbalance: return record < 6 ? 0.75f + 0.5f * second : 0.25f + 0.25f * second;
    case ResultGroup::Frequency: return record == 8 ? 50.0f : 50.01953125f;
    case ResultGroup::Signalling: return 0.5f + 0.5f * second;
    case ResultGroup::Count:
      if (record == 81) return half == 0 ? 2.0f : 1.0f;       // dips, swells
      return record == 1 ? 1.0f : record == 3 ? 3.0f : 0.0f;  // interruptions 0-2, the further count
  }
  return 0.0f;
}

uint32_t Event::Word() const {
  return (secondary ? 1u : 0u) | (uint32_t{kind} & 31u) << 1 | (uint32_t{phase} & 3u) << 6 |
         (uint32_t{harmonic} & 31u) << 8 | (crossing ? 1u << 13 : 0u) | (captured ? 1u << 18 : 0u);
}

uint16_t ValueFormula::Word(uint32_t record, uint32_t value, uint32_t word) const {
  if (word >= 3) return 0;
  int64_t avg = int64_t{base} + int64_t{record} * recordStep + int64_t{value} * valueStep + wordStep;
  int64_t below = wordStep, above = wordStep;
  if (swing && swingRecords) {
    // A slow wave, each value on a phase of its own, and a little scatter.
    constexpr double kTurn = 6.283185307179586;
    const double phase = kTurn * (static_cast<double>(record % swingRecords) / swingRecords + value / 5.0);
    avg += std::lround(swing * (0.8 * std::sin(phase) + 0.2 * (2.0 * Scatter(record, value, 0) - 1.0)));
    below += std::lround(wordStep * 0.5 * Scatter(record, value, 1));
    above += std::lround(wordStep * 0.5 * Scatter(record, value, 2));
  }
  const int64_t w = word == 0 ? avg - below : word == 1 ? avg + above : avg;
  return static_cast<uint16_t>(w & 0xFFFF);
}

PixelRecords RecordsOfPixel(const DataStore& s, uint32_t pixel) {
  const uint64_t step = IntervalMs(s);
  const uint64_t n = std::max<uint64_t>(step ? uint64_t{s.pixelSeconds} * 1000 / step : 0, 1);
  const uint64_t first = uint64_t{pixel} * n;
  const uint64_t count = first < s.records ? std::min<uint64_t>(n, s.records - first) : n;
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(count)};
}

uint16_t OverviewWord(const DataStore& s, uint32_t pixel, uint32_t value, uint32_t word) {
  return word < 4 ? PixelWords(s, pixel, value)[word] : 0;
}

uint16_t TrendRecordWord(const DataStore& s, uint32_t record, uint32_t value, uint32_t word) {
  return TrendWord(s, EventExtremesOf(s), record, value, word);
}

uint32_t DataStore::IntervalSeconds() const {
  constexpr uint32_t kSeconds[16] = {1, 2, 3, 5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
  return interval >= 5 && interval <= 20 ? kSeconds[interval - 5] : 0;
}

std::vector<uint8_t> DecodedSetupOf(const DataStore& s) {
  CheckRevision(s.revision);
  Bytes d(kDecodedSetupSize);
  const SetupValues& v = s.setup;
  d.Put<uint32_t>(0, s.id);
  d.Put<uint32_t>(4, s.revision);
  d.Put<uint32_t>(12, s.kind);
  d.Text(16, s.title, 40);
  d.Put<uint8_t>(57, 3);  // the setup-header version
  d.Put<uint32_t>(60, s.startSeconds);
  d.Put<uint16_t>(64, s.startMs);
  d.Put<char>(66, '0');
  d.Put<uint32_t>(76, s.configuration);
  d.Put<float>(84, v.uDin);
  d.Put<uint32_t>(88, v.fDin);
  d.Put<float>(92, v.phaseAmpRange);
  d.Put<float>(96, v.neutralAmpRange);
  d.Put<uint32_t>(100, v.phaseAtt);
  d.Put<uint32_t>(104, v.neutralAtt);
  for (size_t i = 0; i < 8; ++i) d.Put<uint16_t>(108 + 2 * i, v.scalings[i]);
  d.Put<float>(124, v.phaseClamp);
  d.Put<float>(128, v.neutralClamp);
  d.Put<uint32_t>(184, s.appMode);
  d.Put<uint16_t>(196, static_cast<uint16_t>(s.parameters.size()));
  d.Put<uint32_t>(208, v.monitorDuration);
  d.Put<uint32_t>(212, v.thd == 1 ? 50u : 40u);  // the monitor's harmonics in the THD, as the THD setting has them
  d.Put<int32_t>(256, v.powerMethod);
  d.Put<int32_t>(260, v.powerDisplay);
  d.Put<int32_t>(312, v.harmonicScale);
  d.Put<int32_t>(324, v.kFactor);
  d.Put<int32_t>(328, v.thd);
  d.Put<uint32_t>(468, s.duration);
  d.Put<uint32_t>(472, s.interval);
  d.Put<uint32_t>(476, s.startSeconds);
  d.Put<uint32_t>(480, s.startMs);
  d.Put<uint32_t>(492, static_cast<uint32_t>(s.parameters.size()));
  if (s.kind != 1) d.Put<uint8_t>(504, 1);  // a logger keeps its overview (TREND/TRD.OVR)
  for (size_t row = 0; row < s.parameters.size() && row < kRows; ++row) {
    d.Put<uint32_t>(508 + 8 * row, s.parameters[row].id);
    d.Put<uint32_t>(508 + 8 * row + 4, s.parameters[row].harmonic);
  }
  const uint32_t lastRecord = s.records ? s.records - 1 : 0;
  d.Put<uint32_t>(1708, s.startSeconds + (s.stopAfterSeconds ? s.stopAfterSeconds : lastRecord * s.IntervalSeconds()));
  d.Put<uint32_t>(1712, s.startMs);
  for (size_t i = 0; i < 8; ++i) d.Put<float>(3012 + 4 * i, v.energyRates[i]);
  d.Put<float>(3052, v.cableMaterial);
  constexpr size_t kMotor[11] = {3080, 3092, 3104, 3116, 3128, 3140, 3144, 3156, 3168, 3180, 3184};
  for (size_t i = 0; i < 11; ++i) d.Put<float>(kMotor[i], v.motor[i]);
  d.Put<uint32_t>(5680, v.colorScheme);
  for (size_t row = 0; row < s.parameters.size() && row < kRows; ++row)
    d.Put<uint8_t>(5684 + row, s.parameters[row].mask);
  d.Put<uint16_t>(5940, v.phaseClampType);
  d.Put<uint16_t>(5942, v.neutralClampType);
  d.Put<int32_t>(5960, v.phaseTextMode);
  d.Text(5984, v.currency, 4);
  return d.b;
}

std::vector<uint8_t> SetupFileOf(const DataStore& s) {
  const std::vector<uint8_t> d = DecodedSetupOf(s);
  const uint32_t r = s.revision;
  Bytes out;
  out.Add<uint32_t>(r);
  out.AddRange(d, 12, 44);
  if (HasDeviceBlock(r)) AddDeviceBlock(out, s.device);
  out.AddRange(d, 56, 16);
  if (r == 16) {
    out.AddRange(d, 72, 5764);
  } else {
    out.AddRange(d, 72, 1636);
    out.AddRange(d, 1716, r <= 2 ? 1328 : r <= 12 ? 1336 : 1340);
    out.AddRange(d, 3224, 2612);
  }
  out.AddRange(d, 5836, 4);
  out.AddRange(d, 5840, r <= 2 ? 144 : 148);
  out.AddRange(d, 5988, 8);
  return out.b;
}

void MakeCard(const std::string& root, const Card& card) {
  const fs::path zelvo = fs::path(root) / "ZELVO";
  for (const char* k : {"SCREENS", "LIMITS", "TASKS", "DATA"}) fs::create_directories(zelvo / k);
  std::vector<uint32_t> dataIds, screenIds, taskIds;
  for (const DataStore& s : card.stores) {
    const fs::path dat = zelvo / "DATA" / Numbered("DAT%05u", s.id);
    fs::create_directories(dat / "TREND");
    fs::create_directories(dat / "EVENTS");
    WriteFile(dat / "SETUP.BIN", SetupFileOf(s));
    WriteFile(dat / "MEAS.ADM", s.kind == 1 ? MonitorAdm(s) : LoggerAdm(s));
    WriteFile(dat / "LIMITS.BIN", LimitsFile(s));
    if (s.kind != 1) WriteTrend(dat, s);
    WriteEvents(dat, s);
    WritePowerWave(dat, s);
    WriteFile(dat / "TITLE", TextBytes(s.title));
    if (s.damaged) WriteFile(dat / "EVENTS" / "CUT.BIN", {0});
    dataIds.push_back(s.id);
  }
  for (const StoredItem& i : card.screens) {
    WriteFile(zelvo / "SCREENS" / Numbered("SCRN%04u.INT", i.id), ScreenFile(i, DeviceTexts()));
    screenIds.push_back(i.id);
  }
  for (const StoredItem& i : card.tasks) {
    WriteFile(zelvo / "TASKS" / Numbered("TASK%u.BIN", i.id), TaskFile(i));
    taskIds.push_back(i.id);
  }
  auto lists = [&](const char* folder, const std::vector<uint32_t>& used) {
    WriteFile(zelvo / folder / "USED.IDX", IndexFile(16, used));
    uint32_t next = 1;
    for (uint32_t id : used) next = std::max(next, id + 1);
    WriteFile(zelvo / folder / "UNUSED.IDX", IndexFile(16, {next, next + 1, next + 2}));
  };
  lists("DATA", dataIds);
  lists("SCREENS", screenIds);
  lists("TASKS", taskIds);
  lists("LIMITS", {});
}

namespace {

ValueFormula MainsValues();

// Sets the offsets of a parameter's channels so that its averages lie about
// the targets under the formula's values, from logged value `value` on (which
// it advances past the parameter's channels).
void Aim(Parameter& p, uint32_t& value, const ValueFormula& f, const std::array<float, 4>& targets) {
  for (uint32_t c = 0; c < 4; ++c) {
    if (!(p.mask >> c & 1u)) continue;
    const double raw = static_cast<double>(f.base) + static_cast<double>(value) * f.valueStep + f.wordStep;
    p.offset[c] = static_cast<float>(targets[c] - p.factor[c] * raw);
    ++value;
  }
}

}  // namespace

DataStore TrendLogger() {
  DataStore s;
  s.id = 1;
  s.revision = 16;
  s.title = "One second";
  s.appMode = 15;
  s.configuration = 5;  // a per-phase power topology (three-element delta)
  s.interval = 5;       // one second
  s.duration = 0;
  s.startSeconds = 200000000;
  s.startMs = 0;
  // What a supply and its load give: phase voltages about 229 V, 231 V and
  // 233 V (the neutral to ground 1.5 V), currents about 8.5 A to 10.5 A,
  // 2 kW to 2.4 kW a phase (6.6 kW in all), the nominal frequency, an
  // unbalance below 1 %, the fundamental at 100 % of itself, the second and
  // third harmonics at 0.5 % and 2.5 %, and their angles by phase.
  s.values = MainsValues();
  s.parameters = {
      {1, 0, 0x0F, {0.1f, 0.1f, 0.1f, 0.01f}, {}},         // RMS voltage
      {6, 0, 0x0F, {0.05f, 0.05f, 0.05f, 0.02f}, {}},      // RMS current
      {19, 0, 0x0F, {10, 10, 10, 10}, {}},                 // active power per phase and total
      {4, 0, 0x01, {0.001f, 1, 1, 1}, {}},                 // frequency
      {9, 0, 0x0F, {0.002f, 0.002f, 0.002f, 0.002f}, {}},  // unbalance
  };
  for (uint16_t h = 1; h <= 3; ++h) {
    const float part = h == 1 ? 0.05f : 0.01f;
    s.parameters.push_back({'+', h, 0x07, {part, part, part, 1}, {}});  // voltage harmonics
    s.parameters.push_back({'1', h, 0x07, {0.1f, 0.1f, 0.1f, 1}, {}});  // their angles
  }
  uint32_t value = 0;
  const std::array<std::array<float, 4>, 5> targets{{{229, 231, 233, 1.5f},
                                                     {8.5f, 9.5f, 10.5f, 4.6f},
                                                     {2000, 2200, 2400, 6600},
                                                     {50, 0, 0, 0},
                                                     {0.7f, 0.75f, 0.8f, 0.75f}}};
  for (size_t i = 0; i < targets.size(); ++i) Aim(s.parameters[i], value, s.values, targets[i]);
  for (size_t i = targets.size(); i < s.parameters.size(); ++i) {
    Parameter& p = s.parameters[i];
    const bool angle = p.id == '1';
    const float level = p.harmonic == 1 ? 100.0f : p.harmonic == 2 ? 0.5f : 2.5f;
    const float shift = 30.0f * static_cast<float>(p.harmonic - 1);
    Aim(p, value, s.values,
        angle ? std::array<float, 4>{shift, shift - 120, shift + 120, 0}
              : std::array<float, 4>{level, level, level, 0});
  }
  s.records = 600;
  s.recordsPerFile = 301;
  s.pixels = 10;
  s.pixelSeconds = 60;
  return s;
}

namespace {

// The phase voltages in tenths of a volt above 220 V, the neutral to ground
// in hundredths of a volt.
const Parameter kMainsVoltage{1, 0, 0x0F, {0.1f, 0.1f, 0.1f, 0.01f}, {220, 220, 220, 0}};

// The words of a supply: value v's average at 90 + 20 v raw steps (with the
// voltage's scaling 229 V, 231 V and 233 V, the neutral 1.5 V; with the
// current's 8.5 A to 10.5 A; the frequency's its nominal one), wandering by
// at most 12 steps over two hours of one-minute records, the minimum and the
// maximum 20 to 30 steps below and above it.
ValueFormula MainsValues() {
  ValueFormula f;
  f.base = 70;
  f.recordStep = 0;
  f.valueStep = 20;
  f.wordStep = 20;
  f.swing = 12;
  f.swingRecords = 120;
  return f;
}

}  // namespace

DataStore EventLogger(uint32_t id, uint32_t frequencyCode) {
  DataStore s = Profile("download").stores[0];
  s.id = id;
  s.title = "Events " + std::to_string(frequencyCode == 0 ? 50 : frequencyCode == 1 ? 60 : 400) + " Hz";
  s.setup.fDin = frequencyCode;
  s.startSeconds = 100000000 + id * 86400;
  // Mains values at the store's frequency (MainsValues): phase voltages
  // about 229 V, 231 V and 233 V (the neutral to ground about 1.5 V),
  // currents about 8.5 A, 9.5 A and 10.5 A (4.6 A in the neutral) and the
  // nominal frequency, each within a little of it.
  const float nominal = frequencyCode == 0 ? 50.0f : frequencyCode == 1 ? 60.0f : 400.0f;
  s.parameters = {{1, 0, 0x0F, kMainsVoltage.factor, kMainsVoltage.offset},
                  {6, 0, 0x0F, {0.05f, 0.05f, 0.05f, 0.02f}, {0, 0, 0, 0}},
                  {4, 0, 0x01, {0.001f, 1, 1, 1}, {nominal - 0.25f, 0, 0, 0}}};
  s.values = MainsValues();
  // Every event kind of the event word, a detail dip and one at the same
  // time stamp as a trend record (the third, two minutes in), each at a level
  // its kind could have: a dip to 78 % of the nominal voltage, an
  // interruption to 2 %, a swell to 113 %, a rapid change to 95 % and a
  // transient of twice the nominal; the other kinds at the nominal voltage.
  uint32_t at = 90500;
  const uint8_t kinds[] = {4, 5, 6, 7, 13, 1, 2, 3, 8, 9, 10, 11, 12};
  for (uint8_t kind : kinds) {
    Event e;
    e.kind = kind;
    // (the rapid change on L1: phase 3 is the neutral, whose voltage to
    // ground lies near 2 V)
    e.phase = static_cast<uint8_t>(kind == 7 ? 0 : kind % 4);
    e.atMs = at;
    e.durationMs = 40 + kind * 10;
    const float share = kind == 4    ? 0.78f
                        : kind == 5  ? 0.02f
                        : kind == 6  ? 1.13f
                        : kind == 7  ? 0.95f
                        : kind == 13 ? 2.0f
                                     : 1.0f;
    e.level = s.setup.uDin * share;
    s.events.push_back(e);
    at += 7000;
  }
  Event detail;
  detail.kind = 4;
  detail.secondary = true;
  detail.atMs = at;
  detail.durationMs = 20;
  detail.level = 180.0f;
  s.events.push_back(detail);
  Event onRecord;
  onRecord.kind = 6;
  onRecord.phase = 1;
  onRecord.atMs = 300000;  // the trend's sixth record
  onRecord.durationMs = 100;
  onRecord.level = 260.0f;
  s.events.push_back(onRecord);
  return s;
}

DataStore EventMonitor(uint32_t id) {
  DataStore s = Profile("download").stores[1];
  s.id = id;
  s.revision = 16;
  s.title = "Monitor sixteen";
  s.standardsReport = true;
  s.configuration = 0x0104;  // wye: the phase voltages the standards judge
  // The week's values in the blocks the monitor keeps them in: the voltages
  // 229.0 V to 230.2 V, the THD and the harmonics 2 to 25 in percent of the
  // fundamental (10-minute values, below the 95 % limits of its limit set: a
  // fifth to two fifths of it, in sixty-fourths; about a twentieth and a
  // tenth of it higher on L2 and L3), the negative-sequence unbalance 0.5 % to 0.75 % and the zero
  // sequence 0.2 % to 0.3 %, and the 10-second frequency 50.000 Hz to
  // 50.020 Hz. The instrument's results are those of these series.
  const std::array<float, 4> none{0, 0, 0, 0};
  const std::array<float, 4> hundredths{0.01f, 0.01f, 0.01f, 1};
  s.monitorParameters = {{0, 0, 1, {1, 1, 1, 0}, {0.1f, 0.1f, 0.1f, 1}, none, 2290, 12},
                         {3, 0, 5, {1, 0, 0, 0}, {0.001f, 1, 1, 1}, {45, 0, 0, 0}, 5000, 20},
                         {4, 0, 9, {1, 0, 0, 0}, hundredths, none, 50, 25},
                         {4, 1, 197, {1, 0, 0, 0}, hundredths, none, 20, 10}};
  // Record 0 of the harmonics block is the THD (parameter 62, the voltage
  // THD), record h - 1 harmonic h (the voltage harmonics' letter: the record
  // number gives the order).
  // Its limit set is GOST 32144's: the GOST 32145 report judges against it.
  s.limitSet = LimitSet::Gost32144Lv;
  const std::array<float, 4> sixtyFourths{1.0f / 64, 1.0f / 64, 1.0f / 64, 1};
  for (uint32_t record = 0; record < 25; ++record) {
    const float limit = HarmonicLimitsOf(s.limitSet)[record];
    // A little higher on each phase after L1: about a twentieth and a tenth
    // of the limit, in sixty-fourths.
    auto part = [&](float share) { return std::round(limit * share * 64) / 64; };
    const std::array<float, 4> byPhase{0, part(0.05f), part(0.1f), 0};
    const auto low = static_cast<uint16_t>(std::lround(limit * 0.2f * 64));
    const auto high = static_cast<uint16_t>(std::lround(limit * 0.4f * 64));
    s.monitorParameters.push_back({1,
                                   record,
                                   record == 0 ? 62u : uint32_t{'+'},
                                   {1, 1, 1, 0},
                                   sixtyFourths,
                                   byPhase,
                                   low,
                                   static_cast<uint16_t>(high - low)});
  }
  s.setup.fDin = 0;
  s.setup.uDin = 230.0f;
  return s;
}

DataStore PowerWaveStore(uint32_t id, uint32_t records) {
  DataStore s;
  s.id = id;
  s.revision = 16;
  s.title = "Power wave";
  s.appMode = 18;
  s.configuration = 0x0104;  // wye
  s.interval = 5;            // one second
  s.duration = 0;
  s.startSeconds = 120000000;
  s.parameters = {{1, 0, 0x0F, kMainsVoltage.factor, kMainsVoltage.offset}};
  s.values = MainsValues();
  // Trend records up to past the last waveform record: the whole measurement's
  // window (from one interval before the first record) holds every waveform record.
  s.records = (records * kWaveRecordMs + 999) / 1000 + 1;
  s.recordsPerFile = 301;
  // The preview: one overview pixel a record, over the whole measurement.
  s.pixels = s.records;
  s.pixelSeconds = s.IntervalSeconds();
  s.powerWaveRecords = records;
  return s;
}

Card Profile(const std::string& name) {
  if (name == "events") {
    Card card;
    card.stores = {EventLogger(1, 0), EventLogger(2, 1), EventLogger(3, 2), EventMonitor(4), PowerWaveStore(5, 10)};
    card.screens = {{1, "Screen one"}, {2, "Screen two"}};
    return card;
  }
  if (name == "trend") {
    Card card;
    card.stores.push_back(TrendLogger());
    card.screens = {{1, "Screen one"}};
    return card;
  }
  if (name != "download") throw std::invalid_argument("no such profile: " + name);
  Card card;
  DataStore logger;
  logger.id = 1;
  logger.revision = 16;
  logger.title = "Logger sixteen";
  logger.appMode = 15;
  logger.configuration = 0x0104;  // wye
  logger.interval = 12;           // one minute
  logger.duration = 4;
  logger.startSeconds = 100000000;
  logger.startMs = 0;
  // Mains values (MainsValues): phase voltages about 229 V, 231 V and 233 V
  // (the neutral to ground about 1.5 V), currents about 1.7 A, 1.9 A and
  // 2.1 A (5.6 A in the neutral, its channel scaled with an offset), the
  // nominal frequency.
  logger.parameters = {{1, 0, 0x0F, kMainsVoltage.factor, kMainsVoltage.offset},
                       {6, 0, 0x0F, {0.01f, 0.01f, 0.01f, 0.02f}, {0, 0, 0, 1}},
                       {4, 0, 0x01, {0.001f, 1, 1, 1}, {49.75f, 0, 0, 0}}};
  logger.values = MainsValues();
  logger.records = 120;
  logger.recordsPerFile = 60;
  logger.pixels = 12;
  logger.pixelSeconds = 600;
  logger.setup.fDin = 0;
  logger.setup.uDin = 230.0f;
  logger.setup.powerMethod = 2;
  logger.setup.powerDisplay = 1;
  logger.setup.cableMaterial = 0.0f;
  logger.setup.energyRates = {1, 2, 3, 4, 5, 6, 7, 8};
  logger.setup.phaseTextMode = 1;
  logger.setup.currency = "EUR";
  card.stores.push_back(logger);

  DataStore monitor;
  monitor.id = 2;
  monitor.revision = 12;
  monitor.title = "Monitor twelve";
  monitor.kind = 1;
  monitor.appMode = 1;
  monitor.configuration = 1;  // single phase without neutral: line-to-line voltages, a rule of one channel
  monitor.interval = 14;
  monitor.startSeconds = 110000000;
  monitor.monitorStartSeconds = 110000000;
  monitor.monitorStartMs = 250;
  monitor.monitorStopSeconds = 110000000 + 7 * 86400;
  monitor.monitorStopMs = 500;
  monitor.monitorParameters = {{0, 0, 1, {1, 1, 1, 0}, {0.1f, 0.1f, 0.1f, 1}, {0, 0, 0, 0}},
                               {4, 0, 4, {1, 0, 0, 0}, {0.001f, 1, 1, 1}, {45, 0, 0, 0}}};
  monitor.setup.fDin = 1;
  monitor.setup.uDin = 120.0f;
  card.stores.push_back(monitor);

  DataStore broken = logger;
  broken.id = 3;
  broken.title = "Broken";
  broken.damaged = true;
  card.stores.push_back(broken);

  card.screens = {{1, "Screen one"}, {2, "Screen two"}};
  card.tasks = {{1, "Task one"}};
  return card;
}

std::vector<std::string> ProfileNames() { return {"download", "events", "trend"}; }

}  // namespace tavik::store
