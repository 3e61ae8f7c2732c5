/*
 * Pulls the few fixed-offset fields that the store lists, overview and trend need out of the
 * binary files of a data store. A reader opens its path, reads the leading 32-bit revision and
 * lets that choose the layout, so nothing behind the revision is decoded before it has been
 * accepted. Setup bodies are first spread into one common block, whose offsets then hold for the
 * accepted revisions. ReadSetupFacts has to run before ReadParameterTable, which takes its row
 * count and channel masks from that result. Failures come back as result codes, and the unique_ptr
 * around the stream closes it on the early returns.
 */
#include "lib/link/store_files.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace zelvo {
namespace {

// Deleter that lets File own a stdio stream; the null test covers a direct call, as unique_ptr
// skips the deleter for a null pointer.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A failed open gives an empty File rather than an error, so callers test it before reading.
File OpenRead(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

// Copies through memcpy because the offsets used here need not be aligned for T. The bytes are
// taken in the host's order, and the caller has to make sure that sizeof(T) bytes exist at p.
template <typename T>
T LoadAt(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Consumes eight bytes: seconds at 0, milliseconds at 4, then two single bytes.
TimeStamp StampAt(const uint8_t* p) {
  TimeStamp t;
  t.seconds = LoadAt<uint32_t>(p);
  t.milliseconds = LoadAt<uint16_t>(p + 4);
  t.flag_char = p[6];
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
    // The last request shrinks to what is left below limit, so a longer file is cut there and
    // still reported as read.
    size_t want = std::min(sizeof chunk, limit - out->size());
    size_t got = std::fread(chunk, 1, want, f.get());
    out->insert(out->end(), chunk, chunk + got);
    // A short read means end of file or an error; ferror below tells the two apart.
    if (got < want) break;
  }
  return !std::ferror(f.get());
}

// Equals the end of the last field that Unpack writes: 5992 + 4.
constexpr size_t kSetupBlockSize = 5996;
constexpr size_t kAdmLimit = 64u << 20;

// The sizes are the sums of what Unpack consumes and must change together with it. Revision 1: 44
// + 12 + 4 + 1636 + 1328 + 2612 + 4 + 144 + 4 + 4 = 5792. 0 marks an unknown revision.
size_t SetupBodySize(uint32_t rev) {
  if (rev == 1 || rev == 2) return 5792;
  if (rev == 11 || rev == 12) return 5804;
  if (rev >= 13 && rev <= 15) return 6240;
  if (rev == 16) return 6416;
  return 0;
}

// Copies the setup body into the decoded-block layout.
void Unpack(uint32_t rev, const uint8_t* body, uint8_t* block) {
  size_t at = 0;
  // Only the target offset is given; the source position runs on by itself, so the calls must stay
  // in file order.
  auto copy = [&](size_t to, size_t n) {
    std::memcpy(block + to, body + at, n);
    at += n;
  };
  copy(12, 44);
  // From revision 13 on, 432 extra bytes follow the first 44; they are skipped, as the block has
  // no place for them.
  if (rev >= 13) at += 432;
  copy(56, 12);
  copy(68, 4);
  if (rev == 16) {
    copy(72, 5764);
  } else {
    // Before revision 16 the body lacks the block's bytes 1708 to 1715, and those between the
    // second and third copy, so they keep the caller's zeros.
    copy(72, 1636);
    copy(1716, rev <= 2 ? 1328 : rev <= 12 ? 1336 : 1340);
    copy(3224, 2612);
  }
  copy(5836, 4);
  // Revisions 1 and 2 are four bytes shorter here, which leaves 5984 to 5987 zero.
  copy(5840, rev <= 2 ? 144 : 148);
  copy(5988, 4);
  copy(5992, 4);
}

}  // namespace

// In mode 11 the duration choice indexes the table, so choice 2 gives code 5; a choice outside 0
// to 5 falls back to 3.
uint32_t SetupFacts::IntervalCode() const {
  if (application_mode == 11) {
    static const uint32_t kInrush[] = {3, 4, 5, 7, 8, 9};
    return inrush_duration >= 0 && inrush_duration <= 5 ? kInrush[inrush_duration] : 3;
  }
  return logger_interval;
}

ResultCode ReadSetupFacts(const std::string& path, SetupFacts* out) {
  if (!out) return ZLV_INCOMPATIBLE_SETUP;
  *out = SetupFacts{};
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  uint32_t rev = 0;
  if (!TryReadU32(f.get(), &rev)) return ZLV_SD_CARD_ERROR;
  // Stored before the check, so a caller can still see which revision was refused.
  out->revision = rev;
  size_t body_size = SetupBodySize(rev);
  if (body_size == 0) return ZLV_INCOMPATIBLE_SETUP;
  // Zero filling is what makes a truncated body decode as zeros; only a body with no bytes at all
  // is an error.
  std::vector<uint8_t> body(body_size, 0);
  size_t got = std::fread(body.data(), 1, body_size, f.get());
  if (got == 0) return ZLV_COMMUNICATION_ERROR;
  std::vector<uint8_t> block(kSetupBlockSize, 0);
  Unpack(rev, body.data(), block.data());
  const uint8_t* b = block.data();
  out->kind = LoadAt<uint32_t>(b + 12);
  out->configuration = LoadAt<uint32_t>(b + 76);
  out->fdin = LoadAt<uint32_t>(b + 88);
  out->application_mode = LoadAt<int32_t>(b + 184);
  out->parameter_rows = LoadAt<uint16_t>(b + 196);
  out->inrush_duration = LoadAt<int32_t>(b + 384);
  out->logger_duration = LoadAt<uint32_t>(b + 468);
  out->logger_interval = LoadAt<uint32_t>(b + 472);
  out->start_seconds = LoadAt<uint32_t>(b + 476);
  out->start_ms = LoadAt<uint32_t>(b + 480);
  // Both stop fields lie in the gap that Unpack leaves before revision 16, so they read as 0 for
  // the older revisions.
  out->stop_seconds = LoadAt<uint32_t>(b + 1708);
  out->stop_ms = LoadAt<uint32_t>(b + 1712);
  std::memcpy(out->cols_used, b + 5684, kSetupParameterRows);
  return ZLV_NO_ERROR;
}

ResultCode ReadSetupHead(const std::string& path, SetupHead* out) {
  if (!out) return ZLV_SD_CARD_ERROR;
  *out = SetupHead{};
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  if (!TryReadU32(f.get(), &out->revision)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(out->revision)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  // Kind, title, the optional 432 bytes, four more bytes and the start stamp. The stamp is last,
  // so it is found from the end whichever revision applies; buf is sized for the longer form.
  size_t head = 4 + kStoreNameSize + (out->revision >= 13 ? 432 : 0) + 4 + 8;
  uint8_t buf[4 + kStoreNameSize + 432 + 12];
  if (std::fread(buf, 1, head, f.get()) != head) return ZLV_SD_CARD_ERROR;
  out->kind = LoadAt<uint32_t>(buf);
  std::memcpy(out->title, buf + 4, kStoreNameSize);
  out->start = StampAt(buf + head - 8);
  return ZLV_NO_ERROR;
}

// Start and stop are written only on success. Revisions 1 and 2 have the block at a fixed section
// offset, while later ones need the whole file in memory to search for chunk 8.
ResultCode ReadMonitorTimes(const std::string& path, TimeStamp* start, TimeStamp* stop) {
  if (!start || !stop) return ZLV_SD_CARD_ERROR;
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  uint32_t rev = 0;
  if (!TryReadU32(f.get(), &rev)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  uint8_t block[52];
  if (rev <= 2) {
    uint32_t offset = 0, size = 0;
    if (!AdminSection(0, &offset, &size) || std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(block, 1, sizeof block, f.get()) != sizeof block)
      return ZLV_SD_CARD_ERROR;
  } else {
    // ReadWhole opens the path again, so this handle is no longer needed.
    f.reset();
    std::vector<uint8_t> adm;
    if (!ReadWhole(path, &adm, kAdmLimit)) return ZLV_SD_CARD_ERROR;
    size_t at = 0;
    uint32_t len = 0;
    // The stop stamp ends at 44 + 8 = 52, the size of block, so a shorter chunk cannot supply it.
    if (!FindAdmChunk(adm.data(), adm.size(), 8, &at, &len) || len < sizeof block) return ZLV_SD_CARD_ERROR;
    std::memcpy(block, adm.data() + at, sizeof block);
  }
  *start = StampAt(block + 28);
  *stop = StampAt(block + 44);
  return ZLV_NO_ERROR;
}

// Counts the set bits among the low four of each mask: 0x05 adds two channels.
uint32_t ParameterTable::ActiveChannels() const {
  uint32_t n = 0;
  for (const ParameterScalingEntry& e : entries)
    for (unsigned c = 0; c < 4; ++c) n += (e.mask >> c) & 1u;
  return n;
}

ResultCode ReadParameterTable(const std::string& path, const SetupFacts& setup, ParameterTable* out) {
  if (!out) return ZLV_SD_CARD_ERROR;
  *out = ParameterTable{};
  std::vector<uint8_t> adm;
  if (!ReadWhole(path, &adm, kAdmLimit) || adm.size() < 4) return ZLV_SD_CARD_ERROR;
  uint32_t rev = LoadAt<uint32_t>(adm.data());
  if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  constexpr size_t kElement = 16;
  size_t table = 0, rows = 0;
  if (rev <= 2) {
    constexpr size_t kScalingAt = 42116;
    // The clamp keeps the row index inside cols_used, whatever count the setup file claims.
    rows = std::min<size_t>(setup.parameter_rows, kSetupParameterRows);
    // Checked once for the whole table, so the loop can index freely: 10 rows need 42116 + 12 +
    // 640 = 42768 bytes.
    if (adm.size() < kScalingAt + 12 + rows * 4 * kElement) return ZLV_SD_CARD_ERROR;
    out->third_value = LoadAt<uint32_t>(adm.data() + kScalingAt);
    table = kScalingAt + 12;
  } else {
    size_t at = 0;
    uint32_t len = 0;
    rows = kSetupParameterRows;
    // All 150 rows must be present: 52 + 150 * 64 = 9652 bytes.
    if (!FindAdmChunk(adm.data(), adm.size(), 21, &at, &len) || len < 52 + rows * 4 * kElement)
      return ZLV_SD_CARD_ERROR;
    out->third_value = LoadAt<uint32_t>(adm.data() + at + 40);
    table = at + 52;
  }
  // Rev 1/2 keep the logged rows only, so element k of the file is row k;
  // the newer files keep all 150 rows.
  for (size_t row = 0; row < rows; ++row) {
    uint8_t mask = static_cast<uint8_t>(setup.cols_used[row] & 0x0F);
    // Rows without a channel add nothing, so an entry's position is not its row number.
    if (mask == 0) continue;
    ParameterScalingEntry e;
    e.mask = mask;
    bool first = true;
    for (unsigned c = 0; c < 4; ++c) {
      if (!(mask & (1u << c))) continue;
      // Four elements per row, one per channel, stored even for inactive ones: row 2, channel 1 is
      // element 9, 144 bytes into the table.
      const uint8_t* el = adm.data() + table + (row * 4 + c) * kElement;
      // Code and harmonic come from the row's first active channel alone; factor and offset are
      // read for every active one.
      if (first) {
        e.code = LoadAt<uint32_t>(el);
        uint16_t harmonic = LoadAt<uint16_t>(el + 4);
        HarmonicParameterIndex(&e.code, harmonic);
        first = false;
      }
      e.factor[c] = LoadAt<float>(el + 8);
      e.offset[c] = LoadAt<float>(el + 12);
    }
    out->entries.push_back(e);
  }
  return ZLV_NO_ERROR;
}

// Lets the data set parse the file and derives the entries from it, without needing a setup.
// third_value stays 0 on this path.
ResultCode ReadMonitorTable(const std::string& path, MonitorDataSet* set, ParameterTable* out) {
  if (!set || !out) return ZLV_SD_CARD_ERROR;
  *out = ParameterTable{};
  std::vector<uint8_t> adm;
  if (!ReadWhole(path, &adm, kAdmLimit) || adm.size() < 4) return ZLV_SD_CARD_ERROR;
  ResultCode rc = set->LoadFromAdm(adm.data(), adm.size());
  if (rc != ZLV_NO_ERROR) return rc;
  auto list = std::make_unique<ParameterScalingList>();
  uint32_t count = 0;
  if (!BuildParameterList(set, list.get(), &count)) return ZLV_SD_CARD_ERROR;
  out->entries.assign(list->begin(), list->begin() + count);
  return ZLV_NO_ERROR;
}

ResultCode ReadStoreIndexFile(const std::string& path, std::vector<uint32_t>* ids) {
  if (!ids) return ZLV_SD_CARD_ERROR;
  ids->clear();
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  uint32_t rev = 0;
  if (!TryReadU32(f.get(), &rev)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  uint32_t id = 0;
  // The end value is skipped here rather than ending the list, and skipped values do not count
  // towards the limit. A failed read ends the list with success.
  while (ids->size() < kStoreIndexTableSize && TryReadU32(f.get(), &id))
    if (id != kStoreIndexEnd) ids->push_back(id);
  return ZLV_NO_ERROR;
}

ResultCode ReadTrendIndexFile(const std::string& path, std::vector<TrendIndexEntry>* entries, bool* ended) {
  if (!entries || !ended) return ZLV_SD_CARD_ERROR;
  entries->clear();
  *ended = false;
  File f = OpenRead(path);
  if (!f) return ZLV_SD_CARD_ERROR;
  uint32_t rev = 0;
  if (!TryReadU32(f.get(), &rev)) return ZLV_SD_CARD_ERROR;
  if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  uint8_t raw[kTrendIndexEntrySize];
  while (entries->size() < kTrendIndexTableSize) {
    size_t got = std::fread(raw, 1, sizeof raw, f.get());
    // Tested before the length check, because an end mark may be the last two bytes of the file
    // with no full entry behind it.
    if (got >= 2 && LoadAt<uint16_t>(raw) == kStoreIndexEnd) {
      *ended = true;
      return ZLV_NO_ERROR;
    }
    // A short entry is dropped and the list still succeeds, but ended stays false.
    if (got < sizeof raw) return ZLV_NO_ERROR;
    TrendIndexEntry e;
    e.file_number = LoadAt<uint16_t>(raw);
    // The row count is capped, so a damaged entry cannot announce more rows than a trend file may
    // hold.
    e.rows = static_cast<uint16_t>(std::min<uint32_t>(LoadAt<uint16_t>(raw + 2), kMaxTrendRowsPerFile));
    TimeStamp s = StampAt(raw + 4), t = StampAt(raw + 12);
    e.start_seconds = s.seconds;
    e.start_ms = s.milliseconds;
    e.end_seconds = t.seconds;
    e.end_ms = t.milliseconds;
    entries->push_back(e);
  }
  *ended = true;  // a full table ends the list
  return ZLV_NO_ERROR;
}

// Pads to five digits: 7 gives DAT00007.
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

// An empty folder gives the bare name, and a trailing slash is not doubled.
std::string JoinStorePath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace zelvo
