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
  if (!setup) return ZLV_NO_ERROR;
  const bool lost =
      SetupEndsInErasedChannels(*setup) || (SetupEndsInZeroedChannels(*setup) && TrendHoldsValues(storeFolder));
  if (!lost) return ZLV_NO_ERROR;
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
  // other one are a zero-filled tail. A store number and the end mark fit in
  // 16 bits: ids above them at the end are erased (an id half erased too).
  size_t kept = ids->size();
  while (kept > 0 && (*ids)[kept - 1] > kStoreIndexEnd) --kept;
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
  // The blank byte the file ends in, if any: 0 (never written) or 0xFF (erased).
  uint8_t last = 1;
  if (::pread(fileno(f), &last, 1, static_cast<off_t>(size - 1)) != 1) return w;
  if (last != 0 && last != 0xFF) return w;
  const uint8_t blank = last;
  // Where the blanks at the end of the file begin: read backwards to the
  // last byte that is not blank (a whole file's last record ends in one at
  // most a few bytes before its end).
  uint64_t blanksFrom = size;
  uint8_t chunk[1u << 16];
  while (blanksFrom > headerBytes) {
    const uint64_t n = std::min<uint64_t>(sizeof chunk, blanksFrom - headerBytes);
    const ssize_t got = ::pread(fileno(f), chunk, n, static_cast<off_t>(blanksFrom - n));
    if (got != static_cast<ssize_t>(n)) return w;  // unreadable: the readers meet it themselves
    size_t i = n;
    while (i > 0 && chunk[i - 1] == blank) --i;
    blanksFrom -= n - i;
    if (i > 0) break;
  }
  // The first record that lies whole in the blanks; none: no blank tail.
  const uint64_t firstBlank = (blanksFrom - headerBytes + recordSize - 1) / recordSize;
  if (firstBlank >= w.held) return w;
  w.blankTail = true;
  w.whole = firstBlank;
  // The record the blanks begin in is lost as well when more of it is blank
  // than a whole record may end in: trailingZeros of zeros, one byte of 0xFF
  // (the high byte of a negative word; no record ends in a word of 0xFFFF),
  // or as many as the record before it ends in (the same values in the same
  // places).
  const uint64_t blanksInIt = headerBytes + firstBlank * recordSize - blanksFrom;
  if (firstBlank == 0 || blanksInIt == 0) return w;
  uint64_t allowed = blank == 0 ? trailingZeros : 1;
  if (firstBlank >= 2) {
    std::vector<uint8_t> before(static_cast<size_t>(recordSize));
    const off_t at = static_cast<off_t>(headerBytes + (firstBlank - 2) * recordSize);
    if (::pread(fileno(f), before.data(), before.size(), at) == static_cast<ssize_t>(before.size())) {
      uint64_t blanks = 0;
      while (blanks < before.size() && before[before.size() - 1 - blanks] == blank) ++blanks;
      allowed = std::max(allowed, blanks);
    }
  }
  if (blanksInIt > allowed) --w.whole;
  return w;
}

std::vector<bool> BlankTrendRecords(std::FILE* f, uint64_t headerBytes, uint64_t recordSize, uint64_t records) {
  std::vector<bool> blank(static_cast<size_t>(records), false);
  if (!f || recordSize == 0 || records == 0) return blank;
  std::vector<uint8_t> bytes(static_cast<size_t>(records * recordSize));
  if (::pread(fileno(f), bytes.data(), bytes.size(), static_cast<off_t>(headerBytes)) !=
      static_cast<ssize_t>(bytes.size()))
    return blank;
  const size_t n = static_cast<size_t>(records), size = static_cast<size_t>(recordSize);
  auto at = [&](size_t r) { return bytes.data() + r * size; };
  auto zerosAtEnd = [&](size_t r) {
    size_t k = 0;
    while (k < size && at(r)[size - 1 - k] == 0) ++k;
    return k;
  };
  auto zerosAtStart = [&](size_t r) {
    size_t k = 0;
    while (k < size && at(r)[k] == 0) ++k;
    return k;
  };
  std::vector<bool> zeros(n, false);
  for (size_t r = 0; r < n; ++r) {
    zeros[r] = zerosAtStart(r) == size;
    bool erased = false;
    for (size_t v = 0; v + 8 <= size && !erased; v += 8) erased = LoadLE<uint16_t>(at(r) + v + 6) == 0xFFFF;
    blank[r] = zeros[r] || erased;
  }
  // The records the zeros of a blank record run into.
  constexpr size_t kEndsIn = 2, kBeginsWith = 1;
  std::vector<bool> into(n, false);
  for (size_t r = 0; r < n; ++r) {
    if (blank[r]) continue;
    if (r + 1 < n && zeros[r + 1]) {
      const size_t allowed = std::max(kEndsIn, r > 0 && !blank[r - 1] ? zerosAtEnd(r - 1) : 0);
      into[r] = into[r] || zerosAtEnd(r) > allowed;
    }
    if (r > 0 && zeros[r - 1]) {
      const size_t allowed = std::max(kBeginsWith, r + 1 < n && !blank[r + 1] ? zerosAtStart(r + 1) : 0);
      into[r] = into[r] || zerosAtStart(r) > allowed;
    }
  }
  for (size_t r = 0; r < n; ++r) blank[r] = blank[r] || into[r];
  return blank;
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
