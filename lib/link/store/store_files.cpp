#include "lib/link/store/store_files.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/platform/le_io.h"
#include "lib/link/store/path_helper.h"

namespace zelvo {

using ks::io::LoadLE;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenRead(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

TimeStamp StampAt(const uint8_t* p) {
  TimeStamp t;
  t.seconds = LoadLE<uint32_t>(p);
  t.milliseconds = LoadLE<uint16_t>(p + 4);
  t.flagChar = p[6];
  t.spare = p[7];
  return t;
}

// Whole-file read, at most limit bytes. False when the file cannot be opened.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* out, size_t limit) {
  File f = OpenRead(path);
  if (!f) return false;
  out->clear();
  uint8_t chunk[65536];
  while (out->size() < limit) {
    size_t want = std::min(sizeof chunk, limit - out->size());
    size_t got = std::fread(chunk, 1, want, f.get());
    out->insert(out->end(), chunk, chunk + got);
    if (got < want) break;
  }
  return !std::ferror(f.get());
}

constexpr size_t kAdmLimit = 64u << 20;

}  // namespace

uint32_t SetupFacts::IntervalCode() const {
  if (applicationMode == 11) {
    static const uint32_t kInrush[] = {3, 4, 5, 7, 8, 9};
    return inrushDuration >= 0 && inrushDuration <= 5 ? kInrush[inrushDuration] : 3;
  }
  return loggerInterval;
}

ResultCode ReadSetupFacts(const std::string& path, SetupFacts* out, DecodedSetup* block) {
  if (!out) return ZLV_INCOMPATIBLE_SETUP;
  *out = SetupFacts{};
  std::vector<uint8_t> file;
  if (!ReadWhole(path, &file, 4 + SetupBodySize(16))) return ZLV_SD_CARD_ERROR;
  auto decoded = std::make_unique<DecodedSetup>();
  DecodedSetup& b = block ? *block : *decoded;
  ResultCode rc = DecodeSetup(file.data(), file.size(), 0, &b);
  out->revision = b.U32(DecodedSetup::kRevision);
  if (rc != ZLV_NO_ERROR) return rc;
  out->kind = b.U32(DecodedSetup::kSetupKind);
  out->configuration = b.U32(DecodedSetup::kConfiguration);
  out->fdin = b.U32(DecodedSetup::kFDin);
  out->applicationMode = static_cast<int32_t>(b.U32(DecodedSetup::kApplicationMode));
  out->parameterRows = b.U16(DecodedSetup::kParameterRows);
  out->inrushDuration = static_cast<int32_t>(b.U32(DecodedSetup::kInrush));
  out->loggerDuration = b.U32(DecodedSetup::kLogger + 4);
  out->loggerInterval = b.U32(DecodedSetup::kLogger + 8);
  out->startSeconds = b.U32(DecodedSetup::kLoggerStart);
  out->startMs = b.U32(DecodedSetup::kLoggerStart + 4);
  out->stopSeconds = b.U32(DecodedSetup::kLoggerStop);
  out->stopMs = b.U32(DecodedSetup::kLoggerStop + 4);
  std::memcpy(out->colsUsed, b.bytes + DecodedSetup::kColsUsed, kSetupParameterRows);
  return ZLV_NO_ERROR;
}

namespace {

// Whether a store file holds more than its revision word.
bool HoldsMoreThanItsRevision(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 4;
}

// Whether the trend of a store folder holds values: its overview or a trend
// file its index names holds more than its revision word.
bool TrendHoldsValues(const std::string& storeFolder) {
  const std::string trend = JoinStorePath(storeFolder, "TREND");
  if (HoldsMoreThanItsRevision(JoinStorePath(trend, "TRD.OVR"))) return true;
  std::vector<TrendIndexEntry> index;
  bool ended = false;
  if (ReadTrendIndexFile(JoinStorePath(trend, "TRD.IDX"), &index, &ended) != ZLV_NO_ERROR) return false;
  return std::any_of(index.begin(), index.end(), [&](const TrendIndexEntry& e) {
    return HoldsMoreThanItsRevision(JoinStorePath(trend, TrendFileName(e.fileNumber)));
  });
}

}  // namespace

ResultCode CheckSetupChannels(const std::string& storeFolder, DecodedSetup* setup) {
  if (!setup || !SetupEndsInZeroedChannels(*setup) || !TrendHoldsValues(storeFolder)) return ZLV_NO_ERROR;
  const uint32_t id = setup->U32(DecodedSetup::kStoreId), revision = setup->U32(DecodedSetup::kRevision);
  *setup = DecodedSetup{};
  setup->SetU32(DecodedSetup::kStoreId, id);
  setup->SetU32(DecodedSetup::kRevision, revision);
  return ZLV_SETUP_DAMAGED;
}

ResultCode ReadSetupHead(const std::string& path, SetupHead* out) {
  if (!out) return ZLV_SD_CARD_ERROR;
  *out = SetupHead{};
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  if (!TryReadU32(f.get(), &out->revision)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(out->revision)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  size_t head = 4 + kStoreNameSize + (out->revision >= 13 ? 432 : 0) + 4 + 8;
  uint8_t buf[4 + kStoreNameSize + 432 + 12];
  if (std::fread(buf, 1, head, f.get()) != head) return ZLV_SD_CARD_ERROR;
  out->kind = LoadLE<uint32_t>(buf);
  std::memcpy(out->title, buf + 4, kStoreNameSize);
  out->start = StampAt(buf + head - 8);
  return ZLV_NO_ERROR;
}

TimeStamp MonitorStart(const MonitorDataSet& record) { return StampAt(record.data() + 28); }
TimeStamp MonitorStop(const MonitorDataSet& record) { return StampAt(record.data() + 44); }

ResultCode ReadStoreMonitorRecord(const std::string& path, MonitorDataSet* record) {
  std::vector<uint8_t> adm;
  if (!record || !ReadWhole(path, &adm, kAdmLimit)) return ZLV_SD_CARD_ERROR;
  return ReadMonitorRecord(adm.data(), adm.size(), record, nullptr);
}

ResultCode ReadStoreParameterTable(const std::string& path, const DecodedSetup& setup, bool monitorMode,
                                   MonitorDataSet* monitor, ParameterTable* out) {
  if (!out || (monitorMode && !monitor)) return ZLV_SD_CARD_ERROR;
  *out = ParameterTable{};
  std::vector<uint8_t> adm;
  if (!ReadWhole(path, &adm, kAdmLimit)) return ZLV_SD_CARD_ERROR;
  if (monitorMode) return ReadMonitorRecord(adm.data(), adm.size(), monitor, out);
  return ReadParameterTable(setup, adm.data(), adm.size(), out);
}

ResultCode ReadStoreIndexFile(const std::string& path, std::vector<uint32_t>* ids, bool* damaged) {
  if (!ids) return ZLV_SD_CARD_ERROR;
  ids->clear();
  if (damaged) *damaged = false;
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  uint32_t rev = 0;
  if (!TryReadU32(f.get(), &rev)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(rev)) return UnknownRevisionResult(rev);
  uint8_t raw[4];
  while (ids->size() < kStoreIndexTableSize) {
    const size_t got = std::fread(raw, 1, sizeof raw, f.get());
    if (got < sizeof raw) {
      if (damaged) *damaged = got > 0;
      break;
    }
    const uint32_t id = LoadLE<uint32_t>(raw);
    if (id != kStoreIndexEnd) ids->push_back(id);
  }
  if (std::ferror(f.get())) return ZLV_SD_CARD_ERROR;
  // Store 0 is named once at most: zeros after the first id and the last
  // other one are a zero-filled tail.
  size_t kept = ids->size();
  while (kept > 1 && (*ids)[kept - 1] == 0) --kept;
  if (kept < ids->size()) {
    ids->resize(kept);
    if (damaged) *damaged = true;
  }
  return ZLV_NO_ERROR;
}

ResultCode ReadTrendIndexFile(const std::string& path, std::vector<TrendIndexEntry>* entries, bool* ended,
                              uint32_t* lost) {
  if (!entries || !ended) return ZLV_SD_CARD_ERROR;
  entries->clear();
  *ended = false;
  uint32_t lostHere = 0;
  uint32_t& skipped = lost ? *lost : lostHere;
  skipped = 0;
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  uint32_t rev = 0;
  if (!TryReadU32(f.get(), &rev)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(rev)) return UnknownRevisionResult(rev);
  uint8_t raw[kTrendIndexEntrySize];
  while (entries->size() < kTrendIndexTableSize) {
    size_t got = std::fread(raw, 1, sizeof raw, f.get());
    if (got >= 2 && LoadLE<uint16_t>(raw) == kStoreIndexEnd) {
      if (std::all_of(raw + 2, raw + got, [](uint8_t b) { return b == 0; })) {
        *ended = skipped == 0;
        return ZLV_NO_ERROR;
      }
      // No file's entry and no end mark: an entry lost (erased).
      ++skipped;
      if (got < sizeof raw) return ZLV_NO_ERROR;
      continue;
    }
    if (got < sizeof raw) return ZLV_NO_ERROR;
    // An entry of zeros is never written (no file, no records, no time): the
    // index ends there, its end mark lost, as in a zero-filled tail.
    if (std::all_of(raw, raw + sizeof raw, [](uint8_t b) { return b == 0; })) return ZLV_NO_ERROR;
    TrendIndexEntry e;
    e.fileNumber = LoadLE<uint16_t>(raw);
    e.rows = static_cast<uint16_t>(std::min<uint32_t>(LoadLE<uint16_t>(raw + 2), kMaxTrendRowsPerFile));
    TimeStamp s = StampAt(raw + 4), t = StampAt(raw + 12);
    e.startSeconds = s.seconds;
    e.startMs = s.milliseconds;
    e.endSeconds = t.seconds;
    e.endMs = t.milliseconds;
    entries->push_back(e);
  }
  *ended = skipped == 0;  // a full table ends the list
  return ZLV_NO_ERROR;
}

WholeRecords CountWholeRecords(std::FILE* f, uint64_t headerBytes, uint64_t recordSize, uint64_t trailingZeros) {
  WholeRecords w;
  struct stat st {};
  if (!f || recordSize == 0 || ::fstat(fileno(f), &st) != 0 || st.st_size < 0) return w;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size <= headerBytes) return w;
  w.held = (size - headerBytes) / recordSize;
  w.cut = (size - headerBytes) % recordSize != 0;
  w.whole = w.held;
  // Where the zeros at the end of the file begin: read backwards to the last
  // byte that is not 0 (a whole file's last record ends in one at most a few
  // bytes before its end).
  uint64_t zerosFrom = size;
  uint8_t chunk[1u << 16];
  while (zerosFrom > headerBytes) {
    const uint64_t n = std::min<uint64_t>(sizeof chunk, zerosFrom - headerBytes);
    const ssize_t got = ::pread(fileno(f), chunk, n, static_cast<off_t>(zerosFrom - n));
    if (got != static_cast<ssize_t>(n)) return w;  // unreadable: the readers meet it themselves
    size_t i = n;
    while (i > 0 && chunk[i - 1] == 0) --i;
    zerosFrom -= n - i;
    if (i > 0) break;
  }
  // The first record that lies whole in the zeros; none: no zero-filled tail.
  const uint64_t firstZero = (zerosFrom - headerBytes + recordSize - 1) / recordSize;
  if (firstZero >= w.held) return w;
  w.zeroTail = true;
  w.whole = firstZero;
  // The record the zeros begin in is lost as well when more of it is zero
  // than a whole record may end in: trailingZeros, or as many as the record
  // before it ends in (the same values in the same places).
  const uint64_t zerosInIt = headerBytes + firstZero * recordSize - zerosFrom;
  if (firstZero == 0 || zerosInIt == 0) return w;
  uint64_t allowed = trailingZeros;
  if (firstZero >= 2) {
    std::vector<uint8_t> before(static_cast<size_t>(recordSize));
    const off_t at = static_cast<off_t>(headerBytes + (firstZero - 2) * recordSize);
    if (::pread(fileno(f), before.data(), before.size(), at) == static_cast<ssize_t>(before.size())) {
      uint64_t zeros = 0;
      while (zeros < before.size() && before[before.size() - 1 - zeros] == 0) ++zeros;
      allowed = std::max(allowed, zeros);
    }
  }
  if (zerosInIt > allowed) --w.whole;
  return w;
}

std::string DataStoreFolderName(uint32_t id) {
  char name[16];
  std::snprintf(name, sizeof name, "DAT%05u", id);
  return name;
}

std::string TrendFileName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "TRD%05u.DAT", number);
  return name;
}

std::string JoinStorePath(const std::string& folder, const std::string& name) { return ResolveNoCase(folder, name); }

}  // namespace zelvo
