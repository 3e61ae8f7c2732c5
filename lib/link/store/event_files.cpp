#include "lib/link/store/event_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "lib/link/results/tagged_file.h"
#include "lib/link/store/instrument_time.h"
#include "lib/link/store/meas_admin.h"
#include "lib/link/store/path_helper.h"
#include "lib/link/store/setup_store.h"
#include "lib/link/store/store_files.h"

namespace zelvo {
namespace {

uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t Saturate(uint64_t v) {
  return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(v);
}

bool Cancelled(const EventQueryContext& ctx) { return ctx.cancel && ctx.cancel->load(); }

// The administration and setup files are a few megabytes at most.
constexpr size_t kMaxSmallFile = 64u << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    size_t got = std::fread(chunk, 1, sizeof chunk, f);
    if (out->size() + got > kMaxSmallFile) {
      ok = false;
      break;
    }
    out->insert(out->end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      ok = std::ferror(f) == 0;
      break;
    }
  }
  std::fclose(f);
  return ok;
}

bool ReadAt(std::FILE* f, uint64_t offset, void* dst, size_t n) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<long>::max())) return false;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(dst, 1, n, f) == n;
}

class FileCloser {
 public:
  explicit FileCloser(std::FILE* f = nullptr) : f_(f) {}
  ~FileCloser() {
    if (f_) std::fclose(f_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  void reset(std::FILE* f) {
    if (f_) std::fclose(f_);
    f_ = f;
  }
  std::FILE* get() const { return f_; }

 private:
  std::FILE* f_;
};

// The local path of a store file, made available first; empty when it cannot
// be had, and then *broken holds the code of a transfer that broke on the way
// (0 when the file is simply not there). A file whose transfer broke is never
// taken for a missing one: that would leave a half result passing for whole.
std::string ProvideFile(StoreFileAccess& store, const std::string& name, ResultCode* broken) {
  std::string path = store.Provide(name);
  *broken = path.empty() ? store.TransferFailure() : ZLV_NO_ERROR;
  return path;
}

std::FILE* OpenForReading(const std::string& path) {
  if (path.empty() || !IsRegularFileNoFollow(path)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

// The key of the merge: start second, start milliseconds and event type.
struct EventKey {
  uint32_t seconds, ms, type;
  bool operator==(const EventKey& o) const { return seconds == o.seconds && ms == o.ms && type == o.type; }
};
struct EventKeyHash {
  size_t operator()(const EventKey& k) const {
    uint64_t h = (static_cast<uint64_t>(k.seconds) << 32) ^ (static_cast<uint64_t>(k.ms) << 6) ^ k.type;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }
};
EventKey KeyOf(const InstrumentEventRecord& r) { return {r.startSeconds, r.startMs, EventType(r.status)}; }

uint64_t StartOf(const InstrumentEventRecord& r) { return StampMs(r.startSeconds, r.startMs); }

// Buffered items of a section: flushes to the section writer when full.
class ItemSink {
 public:
  explicit ItemSink(SectionWriter* section) : section_(section) {}
  // Room for n more bytes; false when the flush fails.
  bool Reserve(size_t n) {
    if (buf_.room() >= n) return true;
    return Flush();
  }
  bool Flush() {
    bool ok = section_->Flush(buf_, items_);
    items_ = 0;
    return ok;
  }
  void Counted(uint32_t n) { items_ += n; }
  RecordBuffer* buffer() { return &buf_; }

 private:
  SectionWriter* section_;
  FixedRecordBuffer<1u << 16> buf_;
  uint32_t items_ = 0;
};

// Reads the event total when the context does not carry it. The store root is
// current before and after.
ResultCode ResolveEventTotal(const EventQueryContext& ctx, uint32_t* total) {
  if (ctx.eventTotal) {
    *total = *ctx.eventTotal;
    return ZLV_NO_ERROR;
  }
  StoreFileAccess& store = *ctx.store;
  if (!store.Enter(StoreFolderName(ctx.storeId))) return ZLV_INVALID_ID;
  EventSetup setup;
  ResultCode broken = ZLV_NO_ERROR;
  const std::string setupPath = ProvideFile(store, "SETUP.BIN", &broken);
  if (broken) return broken;
  ResultCode rc = ReadEventSetup(setupPath, &setup);
  if (rc == ZLV_NO_ERROR) {
    const std::string admPath = ProvideFile(store, "MEAS.ADM", &broken);
    if (broken) return broken;
    rc = ReadEventTotal(admPath, setup, total);
  }
  if (!store.EnterRoot()) return ZLV_SD_CARD_ERROR;
  return rc;
}

// Enters "EVENTS" and selects from its EVT.IDX (whose bytes *index, may be
// null, gets).
ResultCode SelectEventFiles(StoreFileAccess& store, uint64_t startMs, uint32_t count, uint64_t endMs,
                            std::vector<EventFilePair>* pairs, std::vector<uint8_t>* index = nullptr) {
  if (!store.Enter("EVENTS")) return ZLV_SD_CARD_ERROR;
  std::vector<uint8_t> idx;
  ResultCode broken = ZLV_NO_ERROR;
  const std::string path = ProvideFile(store, "EVT.IDX", &broken);
  if (broken) return broken;
  if (!ReadWholeFile(path, &idx)) return ZLV_SD_CARD_ERROR;
  ResultCode rc = SelectFromEventIndex(idx.data(), idx.size(), startMs, count, endMs, pairs);
  if (index) *index = std::move(idx);
  return rc;
}

// The events EVT.IDX names in each event file, from startMs on and, when
// bounded, up to endMs (the records the event detail reads of it).
std::unordered_map<uint32_t, uint32_t> IndexedEvents(const std::vector<uint8_t>& idx, uint64_t startMs, uint64_t endMs,
                                                     bool bounded) {
  std::unordered_map<uint32_t, uint32_t> counts;
  for (size_t at = 4; at + kEventIndexEntrySize <= idx.size(); at += kEventIndexEntrySize) {
    const uint32_t number = LoadU32(idx.data() + at);
    if (number == kEventIndexEnd) break;
    const uint64_t t = StampMs(LoadU32(idx.data() + at + 4), LoadU16(idx.data() + at + 8));
    if (t >= startMs && (!bounded || t <= endMs)) ++counts[number];
  }
  return counts;
}

// Each event file of the pairs is planned before it is asked for.
void PlanEventFiles(StoreFileAccess& store, const std::vector<uint8_t>& index, const std::vector<EventFilePair>& pairs,
                    const EventShape* shape, uint32_t setupRevision) {
  for (const PlannedEventFile& f : PlannedEventFiles(index, pairs, shape, setupRevision))
    store.PlanFetch(f.name, f.bytes);
}

// Reads the revision of an optional event file; a missing file counts as
// matching.
ResultCode OpenEventFile(StoreFileAccess& store, uint32_t number, const char* ext, bool required, FileCloser* file,
                         std::optional<uint32_t>* revision) {
  ResultCode broken = ZLV_NO_ERROR;
  file->reset(OpenForReading(ProvideFile(store, EventFileName(number, ext), &broken)));
  revision->reset();
  if (broken) return broken;
  if (!file->get()) return required ? ZLV_SD_CARD_ERROR : ZLV_NO_ERROR;
  uint32_t rev = 0;
  if (!TryReadU32(file->get(), &rev)) return ZLV_SD_CARD_ERROR;
  *revision = rev;
  return ZLV_NO_ERROR;
}

// The event records of an event file before a cut or a blank tail (zero-filled or erased)
// (a whole record may end in a level of 0 and its two carried words).
uint64_t WholeEventRecords(std::FILE* bin) { return CountWholeRecords(bin, 4, kInstrumentEventRecordSize, 8).whole; }

// The bytes of zeros a whole waveform or half-cycle record may end in: the
// end stamp's milliseconds and spare word of a long waveform record, the
// samples of channel 7 beyond the 750 that 50 Hz and 400 Hz fill of a short
// one, the status word of a half-cycle record's last group.
uint64_t TrailingZerosOf(size_t recordSize) {
  if (recordSize == kCycleRecordSize) return 2;
  if (recordSize == kWaveRecordSizeLong) return 4;
  return 2u * (kWaveSlots - 750);
}

// A record's seconds that no written record holds: 0 (never written) and
// 0xFFFFFFFF (erased flash).
bool IsUnwrittenSeconds(uint32_t seconds) { return seconds == 0 || seconds == 0xFFFFFFFFu; }

// The records of a waveform file (.WAV of the power wave or of the events)
// that are whole, and the time of each (from its head): those before a cut, a
// blank tail (zero-filled or erased) or the first record whose time is 0 or
// 0xFFFFFFFF s, which the instrument never writes (a long record's start
// stamp too).
std::vector<uint64_t> WholeWaveTimes(std::FILE* f, size_t recordSize, WholeRecords* held = nullptr) {
  std::vector<uint64_t> times;
  const WholeRecords w = CountWholeRecords(f, 4, recordSize, TrailingZerosOf(recordSize));
  if (held) *held = w;
  times.reserve(w.whole);
  uint8_t head[10], start[6];
  for (uint64_t k = 0; k < w.whole; ++k) {
    // u32 first word, u32 s, u16 ms.
    if (!ReadAt(f, 4 + k * recordSize, head, sizeof head)) break;
    if (IsUnwrittenSeconds(LoadU32(head + 4))) break;
    if (recordSize == kWaveRecordSizeLong) {
      if (!ReadAt(f, 4 + k * recordSize + kWaveStartOffset, start, sizeof start)) break;
      if (IsUnwrittenSeconds(LoadU32(start))) break;
    }
    times.push_back(StampMs(LoadU32(head + 4), LoadU16(head + 8)));
  }
  return times;
}

// Times of the whole records of a .WAV or .CYC file: index k is record k, up
// to a cut, a blank tail or the first record whose time is 0 or 0xFFFFFFFF s.
std::vector<uint64_t> RecordTimes(std::FILE* f, size_t recordSize) {
  if (!f) return {};
  if (recordSize != kCycleRecordSize) return WholeWaveTimes(f, recordSize);
  std::vector<uint64_t> times;
  const WholeRecords w = CountWholeRecords(f, 4, recordSize, TrailingZerosOf(recordSize));
  times.reserve(w.whole);
  uint8_t head[8];
  for (uint64_t k = 0; k < w.whole; ++k) {
    // u32 s, u32 ms.
    if (!ReadAt(f, 4 + k * recordSize, head, sizeof head)) break;
    if (IsUnwrittenSeconds(LoadU32(head))) break;
    times.push_back(StampMs(LoadU32(head), LoadU32(head + 4)));
  }
  return times;
}

// Index of the first record after t, or none.
std::optional<size_t> FirstAfter(const std::vector<uint64_t>& times, uint64_t t) {
  for (size_t k = 0; k < times.size(); ++k)
    if (times[k] > t) return k;
  return std::nullopt;
}

// Waveform records of a power wave follow each other at this spacing when
// they carry no end of their own.
constexpr uint64_t kWaveRecordPeriodMs = 200;
// The application mode of a power-wave store: its waveform runs the whole measurement.
constexpr uint32_t kPowerWaveApplicationMode = 18;

// The end of the last entry of the store's trend index: how far the
// measurement runs. The store's TREND folder is current afterwards.
ResultCode TrendIndexEnd(StoreFileAccess& store, uint32_t storeId, uint64_t* endMs) {
  if (!store.EnterRoot() || !store.Enter(StoreFolderName(storeId)) || !store.Enter("TREND")) return ZLV_SD_CARD_ERROR;
  ResultCode broken = ZLV_NO_ERROR;
  const std::string path = ProvideFile(store, "TRD.IDX", &broken);
  if (broken) return broken;
  if (path.empty()) return ZLV_SD_CARD_ERROR;
  std::vector<TrendIndexEntry> index;
  bool ended = false;
  if (ResultCode rc = ReadTrendIndexFile(path, &index, &ended)) return rc;
  if (index.empty()) return ZLV_NO_DATA_AVAILABLE;
  *endMs = StampMs(index.back().endSeconds, index.back().endMs);
  return ZLV_NO_ERROR;
}

size_t WaveRecordSize(uint32_t setupRevision) {
  return setupRevision == 1 || setupRevision == 2 ? kWaveRecordSizeShort : kWaveRecordSizeLong;
}

}  // namespace

// ---------------------------------------------------------------------------

uint32_t ConvertOldEventWord(uint32_t oldWord) {
  // Bits 0..4 stay; bits 5..17 move up by one; the rest is 0.
  return (oldWord & 0x1Fu) | ((oldWord & 0x3FFE0u) << 1);
}

bool ParseWaveRecord(const uint8_t* bytes, size_t n, WaveRecord* out) {
  if (!bytes || !out || (n != kWaveRecordSizeShort && n != kWaveRecordSizeLong)) return false;
  out->firstWord = LoadU32(bytes);
  out->seconds = LoadU32(bytes + 4);
  out->milliseconds = LoadU16(bytes + 8);
  const uint8_t* s = bytes + kWaveSamplesOffset;
  for (uint32_t c = 0; c < kWaveChannels; ++c)
    for (uint32_t i = 0; i < kWaveSlots; ++i, s += 2) out->samples[c][i] = LoadU16(s);
  out->hasEnd = n == kWaveRecordSizeLong;
  if (out->hasEnd) {
    out->startMs = StampMs(LoadU32(bytes + kWaveStartOffset), LoadU16(bytes + kWaveStartOffset + 4));
    out->endMs = StampMs(LoadU32(bytes + kWaveStartOffset + 8), LoadU16(bytes + kWaveStartOffset + 12));
  } else {
    out->startMs = out->timeMs();
    out->endMs = 0;
  }
  return true;
}

bool ParseCycleRecord(const uint8_t* bytes, size_t n, CycleRecord* out) {
  if (!bytes || !out || n < kCycleRecordSize) return false;
  out->seconds = LoadU32(bytes);
  out->milliseconds = LoadU32(bytes + 4);
  for (uint32_t g = 0; g < kCycleGroups; ++g)
    for (uint32_t w = 0; w < 4; ++w) out->words[g][w] = LoadU16(bytes + 8 + g * 8 + w * 2);
  return true;
}

// ---------------------------------------------------------------------------

ResultCode ReadEventSetup(const std::string& path, EventSetup* out) {
  if (!out) return ZLV_INCOMPATIBLE_SETUP;
  *out = EventSetup{};
  std::vector<uint8_t> b;
  if (!ReadWholeFile(path, &b)) return ZLV_SD_CARD_ERROR;
  auto setup = std::make_unique<DecodedSetup>();
  ResultCode rc = DecodeSetup(b.data(), b.size(), 0, setup.get());
  out->revision = setup->U32(DecodedSetup::kRevision);
  if (rc != ZLV_NO_ERROR) return rc;
  out->fdin = setup->U32(DecodedSetup::kFDin);
  out->applicationMode = static_cast<int32_t>(setup->U32(DecodedSetup::kApplicationMode));
  out->durationCode = setup->U32(DecodedSetup::kLogger + 4);
  out->decoded = std::move(setup);
  return ZLV_NO_ERROR;
}

ResultCode ReadEventTotal(const std::string& path, const EventSetup& setup, uint32_t* total) {
  if (!total) return ZLV_SD_CARD_ERROR;
  *total = 0;
  if (!setup.decoded) return ZLV_INCOMPATIBLE_SETUP;
  std::vector<uint8_t> b;
  if (!ReadWholeFile(path, &b)) return ZLV_SD_CARD_ERROR;
  auto table = std::make_unique<ParameterTable>();
  ResultCode rc;
  if (setup.applicationMode == 1) {
    auto record = std::make_unique<MonitorDataSet>();
    rc = ReadMonitorRecord(b.data(), b.size(), record.get(), table.get());
  } else {
    rc = ReadParameterTable(*setup.decoded, b.data(), b.size(), table.get());
  }
  if (rc == ZLV_NO_ERROR) *total = table->eventTotal;
  return rc;
}

ResultCode ReadEventSettings(const std::string& path, uint8_t (&block)[kScalingBlockSize]) {
  std::memset(block, 0, sizeof block);
  std::vector<uint8_t> b;
  if (!ReadWholeFile(path, &b)) return ZLV_SD_CARD_ERROR;
  static_assert(kEventSettingsSize == kScalingBlockSize);
  return ReadEventSettings(b.data(), b.size(), block);
}

bool EventShapeFor(uint32_t fdin, EventShape* out) {
  switch (fdin) {
    case 0: *out = {750, 5, kHalfCyclesPerEvent}; return true;
    case 1: *out = {900, 5, kHalfCyclesPerEvent}; return true;
    case 2: *out = {750, 1, kHalfCyclesPerEvent}; return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------

uint64_t EventWindowEnd(uint64_t startMs, uint32_t count, const EventSetup& setup) {
  uint64_t length = DurationSeconds(setup.durationCode);
  if (setup.applicationMode == 1 || setup.applicationMode == 15) return startMs + length * 1000;
  return startMs + (static_cast<uint64_t>(count) * length / 300) * 1000;
}

ResultCode SelectFromEventIndex(const uint8_t* bytes, size_t n, uint64_t startMs, uint32_t count, uint64_t endMs,
                                std::vector<EventFilePair>* pairs) {
  if (!pairs) return ZLV_SD_CARD_ERROR;
  pairs->clear();
  if (!bytes || n < 4) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(LoadU32(bytes))) return UnknownRevisionResult(LoadU32(bytes));
  bool all = startMs == 0 && count == 0;
  uint64_t firstS = startMs / 1000, lastS = endMs / 1000;
  bool taken = false;
  for (size_t at = 4; at + kEventIndexEntrySize <= n; at += kEventIndexEntrySize) {
    uint32_t number = LoadU32(bytes + at);
    if (number == kEventIndexEnd) break;
    if (number >= kMaxEventFiles) return ZLV_SD_CARD_ERROR;
    uint32_t second = LoadU32(bytes + at + 4);
    bool takes = all || (second >= firstS && second <= lastS);
    if (!takes) {
      if (taken && second > lastS) break;
      continue;
    }
    taken = true;
    if (!pairs->empty() && pairs->back().fileNumber == number) {
      ++pairs->back().events;
    } else {
      if (pairs->size() >= kMaxEventFiles) return ZLV_SD_CARD_ERROR;
      pairs->push_back({number, 1});
    }
  }
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------------------

LocalStoreFolder::LocalStoreFolder(std::string dataFolder) : root_(std::move(dataFolder)) {}

bool LocalStoreFolder::EnterRoot() {
  std::string r = ResolvePathNoCase(root_);
  if (!IsDirectory(r)) return false;
  cwd_ = r;
  return true;
}

bool LocalStoreFolder::Enter(const std::string& name) {
  if (cwd_.empty() || !IsSafeName(name)) return false;
  std::string next = ResolveNoCase(cwd_, name);
  if (!IsDirectory(next)) return false;
  cwd_ = next;
  return true;
}

std::string LocalStoreFolder::Provide(const std::string& name) {
  if (cwd_.empty() || !IsSafeName(name)) return {};
  std::string path = ResolveNoCase(cwd_, name);
  return IsRegularFileNoFollow(path) ? path : std::string();
}

void LocalStoreFolder::ResetProgress() {
  received_.store(0);
  expected_.store(0);
}

std::string StoreFolderName(uint32_t storeId) {
  char name[16];
  std::snprintf(name, sizeof name, "DAT%05u", storeId);
  return name;
}

std::string EventFileName(uint32_t number, const char* ext) {
  char name[24];
  std::snprintf(name, sizeof name, "EVT%05u.%s", number, ext);
  return name;
}

// ---------------------------------------------------------------------------

std::vector<InstrumentEventRecord> MergeEventRecords(const std::vector<InstrumentEventRecord>& collected) {
  std::vector<InstrumentEventRecord> events = collected;
  std::vector<bool> absorbed(events.size(), false);
  std::unordered_map<EventKey, size_t, EventKeyHash> first;
  first.reserve(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const InstrumentEventRecord& e = events[i];
    if (e.status & kEventSecondaryBit) continue;
    auto [it, fresh] = first.try_emplace(KeyOf(e), i);
    if (fresh) continue;
    InstrumentEventRecord& keep = events[it->second];
    keep.endSeconds = e.endSeconds;
    keep.endMs = e.endMs;
    keep.levelBits = e.levelBits;
    absorbed[i] = true;
  }
  std::vector<InstrumentEventRecord> out;
  out.reserve(events.size());
  for (size_t i = 0; i < events.size(); ++i)
    if (!absorbed[i]) out.push_back(events[i]);
  return out;
}

ResultCode QueryEventList(std::FILE* out, const EventQueryContext& ctx) {
  if (!out || !ctx.store) return ZLV_SD_CARD_ERROR;
  StoreFileAccess& store = *ctx.store;
  if (!store.EnterRoot()) return ZLV_SD_CARD_ERROR;
  store.ResetProgress();
  uint32_t total = 0;
  if (ResultCode rc = ResolveEventTotal(ctx, &total)) return rc;
  if (total == 0) return ZLV_NO_ERROR;
  if (!store.Enter(StoreFolderName(ctx.storeId))) return ZLV_INVALID_ID;
  std::vector<EventFilePair> pairs;
  std::vector<uint8_t> index;
  if (ResultCode rc = SelectEventFiles(store, 0, 0, 0, &pairs, &index)) return rc;
  PlanEventFiles(store, index, pairs, nullptr, 0);

  // Collect: each event file the index names, once, in index order.
  uint64_t indexed = 0;  // the events the index names
  for (const EventFilePair& p : pairs) indexed += p.events;
  std::vector<InstrumentEventRecord> collected;
  std::unordered_set<uint32_t> opened;
  for (const EventFilePair& p : pairs) {
    if (collected.size() >= kMaxCollectedEvents) break;
    if (!opened.insert(p.fileNumber).second) continue;
    if (Cancelled(ctx)) return ZLV_COMMUNICATION_ERROR;
    FileCloser bin;
    std::optional<uint32_t> rev;
    if (ResultCode rc = OpenEventFile(store, p.fileNumber, "BIN", true, &bin, &rev)) return rc;
    if (!IsKnownDataRevision(*rev)) return UnknownRevisionResult(*rev);
    uint8_t raw[kInstrumentEventRecordSize];
    uint64_t left = WholeEventRecords(bin.get());
    while (collected.size() < kMaxCollectedEvents && left-- > 0 &&
           std::fread(raw, 1, sizeof raw, bin.get()) == sizeof raw) {
      InstrumentEventRecord r;
      ParseInstrumentEventRecord(raw, sizeof raw, &r);
      if (HasOldEventWord(*rev)) r.status = ConvertOldEventWord(r.status);
      if (StartOf(r) == 0) continue;  // never written
      collected.push_back(r);
    }
  }
  std::vector<InstrumentEventRecord> events = MergeEventRecords(collected);

  SectionWriter section(out);
  uint16_t n = static_cast<uint16_t>(events.size());  // at most 50000
  uint8_t le[2] = {static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
  if (!section.WriteUncounted(le, sizeof le)) return ZLV_FILE_ACCESS_ERROR;
  ItemSink sink(&section);
  for (const InstrumentEventRecord& e : events) {
    if (Cancelled(ctx)) return ZLV_COMMUNICATION_ERROR;
    uint32_t c = 0;
    if (!sink.Reserve(kEventRecordSize) || !WriteEventEntry(sink.buffer(), &c, &e)) return ZLV_FILE_ACCESS_ERROR;
    sink.Counted(c);
    store.AddReceived(kEventRecordSize - kTagWordSize);
  }
  if (!sink.Flush()) return ZLV_FILE_ACCESS_ERROR;
  FixedRecordBuffer<kFinalBlockSize> end;
  if (!section.Finish(end)) return ZLV_FILE_ACCESS_ERROR;
  // Event files that end before the events their index names.
  if (collected.size() < indexed && collected.size() < kMaxCollectedEvents)
    return StoreShortfall::Note(ctx.shortfall, kShortfallEvents, collected.size(), indexed);
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------------------

namespace {

// The store's setup and the event settings block of its MEAS.ADM (the store
// folder current).
ResultCode ReadSetupAndSettings(StoreFileAccess& store, EventSetup* setup, uint8_t (&settings)[kScalingBlockSize]) {
  ResultCode broken = ZLV_NO_ERROR;
  const std::string setupPath = ProvideFile(store, "SETUP.BIN", &broken);
  if (broken) return broken;
  if (ResultCode rc = ReadEventSetup(setupPath, setup)) return rc;
  const std::string admPath = ProvideFile(store, "MEAS.ADM", &broken);
  if (broken) return broken;
  return ReadEventSettings(admPath, settings);
}

ResultCode WriteEventSectionA(std::FILE* out, uint16_t events, const EventShape& shape,
                              const uint8_t (&settings)[kScalingBlockSize]) {
  SectionWriter section(out);
  FixedRecordBuffer<kEventHeaderSize + kFinalBlockSize> buf;
  uint16_t words[4] = {events, shape.samples, shape.blocks, shape.halfCycles};
  uint32_t c = 0;
  if (!WriteEventHeader(&buf, words, settings, &c)) return ZLV_FILE_ACCESS_ERROR;
  if (!section.Flush(buf, c) || !section.Finish(buf)) return ZLV_FILE_ACCESS_ERROR;
  return ZLV_NO_ERROR;
}

struct DetailFile {
  uint32_t number = 0;
  uint32_t revision = 0;
  FileCloser bin, wav, cyc;
  size_t waveSize = 0;
  std::vector<uint64_t> waveTimes, cycleTimes;
};

class DetailWriter {
 public:
  DetailWriter(std::FILE* out, const EventQueryContext& ctx, const EventShape& shape, uint32_t fdin)
      : ctx_(ctx), section_(out), sink_(&section_), shape_(shape), fdin_(fdin) {}

  SectionWriter& section() { return section_; }
  bool Flush() { return sink_.Flush(); }

  // Writes an event with its details; *whole tells whether an event whose
  // details were captured has them all.
  ResultCode Event(const DetailFile& f, const InstrumentEventRecord& e, bool* whole) {
    uint32_t c = 0;
    if (!sink_.Reserve(kEventRecordSize) || !WriteEventEntry(sink_.buffer(), &c, &e)) return ZLV_FILE_ACCESS_ERROR;
    sink_.Counted(c);
    ctx_.store->AddReceived(kEventRecordSize - kTagWordSize);
    uint32_t blocks = 0, cycles = 0;
    if (ResultCode rc = Waveform(f, StartOf(e), &blocks)) return rc;
    if (ResultCode rc = HalfCycles(f, StartOf(e), &cycles)) return rc;
    *whole = !(e.status & kEventDetailsCapturedBit) || (blocks == shape_.blocks && cycles == shape_.halfCycles);
    return ZLV_NO_ERROR;
  }

 private:
  uint64_t SampleTime(const DetailFile& f, const WaveRecord& r, uint32_t i) const {
    // Revision 1 files, and records that carry no end, count from the record
    // time; the others spread the samples between record start and end.
    if (f.revision == 1 || !r.hasEnd) return OffsetSampleTime(r.timeMs(), fdin_, i).ms;
    return InterpolatedSampleTime(r.startMs, r.endMs, fdin_, i).value_or(r.startMs);
  }

  ResultCode Waveform(const DetailFile& f, uint64_t start, uint32_t* written) {
    if (!f.wav.get()) return ZLV_NO_ERROR;
    std::optional<size_t> after = FirstAfter(f.waveTimes, start);
    if (!after) return ZLV_NO_ERROR;
    size_t first = *after;
    if (fdin_ != 2) first = first >= kWaveRecordsBefore ? first - kWaveRecordsBefore : 0;
    for (uint32_t b = 0; b < shape_.blocks; ++b) {
      if (Cancelled(ctx_)) return ZLV_COMMUNICATION_ERROR;
      size_t k = first + b;
      if (k >= f.waveTimes.size()) break;
      if (!ReadAt(f.wav.get(), 4 + static_cast<uint64_t>(k) * f.waveSize, raw_.data(), f.waveSize)) break;
      ParseWaveRecord(raw_.data(), f.waveSize, &record_);
      for (uint32_t ch = 0; ch < kWaveChannels; ++ch) {
        for (uint32_t i = 0; i < shape_.samples; ++i) {
          uint32_t c = 0;
          if (!sink_.Reserve(kSampleRecordSize) ||
              !WriteSampleItem(sink_.buffer(), &c, SampleTime(f, record_, i), record_.samples[ch][i]))
            return ZLV_FILE_ACCESS_ERROR;
          sink_.Counted(c);
        }
      }
      ctx_.store->AddReceived(kWaveChannels * shape_.samples * (kSampleRecordSize - kTagWordSize));
      ++*written;
    }
    return ZLV_NO_ERROR;
  }

  ResultCode HalfCycles(const DetailFile& f, uint64_t start, uint32_t* written) {
    if (!f.cyc.get()) return ZLV_NO_ERROR;
    std::optional<size_t> after = FirstAfter(f.cycleTimes, start);
    if (!after) return ZLV_NO_ERROR;
    size_t first = *after >= kHalfCyclesBefore ? *after - kHalfCyclesBefore : 0;
    uint8_t raw[kCycleRecordSize];
    for (uint32_t r = 0; r < shape_.halfCycles; ++r) {
      size_t k = first + r;
      if (k >= f.cycleTimes.size()) break;
      if (!ReadAt(f.cyc.get(), 4 + static_cast<uint64_t>(k) * kCycleRecordSize, raw, sizeof raw)) break;
      CycleRecord rec;
      ParseCycleRecord(raw, sizeof raw, &rec);
      for (uint32_t g = 0; g < kCycleGroups; ++g) {
        uint32_t c = 0;
        if (!sink_.Reserve(kHalfCycleRecordSize) ||
            !WriteCycleValues(sink_.buffer(), &c, rec.seconds, rec.milliseconds, rec.words[g]))
          return ZLV_FILE_ACCESS_ERROR;
        sink_.Counted(c);
      }
      ctx_.store->AddReceived(kCycleGroups * (kHalfCycleRecordSize - kTagWordSize));
      ++*written;
    }
    return ZLV_NO_ERROR;
  }

  const EventQueryContext& ctx_;
  SectionWriter section_;
  ItemSink sink_;
  EventShape shape_;
  uint32_t fdin_;
  std::vector<uint8_t> raw_ = std::vector<uint8_t>(kWaveRecordSizeLong);
  WaveRecord record_;
};

ResultCode OpenDetailFile(StoreFileAccess& store, uint32_t number, uint32_t setupRevision, DetailFile* f) {
  f->number = number;
  std::optional<uint32_t> binRev, wavRev, cycRev;
  if (ResultCode rc = OpenEventFile(store, number, "BIN", true, &f->bin, &binRev)) return rc;
  if (ResultCode rc = OpenEventFile(store, number, "WAV", false, &f->wav, &wavRev)) return rc;
  if (ResultCode rc = OpenEventFile(store, number, "CYC", false, &f->cyc, &cycRev)) return rc;
  // A file of revision 0 is zero-filled: damaged, not of another format.
  for (const std::optional<uint32_t>& rev : {binRev, wavRev, cycRev})
    if (rev && *rev == 0) return ZLV_SD_CARD_ERROR;
  if ((wavRev && *wavRev != *binRev) || (cycRev && *cycRev != *binRev) || !IsKnownDataRevision(*binRev))
    return ZLV_INCOMPATIBLE_DLL_FORMAT;
  f->revision = *binRev;
  f->waveSize = WaveRecordSize(setupRevision);
  f->waveTimes = RecordTimes(f->wav.get(), f->waveSize);
  f->cycleTimes = RecordTimes(f->cyc.get(), kCycleRecordSize);
  std::fseek(f->bin.get(), 4, SEEK_SET);
  return ZLV_NO_ERROR;
}

}  // namespace

ResultCode QueryEventDetail(std::FILE* out, const EventQueryContext& ctx, uint64_t startMs, uint32_t count,
                            uint8_t includeSecondary) {
  if (!out || !ctx.store) return ZLV_SD_CARD_ERROR;
  StoreFileAccess& store = *ctx.store;
  if (!store.EnterRoot()) return ZLV_SD_CARD_ERROR;
  store.ResetProgress();
  uint32_t total = 0;
  if (ResultCode rc = ResolveEventTotal(ctx, &total)) return rc;
  if (total == 0) return ZLV_NO_ERROR;
  if (!store.Enter(StoreFolderName(ctx.storeId))) return ZLV_INVALID_ID;

  EventSetup setup;
  uint8_t settings[kScalingBlockSize];
  if (ResultCode rc = ReadSetupAndSettings(store, &setup, settings)) return rc;
  EventShape shape;
  if (!EventShapeFor(setup.fdin, &shape)) return ZLV_SD_CARD_ERROR;
  uint64_t perEvent = static_cast<uint64_t>(shape.samples) * 80 * shape.blocks + shape.halfCycles * 128u + 20;
  store.SetExpected(Saturate(perEvent * total));
  if (ResultCode rc = WriteEventSectionA(out, static_cast<uint16_t>(total), shape, settings)) return rc;

  std::vector<EventFilePair> pairs;
  std::vector<uint8_t> index;
  uint64_t endMs = 0;
  if (ResultCode sel = SelectEventFiles(store, 0, 0, 0, &pairs, &index)) return sel;
  if (ResultCode sel = SelectEventDetailWindow(setup, index, startMs, count, &pairs, &endMs)) return sel;
  bool bounded = endMs / 1000 != 0;
  const std::unordered_map<uint32_t, uint32_t> indexed = IndexedEvents(index, startMs, endMs, bounded);
  PlanEventFiles(store, index, pairs, &shape, setup.revision);  // each event file of the window comes whole

  DetailWriter writer(out, ctx, shape, setup.fdin);
  std::unordered_set<EventKey, EventKeyHash> seen;
  uint32_t written = 0, whole = 0;
  uint64_t lost = 0;  // events the index names in the window that their event file has lost
  for (const EventFilePair& p : pairs) {
    if (seen.size() >= kMaxCollectedEvents) break;
    if (Cancelled(ctx)) return ZLV_COMMUNICATION_ERROR;
    DetailFile f;
    if (ResultCode rc = OpenDetailFile(store, p.fileNumber, setup.revision, &f)) return rc;
    uint8_t raw[kInstrumentEventRecordSize];
    bool inWindow = false, toTheEnd = true;
    uint64_t read = 0;  // records of the window in the file
    uint64_t left = WholeEventRecords(f.bin.get());
    while (seen.size() < kMaxCollectedEvents && left-- > 0 &&
           std::fread(raw, 1, sizeof raw, f.bin.get()) == sizeof raw) {
      InstrumentEventRecord e;
      ParseInstrumentEventRecord(raw, sizeof raw, &e);
      uint64_t start = StartOf(e);
      if (!inWindow) {
        if (start < startMs) continue;
        inWindow = true;
      }
      if (bounded && start > endMs) {
        toTheEnd = false;
        break;
      }
      if (start == 0) continue;  // never written
      ++read;
      if (HasOldEventWord(f.revision)) e.status = ConvertOldEventWord(e.status);
      if ((e.status & kEventSecondaryBit) && includeSecondary != 1) continue;
      if (!seen.insert(KeyOf(e)).second) continue;
      if (Cancelled(ctx)) return ZLV_COMMUNICATION_ERROR;
      bool complete = true;
      if (ResultCode rc = writer.Event(f, e, &complete)) return rc;
      ++written;
      whole += complete ? 1 : 0;
      if (ctx.pausePerEvent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto it = indexed.find(p.fileNumber);
    if (toTheEnd && seen.size() < kMaxCollectedEvents && it != indexed.end() && it->second > read)
      lost += it->second - read;
  }
  if (!writer.Flush()) return ZLV_FILE_ACCESS_ERROR;
  FixedRecordBuffer<kFinalBlockSize> end;
  if (!writer.section().Finish(end)) return ZLV_FILE_ACCESS_ERROR;
  if (written != total) {
    if (std::fflush(out) != 0 || std::fseek(out, 0, SEEK_SET) != 0) return ZLV_FILE_ACCESS_ERROR;
    if (ResultCode rc = WriteEventSectionA(out, static_cast<uint16_t>(written), shape, settings)) return rc;
    if (std::fflush(out) != 0 || std::fseek(out, 0, SEEK_END) != 0) return ZLV_FILE_ACCESS_ERROR;
  }
  // Events whose captured details, or whose records, the files have lost.
  if (whole < written + lost) return StoreShortfall::Note(ctx.shortfall, kShortfallEvents, whole, written + lost);
  return ZLV_NO_ERROR;
}

std::vector<PlannedEventFile> PlannedEventFiles(const std::vector<uint8_t>& index,
                                                const std::vector<EventFilePair>& pairs, const EventShape* shape,
                                                uint32_t setupRevision) {
  // A file comes whole, with every event the index names in it.
  const std::unordered_map<uint32_t, uint32_t> all = IndexedEvents(index, 0, 0, false);
  std::vector<PlannedEventFile> files;
  std::unordered_set<uint32_t> planned;
  const uint64_t waveSize = WaveRecordSize(setupRevision);
  for (const EventFilePair& p : pairs) {
    auto it = all.find(p.fileNumber);
    if (it == all.end() || !planned.insert(p.fileNumber).second) continue;
    const uint64_t events = it->second;
    files.push_back({EventFileName(p.fileNumber, "BIN"), 4 + events * kInstrumentEventRecordSize});
    if (!shape) continue;
    files.push_back({EventFileName(p.fileNumber, "WAV"), 4 + events * shape->blocks * waveSize});
    files.push_back({EventFileName(p.fileNumber, "CYC"), 4 + events * shape->halfCycles * kCycleRecordSize});
  }
  return files;
}

ResultCode SelectEventDetailWindow(const EventSetup& setup, const std::vector<uint8_t>& index, uint64_t startMs,
                                   uint32_t count, std::vector<EventFilePair>* pairs, uint64_t* endMs) {
  if (setup.applicationMode == 1) {
    *endMs = startMs + kMonitorEventWindowMs;
    return SelectFromEventIndex(index.data(), index.size(), 0, 0, 0, pairs);
  }
  *endMs = EventWindowEnd(startMs, count, setup);
  return SelectFromEventIndex(index.data(), index.size(), startMs, count, *endMs, pairs);
}

PlannedEventFile PlannedPowerWaveFile(const EventSetup& setup) {
  PlannedEventFile wave{EventFileName(0, "WAV"), 0};
  if (!setup.decoded) return wave;
  const uint64_t startedMs = SetupTimeMs(*setup.decoded, DecodedSetup::kLoggerStart);
  const uint64_t stoppedMs = SetupTimeMs(*setup.decoded, DecodedSetup::kLoggerStop);
  constexpr uint64_t kRecordsPerSecond = kPowerWaveBytesPerSecond / kPowerWaveBytesPerRecord;
  if (stoppedMs > startedMs)
    wave.bytes = 4 + ((stoppedMs - startedMs) * kRecordsPerSecond + 999) / 1000 * WaveRecordSize(setup.revision);
  return wave;
}

// ---------------------------------------------------------------------------

ResultCode QueryPowerWave(std::FILE* out, const EventQueryContext& ctx, uint64_t startMs, uint64_t endMs) {
  if (!out || !ctx.store) return ZLV_SD_CARD_ERROR;
  StoreFileAccess& store = *ctx.store;
  if (!store.EnterRoot()) return ZLV_SD_CARD_ERROR;
  store.ResetProgress();
  uint64_t from = startMs >= kPowerWaveLeadMs ? startMs - kPowerWaveLeadMs : 0;
  uint64_t fromS = from / 1000, end_s = endMs / 1000;
  store.SetExpected(end_s > fromS ? Saturate((end_s - fromS) * kPowerWaveBytesPerSecond) : 0);

  if (!store.Enter(StoreFolderName(ctx.storeId))) return ZLV_INVALID_ID;
  EventSetup setup;
  uint8_t settings[kScalingBlockSize];
  if (ResultCode rc = ReadSetupAndSettings(store, &setup, settings)) return rc;
  if (!store.Enter("EVENTS")) return ZLV_SD_CARD_ERROR;
  if (const PlannedEventFile wave = PlannedPowerWaveFile(setup); wave.bytes > 0) store.PlanFetch(wave.name, wave.bytes);
  ResultCode broken = ZLV_NO_ERROR;
  FileCloser wav(OpenForReading(ProvideFile(store, EventFileName(0, "WAV"), &broken)));
  if (broken) return broken;
  if (!wav.get()) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(setup.revision)) return UnknownRevisionResult(setup.revision);
  uint32_t fileRev = 0;
  if (!TryReadU32(wav.get(), &fileRev)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(fileRev)) return UnknownRevisionResult(fileRev);
  const size_t size = WaveRecordSize(setup.revision);
  const size_t startAt = size == kWaveRecordSizeLong ? kWaveStartOffset : 4;
  // The whole records: before a cut, a zero-filled tail or a record of time 0.
  WholeRecords held;
  const std::vector<uint64_t> times = WholeWaveTimes(wav.get(), size, &held);
  const uint64_t records = times.size();
  const bool damaged = records < held.held || held.cut;

  // First pass: the first record starting at or after the window start, and
  // the records from it up to the first one after a non-zero window end.
  std::optional<uint64_t> first;
  uint64_t count = 0;
  uint8_t head[10];
  bool windowEnded = false;  // a record after the window end was met
  for (uint64_t k = 0; k < records; ++k) {
    if (Cancelled(ctx)) return ZLV_COMMUNICATION_ERROR;
    if (!first) {
      if (!ReadAt(wav.get(), 4 + k * size + startAt, head, 6)) break;
      if (StampMs(LoadU32(head), LoadU16(head + 4)) < from) continue;
      first = k;
      count = 1;
      continue;
    }
    if (endMs != 0 && times[k] > endMs) {
      windowEnded = true;
      break;
    }
    ++count;
  }
  if (count > std::numeric_limits<uint32_t>::max()) return ZLV_SD_CARD_ERROR;

  // The header, then the records in a second pass.
  if (std::fseek(out, 0, SEEK_SET) != 0) return ZLV_FILE_ACCESS_ERROR;
  FixedRecordBuffer<kPowerWaveHeaderSize> hdr;
  hdr.U16(TagWord(TAG_POWER_WAVE_DATA));
  hdr.U32(setup.revision);
  hdr.U32(setup.fdin == 1 ? 900u : 750u);
  hdr.U32(count ? static_cast<uint32_t>(size) : 0u);
  hdr.U32(static_cast<uint32_t>(count));
  hdr.U16(TagWord(TAG_SCALING_BLOCK));
  hdr.Append(settings, sizeof settings);
  if (hdr.size() != kPowerWaveHeaderSize || !WriteRange(out, hdr.data(), hdr.end())) return ZLV_FILE_ACCESS_ERROR;

  std::vector<uint8_t> raw(size);
  auto rec = std::make_unique<WaveRecord>();
  auto block = std::make_unique<FixedRecordBuffer<kPowerWaveBlockSize>>();
  for (uint64_t k = 0; k < count; ++k) {
    if (Cancelled(ctx)) return ZLV_COMMUNICATION_ERROR;
    if (!ReadAt(wav.get(), 4 + (*first + k) * size, raw.data(), size)) return ZLV_SD_CARD_ERROR;
    ParseWaveRecord(raw.data(), size, rec.get());
    block->Reset();
    block->U32(rec->firstWord);
    block->U64(rec->timeMs());
    for (uint32_t c = 0; c < kWaveChannels; ++c)
      for (uint32_t i = 0; i < kWaveSlots; ++i) block->U16(rec->samples[c][i]);
    block->U64(rec->startMs);
    block->U64(rec->endMs);
    if (!WriteRange(out, block->data(), block->end())) return ZLV_FILE_ACCESS_ERROR;
    store.AddReceived(kPowerWaveBytesPerRecord);
  }
  FixedRecordBuffer<kFinalBlockSize> end;
  uint32_t n = static_cast<uint32_t>(count);
  uint16_t crc = 0;
  if (!WriteEndBlock(&end, &n, &crc) || !WriteRange(out, end.data(), end.end())) return ZLV_FILE_ACCESS_ERROR;
  if (windowEnded) return ZLV_NO_ERROR;  // the window lies whole before what the file may have lost

  // What the window should still hold after the last whole record: the
  // records its file lost (a cut inside one, a zero-filled tail, a record of
  // time 0), and the records of the stretch up to the window end that the
  // trend index names, at the spacing of the last whole record, when that
  // stretch is a trend interval or longer (the waveform may end up to an
  // interval before the trend's last record).
  uint64_t lastEnd = from, period = kWaveRecordPeriodMs;
  if (count > 0) {
    ParseWaveRecord(raw.data(), size, rec.get());  // the last record written
    const uint64_t lastStart = rec->hasEnd ? rec->startMs : rec->timeMs();
    if (rec->hasEnd && rec->endMs > lastStart) period = rec->endMs - lastStart;
    lastEnd = lastStart + period;
  }
  uint64_t missing = damaged ? std::max<uint64_t>(1, held.held - records) : 0;
  uint64_t measured = 0;
  // Only a power-wave store's waveform runs with its trend: another store's
  // waveform file holds the records around its events.
  const bool powerWave = setup.decoded->U32(DecodedSetup::kApplicationMode) == kPowerWaveApplicationMode;
  if (powerWave && TrendIndexEnd(store, ctx.storeId, &measured) == ZLV_NO_ERROR) {
    const uint64_t until = endMs != 0 ? std::min<uint64_t>(endMs, measured) : measured;
    const uint64_t interval = TrendIntervalMs(setup.decoded->U32(DecodedSetup::kLogger + 8));
    if (until > lastEnd && until - lastEnd >= std::max<uint64_t>(interval, period))
      missing = std::max<uint64_t>(missing, (until - lastEnd) / period);
  }
  if (missing > 0) return StoreShortfall::Note(ctx.shortfall, kShortfallWaveformRecords, count, count + missing);
  return ZLV_NO_ERROR;
}

}  // namespace zelvo
