#include "app/file/monitor_report_io.h"

#include "app/platform/le_io.h"

namespace ks {

namespace {

constexpr uint32_t kEntryTagBase = 304;
constexpr uint32_t kEndTagNumber = 288;

// ------------------------------------------------------------------ writing

void PutEvents(io::BufferWriter& w, const MonitorEventList& events) {
  w.u32(static_cast<uint32_t>(events.size()));
  for (const auto& e : events) {
    MONITOR_EVENT ev = e ? *e : MONITOR_EVENT{};
    w.u32(ev.MainType);
    w.u32(ev.SubType);
    w.f64(ev.Start);
    w.f64(ev.Duration);
    w.f32(ev.Level);
    w.u32(ev.Phase);
    w.u32(ev.Crossing);
    w.u32(ev.Harmonic);
  }
}

template <size_t N>
void PutText(io::BufferWriter& w, const char (&t)[N]) {
  w.bytes(t, N);
}

void PutDeviceTexts(io::BufferWriter& w, const MonitorDeviceTexts& d, bool withCreationDate) {
  w.u16(kMonitorItemTag);
  PutText(w, d.DeviceType);
  PutText(w, d.DeviceSwVersion);
  PutText(w, d.DeviceSwDate);
  PutText(w, d.DeviceSwSubVersion);
  PutText(w, d.DeviceSerial);
  PutText(w, d.DeviceOwner);
  PutText(w, d.DeviceSite);
  PutText(w, d.DeviceAddress);
  if (withCreationDate) PutText(w, d.DeviceCreationDate);
}

void PutEndBlock(io::BufferWriter& w) {
  w.u16(kMonitorEndTag);
  w.u32(0);
  w.u16(0);
}

template <typename Block>
void PutCommonItems(io::BufferWriter& w, const Block& b) {
  w.u16(kMonitorItemTag);
  w.u32(b.Frequency);
  w.u16(kMonitorItemTag);
  w.f32(b.UDin);
  w.u16(kMonitorItemTag);
  PutText(w, b.Limits);
  w.u16(kMonitorItemTag);
  for (const auto& t : b.LimitTexts) PutText(w, t);
  w.u16(kMonitorItemTag);
  w.u32(b.MonitorMode);
  w.u16(kMonitorItemTag);
  w.u32(b.MonitorNrOfHarmonicForThd);
}

template <size_t NTexts>
void PutResults(io::BufferWriter& w, const MonitorResult<NTexts> (&results)[kMonitorResultLines]) {
  for (const auto& r : results) {
    if (r.Parameter == 0) continue;
    // A code or phase beyond what the tag word holds would be written as
    // another tag (or none) and make the reader lose step: not storable.
    if (r.Parameter > kMonitorMaxParameter || r.Phase > kMonitorMaxPhase) continue;
    w.u16(static_cast<uint16_t>(((r.Parameter + kEntryTagBase) << 5) | r.Phase));
    for (const auto& t : r.Texts) PutText(w, t);
  }
  PutEndBlock(w);
}

bool Flush(const io::BufferWriter& w, io::ByteSink* out) {
  try {
    out->bytes(w.data().data(), w.size());
    return true;
  } catch (const io::WriteError&) {
    return false;
  }
}

// ------------------------------------------------------------------ reading

template <size_t N>
bool GetText(io::ByteSource& in, char (&t)[N]) {
  char tmp[N];
  if (in.readSome(tmp, N) != N) return false;
  std::memcpy(t, tmp, N);
  return true;
}

bool GetEvents(io::ByteSource& in, MonitorEventList& events, int32_t ksVer) {
  uint32_t count = 0;
  if (!in.tryGet(count)) return false;
  const bool full = ksVer >= kMonitorFullEventKSVer;
  for (uint32_t i = 0; i < count; ++i) {
    // The count is not trusted: the list ends where the data does.
    uint8_t raw[40];
    const size_t size = full ? 40 : 32;
    if (in.readSome(raw, size) != size) return false;
    io::SpanReader r(raw, size);
    auto e = std::make_shared<MONITOR_EVENT>();
    e->MainType = r.u32();
    e->SubType = r.u32();
    e->Start = r.f64();
    e->Duration = r.f64();
    e->Level = r.f32();
    e->Phase = r.u32();
    if (full) {
      e->Crossing = r.u32();
      e->Harmonic = r.u32();
    }
    events.push_back(std::move(e));
  }
  return true;
}

bool GetDeviceTexts(io::ByteSource& in, MonitorDeviceTexts& d, bool withCreationDate) {
  uint16_t tag;
  return in.tryGet(tag) && GetText(in, d.DeviceType) && GetText(in, d.DeviceSwVersion) && GetText(in, d.DeviceSwDate) &&
         GetText(in, d.DeviceSwSubVersion) && GetText(in, d.DeviceSerial) && GetText(in, d.DeviceOwner) &&
         GetText(in, d.DeviceSite) && GetText(in, d.DeviceAddress) &&
         (!withCreationDate || GetText(in, d.DeviceCreationDate));
}

// One fixed item: its tag word (not checked), then its value.
template <typename T>
bool GetItem(io::ByteSource& in, T& v) {
  uint16_t tag;
  return in.tryGet(tag) && in.tryGet(v);
}

template <size_t N>
bool GetTextItem(io::ByteSource& in, char (&t)[N]) {
  uint16_t tag;
  return in.tryGet(tag) && GetText(in, t);
}

bool GetEndBlock(io::ByteSource& in) {
  uint16_t tag, crc;
  uint32_t count;
  return in.tryGet(tag) && in.tryGet(count) && in.tryGet(crc);
}

template <typename Block>
bool GetCommonItems(io::ByteSource& in, Block& b) {
  if (!GetItem(in, b.Frequency) || !GetItem(in, b.UDin) || !GetTextItem(in, b.Limits)) return false;
  uint16_t tag;
  if (!in.tryGet(tag)) return false;
  for (auto& t : b.LimitTexts)
    if (!GetText(in, t)) return false;
  return GetItem(in, b.MonitorMode) && GetItem(in, b.MonitorNrOfHarmonicForThd);
}

template <size_t NTexts>
void GetResults(io::ByteSource& in, MonitorResult<NTexts> (&results)[kMonitorResultLines]) {
  for (size_t pos = 0; pos < kMonitorResultLines; ++pos) {
    uint16_t word;
    if (!in.tryGet(word)) return;
    if ((word >> 5) == kEndTagNumber) {
      uint32_t count;
      uint16_t crc;
      if (in.tryGet(count)) in.tryGet(crc);
      return;
    }
    if (word == 0) continue;  // an empty position
    auto& r = results[pos];
    // A tag number below the entry base names no parameter: the line is kept
    // empty (code 0) rather than given a wrapped-around code; its texts are
    // still read so the lines after it stay in step.
    r.Parameter = (word >> 5) >= kEntryTagBase ? (word >> 5) - kEntryTagBase : 0;
    r.Phase = word & 0x1F;
    for (auto& t : r.Texts)
      if (!GetText(in, t)) return;
  }
}

}  // namespace

bool WriteMonitor50160(const MONITOR_50160_REPORT* block, io::ByteSink* out) {
  if (!block || !out) return false;
  io::BufferWriter w;
  PutEvents(w, block->Events);
  PutDeviceTexts(w, *block, false);
  PutCommonItems(w, *block);
  PutEndBlock(w);
  PutResults(w, block->Results);
  return Flush(w, out);
}

bool WriteMonitor32145(const MONITOR_32145_REPORT* block, io::ByteSink* out) {
  if (!block || !out) return false;
  io::BufferWriter w;
  PutEvents(w, block->Events);
  PutDeviceTexts(w, *block, true);
  PutCommonItems(w, *block);
  for (float v : {block->MinMeasHz, block->MaxMeasHz, block->MinMeasVolt, block->MaxMeasVolt}) {
    w.u16(kMonitorItemTag);
    w.f32(v);
  }
  for (const auto& t : block->SpecTexts) {
    w.u16(kMonitorItemTag);
    PutText(w, t);
  }
  PutEndBlock(w);
  PutResults(w, block->Results);
  return Flush(w, out);
}

bool ReadMonitor50160(io::ByteSource* in, MONITOR_50160_REPORT* block, bool withEvents, int32_t ksVer,
                      int fileVersion) {
  if (!in) return false;
  if (!block) return true;
  if (withEvents && !GetEvents(*in, block->Events, ksVer)) return true;
  if (!GetDeviceTexts(*in, *block, fileVersion == kMonitorResultFileVersion)) return true;
  if (!GetCommonItems(*in, *block) || !GetEndBlock(*in)) return true;
  GetResults(*in, block->Results);
  return true;
}

bool ReadMonitor32145(io::ByteSource* in, MONITOR_32145_REPORT* block, bool withEvents, int32_t ksVer) {
  if (!in) return false;
  if (!block) return true;
  if (withEvents && !GetEvents(*in, block->Events, ksVer)) return true;
  if (!GetDeviceTexts(*in, *block, true)) return true;
  if (!GetCommonItems(*in, *block)) return true;
  if (!GetItem(*in, block->MinMeasHz) || !GetItem(*in, block->MaxMeasHz) || !GetItem(*in, block->MinMeasVolt) ||
      !GetItem(*in, block->MaxMeasVolt))
    return true;
  for (auto& t : block->SpecTexts)
    if (!GetTextItem(*in, t)) return true;
  if (!GetEndBlock(*in)) return true;
  GetResults(*in, block->Results);
  return true;
}

bool ReadMonitor50160ResultFile(const std::string& path, MONITOR_50160_REPORT* block) {
  io::FileReader f;
  if (!f.open(path)) return false;
  io::FileSource src(f);
  ReadMonitor50160(&src, block, false, kMonitorFullEventKSVer, kMonitorResultFileVersion);
  return true;
}

bool ReadMonitor32145ResultFile(const std::string& path, MONITOR_32145_REPORT* block) {
  io::FileReader f;
  if (!f.open(path)) return false;
  io::FileSource src(f);
  ReadMonitor32145(&src, block, false, kMonitorFullEventKSVer);
  return true;
}

}  // namespace ks

// ------------------------------------------------------------ with a configuration

#include "app/model/configuration.h"

namespace ks {

bool WriteMonitor50160(const MONITOR_50160_REPORT* block, io::ByteSink* out, const Configuration&) {
  return WriteMonitor50160(block, out);
}
bool WriteMonitor32145(const MONITOR_32145_REPORT* block, io::ByteSink* out, const Configuration&) {
  return WriteMonitor32145(block, out);
}
bool ReadMonitor50160(io::ByteSource* in, MONITOR_50160_REPORT* block, bool withEvents, const Configuration& config,
                      int fileVersion) {
  return ReadMonitor50160(in, block, withEvents, config.KSVer, fileVersion);
}
bool ReadMonitor32145(io::ByteSource* in, MONITOR_32145_REPORT* block, bool withEvents, const Configuration& config) {
  return ReadMonitor32145(in, block, withEvents, config.KSVer);
}

}  // namespace ks
