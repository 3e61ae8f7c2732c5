/*
 * Turns the two monitor reports into a stream of tagged, fixed-width fields and back. The Put and
 * Get helpers, largely shared by both reports, mirror each other, so a change on one side needs
 * the same change on the other. Writers build the block in a buffer and pass it on at once.
 * Readers share one Reading, which carries the source, the strictness and the reason for stopping;
 * a Get helper returns false on failure and its caller then stops too. The last function joins
 * both reports for a measurement file and turns failures into exceptions.
 */
#include "app/file/monitor_report_io.h"

#include <algorithm>
#include <iterator>

#include "app/platform/le_io.h"

namespace ks {

namespace {

// A tag word holds an 11-bit number above five low bits. Result lines use the numbers from 304 up,
// so the largest code that fits is 2047 - 304 = 1743, which is kMonitorMaxParameter.
constexpr uint32_t kEntryTagBase = 304;
constexpr uint32_t kEndTagNumber = 288;

// ------------------------------------------------------------------ writing

void PutEvents(io::BufferWriter& w, const MonitorEventList& events) {
  w.u32(static_cast<uint32_t>(events.size()));
  for (const auto& e : events) {
    // A null entry goes out as a default event. Skipping it would leave fewer records than the
    // count already written, and the reader would take the bytes after the list for events.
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

// All N bytes go out, whatever stands behind the terminator included, because the reader finds the
// next field by width alone.
template <size_t N>
void PutText(io::BufferWriter& w, const char (&t)[N]) {
  w.bytes(t, N);
}

// One tag word covers the whole group of texts. Nothing in the stream tells whether the creation
// date is there, so withCreationDate must agree between writer and reader.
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

// Closes both the fixed items and the result list; it takes 2 + 4 + 2 = 8 bytes.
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
  // The limit texts share one tag word, unlike the SpecTexts of the 32145 block, which carry one
  // apiece.
  for (const auto& t : b.LimitTexts) PutText(w, t);
  w.u16(kMonitorItemTag);
  w.u32(b.MonitorMode);
  w.u16(kMonitorItemTag);
  w.u32(b.MonitorNrOfHarmonicForThd);
}

// Lines with code 0 are left out and positions are not stored, so gaps close on the way through a
// file: lines at positions 0 and 3 come back at 0 and 1.
template <size_t NTexts>
void PutResults(io::BufferWriter& w, const MonitorResult<NTexts> (&results)[kMonitorResultLines]) {
  for (const auto& r : results) {
    if (r.Parameter == 0) continue;
    // A code or phase beyond what the tag word holds would be written as
    // another tag (or none) and make the reader lose step: not storable.
    if (r.Parameter > kMonitorMaxParameter || r.Phase > kMonitorMaxPhase) continue;
    // Code 1 with phase 2 gives (305 << 5) | 2 = 9762, or 0x2622. GetResults takes it apart with
    // >> 5 and & 0x1F.
    w.u16(static_cast<uint16_t>(((r.Parameter + kEntryTagBase) << 5) | r.Phase));
    for (const auto& t : r.Texts) PutText(w, t);
  }
  PutEndBlock(w);
}

// Only io::WriteError becomes false; another exception from the sink passes through to the caller.
bool Flush(const io::BufferWriter& w, io::ByteSink* out) {
  try {
    out->bytes(w.data().data(), w.size());
    return true;
  } catch (const io::WriteError&) {
    return false;
  }
}

// ------------------------------------------------------------------ reading

// One reading of a block. A lenient reading (the result files) stops quietly
// where the data ends and takes the tag words as they come; a checked one (the
// blocks a measurement file stores) wants every byte of the block and each tag
// word where the writer puts it, and says why it stopped.
struct Reading {
  io::ByteSource& in;
  bool checked = false;
  // Holds the first reason for stopping, because the callers read no further once a call has
  // returned false. Lenient readings set it too, but their callers do not look at it.
  MonitorBlockRead status = MonitorBlockRead::Whole;

  bool Fail(MonitorBlockRead why) {
    status = why;
    return false;
  }
  bool Raw(void* dst, size_t n) { return in.readSome(dst, n) == n || Fail(MonitorBlockRead::Short); }
  template <typename T>
  bool Get(T& v) {
    return in.tryGet(v) || Fail(MonitorBlockRead::Short);
  }
  // A tag word; a checked reading wants the tag number given.
  bool Tag(uint32_t number) {
    uint16_t word;
    if (!Get(word)) return false;
    // Only the upper 11 bits are compared, so 0x2321 passes as an item tag just as 0x2320 does.
    return !checked || (word >> 5) == number || Fail(MonitorBlockRead::Damaged);
  }
};

constexpr uint32_t kItemTagNumber = kMonitorItemTag >> 5;

template <size_t N>
bool GetText(Reading& r, char (&t)[N]) {
  // Read into a temporary first, so that a text cut off in the middle leaves t as it was instead
  // of half overwritten.
  char tmp[N];
  if (!r.Raw(tmp, N)) return false;
  std::memcpy(t, tmp, N);
  return true;
}

// Events are appended: those already in the list stay ahead of the ones read, so a fresh block is
// needed to get just the stored list.
bool GetEvents(Reading& r, MonitorEventList& events, int32_t ksVer) {
  uint32_t count = 0;
  if (!r.Get(count)) return false;
  const bool full = ksVer >= kMonitorFullEventKSVer;
  const size_t size = full ? 40 : 32;
  // A lenient reading does not trust the count: the list ends where the data
  // does. A checked one wants the whole list.
  if (r.checked) {
    // Compared before the loop so that an oversized count fails before an event is created: 3
    // events of 40 bytes need 120, so with 100 left none is read. UINT64_MAX means the source can
    // not tell its length; the loop then finds the end by itself.
    const uint64_t left = r.in.remaining();
    if (left != UINT64_MAX && uint64_t{count} * size > left) return r.Fail(MonitorBlockRead::Short);
  }
  for (uint32_t i = 0; i < count; ++i) {
    // The record is fetched whole before it is decoded, so one cut short adds no event. In the
    // 32-byte form Crossing and Harmonic keep the values a new MONITOR_EVENT starts with.
    uint8_t raw[40];
    if (!r.Raw(raw, size)) return false;
    io::SpanReader s(raw, size);
    auto e = std::make_shared<MONITOR_EVENT>();
    e->MainType = s.u32();
    e->SubType = s.u32();
    e->Start = s.f64();
    e->Duration = s.f64();
    e->Level = s.f32();
    e->Phase = s.u32();
    if (full) {
      e->Crossing = s.u32();
      e->Harmonic = s.u32();
    }
    events.push_back(std::move(e));
  }
  return true;
}

bool GetDeviceTexts(Reading& r, MonitorDeviceTexts& d, bool withCreationDate) {
  return r.Tag(kItemTagNumber) && GetText(r, d.DeviceType) && GetText(r, d.DeviceSwVersion) &&
         GetText(r, d.DeviceSwDate) && GetText(r, d.DeviceSwSubVersion) && GetText(r, d.DeviceSerial) &&
         GetText(r, d.DeviceOwner) && GetText(r, d.DeviceSite) && GetText(r, d.DeviceAddress) &&
         (!withCreationDate || GetText(r, d.DeviceCreationDate));
}

// One fixed item: its tag word, then its value.
template <typename T>
bool GetItem(Reading& r, T& v) {
  return r.Tag(kItemTagNumber) && r.Get(v);
}

template <size_t N>
bool GetTextItem(Reading& r, char (&t)[N]) {
  return r.Tag(kItemTagNumber) && GetText(r, t);
}

// The count and CRC of an end block whose tag word was read.
bool GetEndFields(Reading& r) {
  // Both values are read only to move past them; they are not compared with anything.
  uint32_t count;
  uint16_t crc;
  return r.Get(count) && r.Get(crc);
}

bool GetEndBlock(Reading& r) { return r.Tag(kEndTagNumber) && GetEndFields(r); }

template <typename Block>
bool GetCommonItems(Reading& r, Block& b) {
  if (!GetItem(r, b.Frequency) || !GetItem(r, b.UDin) || !GetTextItem(r, b.Limits)) return false;
  if (!r.Tag(kItemTagNumber)) return false;
  for (auto& t : b.LimitTexts)
    if (!GetText(r, t)) return false;
  return GetItem(r, b.MonitorMode) && GetItem(r, b.MonitorNrOfHarmonicForThd);
}

template <size_t NTexts>
bool GetResults(Reading& r, MonitorResult<NTexts> (&results)[kMonitorResultLines]) {
  // The array size bounds the loop, so a list without an end block can not run past results.
  for (size_t pos = 0; pos < kMonitorResultLines; ++pos) {
    uint16_t word;
    if (!r.Get(word)) return false;
    if ((word >> 5) == kEndTagNumber) return GetEndFields(r);
    // The zero word uses up a position but has no texts behind it; the line there keeps what it
    // held before.
    if (word == 0) continue;  // an empty position
    auto& line = results[pos];
    // A tag number below the entry base names no parameter: the line is kept
    // empty (code 0) rather than given a wrapped-around code; its texts are
    // still read so the lines after it stay in step.
    line.Parameter = (word >> 5) >= kEntryTagBase ? (word >> 5) - kEntryTagBase : 0;
    line.Phase = word & 0x1F;
    for (auto& t : line.Texts)
      if (!GetText(r, t)) return false;
  }
  // A full list: a checked reading still wants its end block.
  return !r.checked || GetEndBlock(r);
}

bool Get50160(Reading& r, MONITOR_50160_REPORT& block, bool withEvents, int32_t ksVer, int fileVersion) {
  return (!withEvents || GetEvents(r, block.Events, ksVer)) &&
         GetDeviceTexts(r, block, fileVersion == kMonitorResultFileVersion) && GetCommonItems(r, block) &&
         GetEndBlock(r) && GetResults(r, block.Results);
}

bool Get32145(Reading& r, MONITOR_32145_REPORT& block, bool withEvents, int32_t ksVer) {
  return (!withEvents || GetEvents(r, block.Events, ksVer)) && GetDeviceTexts(r, block, true) &&
         GetCommonItems(r, block) && GetItem(r, block.MinMeasHz) && GetItem(r, block.MaxMeasHz) &&
         GetItem(r, block.MinMeasVolt) && GetItem(r, block.MaxMeasVolt) &&
         std::all_of(std::begin(block.SpecTexts), std::end(block.SpecTexts),
                     [&](auto& t) { return GetTextItem(r, t); }) &&
         GetEndBlock(r) && GetResults(r, block.Results);
}

}  // namespace

bool WriteMonitor50160(const MONITOR_50160_REPORT* block, io::ByteSink* out) {
  if (!block || !out) return false;
  io::BufferWriter w;
  PutEvents(w, block->Events);
  // Written without the creation date, so this block must be read back with a file version other
  // than -1; with -1 the reader would take the bytes of the next items for that text.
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
  // Without a block nothing is taken from the source, so its position does not move.
  if (!block) return true;
  Reading r{*in};
  // The result is dropped on purpose of the lenient contract: true from this function does not
  // mean that the block was whole.
  Get50160(r, *block, withEvents, ksVer, fileVersion);
  return true;
}

bool ReadMonitor32145(io::ByteSource* in, MONITOR_32145_REPORT* block, bool withEvents, int32_t ksVer) {
  if (!in) return false;
  if (!block) return true;
  Reading r{*in};
  Get32145(r, *block, withEvents, ksVer);
  return true;
}

MonitorBlockRead ReadStoredMonitor50160(io::ByteSource& in, MONITOR_50160_REPORT& block, int32_t ksVer,
                                        int fileVersion) {
  Reading r{in, true};
  Get50160(r, block, true, ksVer, fileVersion);
  return r.status;
}

MonitorBlockRead ReadStoredMonitor32145(io::ByteSource& in, MONITOR_32145_REPORT& block, int32_t ksVer) {
  Reading r{in, true};
  Get32145(r, block, true, ksVer);
  return r.status;
}

// Needs the lenient reader: a result file starts with tag number 277, where a checked reading
// would want 281 and report Damaged. The build number passed on has no effect, since no events are
// read. A file that opens but ends early still gives true.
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

#include <memory>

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

namespace {

// Lets a whole block pass and throws otherwise, so the caller can go straight on to the next
// block.
void Check(MonitorBlockRead read) {
  switch (read) {
    case MonitorBlockRead::Whole: return;
    case MonitorBlockRead::Short: throw io::ReadError(io::ReadFailure::Short, "a monitor report block is cut short");
    case MonitorBlockRead::Damaged: throw io::ReadError(io::ReadFailure::Corrupt, "a monitor report block is damaged");
  }
}

bool AtEnd(io::ByteSource& in) {
  const uint64_t left = in.remaining();
  if (left != UINT64_MAX) return left == 0;
  uint8_t byte;
  return in.readSome(&byte, 1) == 0;
}

}  // namespace

void ReadStoredReportBlocks(io::ByteSource& in, const Configuration& config, int fileVersion, MONITOR_50160_REPORT& en,
                            MONITOR_32145_REPORT& gost) {
  // Tells whether the GOST block was already taken. A version 40 file in monitor mode fills en
  // only, and a GOST block after it is checked and dropped with gost left untouched. From version
  // 52 on the flag keeps extra bytes from being read as a second GOST block; they end in the
  // Corrupt error below.
  bool gostRead = false;
  if (config.appMode == kAppMonitor && fileVersion >= 30) {
    Check(ReadStoredMonitor50160(in, en, config.KSVer, fileVersion));
    if (fileVersion >= 52) {
      Check(ReadStoredMonitor32145(in, gost, config.KSVer));
      gostRead = true;
    }
  }
  if (!gostRead && !AtEnd(in)) {
    // The GOST 32145 block every other measurement carries: checked, not kept.
    auto unused = std::make_unique<MONITOR_32145_REPORT>();
    Check(ReadStoredMonitor32145(in, *unused, config.KSVer));
  }
  if (!AtEnd(in)) throw io::ReadError(io::ReadFailure::Corrupt, "bytes are left after the monitor report blocks");
}

}  // namespace ks
