#include "lib/link/results/tagged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "app/platform/le_io.h"
#include "lib/link/wire/crc16.h"

namespace zelvo {

bool AppendBytes(RecordBuffer* pos, const void* src, size_t n) {
  if (!pos || (!src && n)) return false;
  return pos->Append(src, n);
}

bool WriteRange(std::FILE* file, const uint8_t* start, const uint8_t* end) {
  if (!file || !start || !end || end < start) return false;
  size_t n = static_cast<size_t>(end - start);
  if (n == 0) return true;
  return std::fwrite(start, 1, n, file) == n;
}

bool AppendFinalBlock(RecordBuffer* pos, const uint32_t* count, const uint16_t* crc) {
  if (!pos || !count || !crc) return false;
  if (pos->room() < kFinalBlockSize) return false;
  pos->U16(kFinalBlockWord);
  pos->U32(*count);
  pos->U16(*crc);
  return true;
}

bool SectionWriter::Flush(RecordBuffer& buf, uint32_t items) {
  if (!WriteRange(file_, buf.data(), buf.end())) return false;
  CrcUpdate(buf.data(), buf.size(), &crc_);
  count_ += items;
  buf.Reset();
  return true;
}

bool SectionWriter::Finish(RecordBuffer& buf) {
  if (buf.size() && !Flush(buf, 0)) return false;
  if (!AppendFinalBlock(&buf, &count_, &crc_)) return false;
  bool ok = WriteRange(file_, buf.data(), buf.end());
  buf.Reset();
  count_ = 0;
  crc_ = 0;
  return ok;
}

bool SectionWriter::WriteUncounted(const void* bytes, size_t n) {
  if (!file_ || (!bytes && n)) return false;
  return n == 0 || std::fwrite(bytes, 1, n, file_) == n;
}

// ---------------------------------------------------------------------------
namespace {

// n (at most 8) little-endian bytes of the file; a byte past its end reads as 0xFF.
uint64_t ReadLe(std::FILE* f, int n) {
  uint8_t bytes[8];
  std::memset(bytes, 0, sizeof bytes);
  for (int i = 0; i < n && i < 8; ++i) {
    int c = f ? std::fgetc(f) : EOF;
    bytes[i] = c == EOF ? 0xFF : static_cast<uint8_t>(c);
  }
  return ks::io::LoadLE<uint64_t>(bytes);
}

bool Ended(std::FILE* f) { return std::feof(f) != 0 || std::ferror(f) != 0; }

}  // namespace

uint16_t ReadU16(std::FILE* f) { return static_cast<uint16_t>(ReadLe(f, 2)); }
uint32_t ReadU32(std::FILE* f) { return static_cast<uint32_t>(ReadLe(f, 4)); }
uint64_t ReadU64(std::FILE* f) { return ReadLe(f, 8); }
float ReadF32(std::FILE* f) { return std::bit_cast<float>(ReadU32(f)); }

bool TryReadU16(std::FILE* f, uint16_t* out) {
  if (!f || !out) return false;
  *out = ReadU16(f);
  return !Ended(f);
}
bool TryReadU32(std::FILE* f, uint32_t* out) {
  if (!f || !out) return false;
  *out = ReadU32(f);
  return !Ended(f);
}
bool TryReadF32(std::FILE* f, float* out) {
  if (!f || !out) return false;
  *out = ReadF32(f);
  return !Ended(f);
}
bool TryReadBytes(std::FILE* f, void* dst, size_t n) {
  if (!f || !dst) return false;
  n &= 0xFFFF;
  auto* p = static_cast<uint8_t*>(dst);
  size_t got = std::fread(p, 1, n, f);
  if (got < n) std::memset(p + got, 0xFF, n - got);
  return !Ended(f);
}

bool TryReadTimeStamp(std::FILE* f, TimeStamp* out) {
  if (!f || !out) return false;
  out->seconds = ReadU32(f);
  out->milliseconds = ReadU16(f);
  out->flagChar = static_cast<uint8_t>(ReadLe(f, 1));
  out->spare = static_cast<uint8_t>(ReadLe(f, 1));
  return !Ended(f);
}

StampDate StampDateFromSeconds(uint32_t seconds, uint16_t milliseconds) {
  StampDate d;
  d.millisecond = milliseconds;
  uint32_t days = seconds / 86400;
  uint32_t rest = seconds % 86400;
  d.hour = static_cast<uint8_t>(rest / 3600);
  d.minute = static_cast<uint8_t>(rest / 60 % 60);
  d.second = static_cast<uint8_t>(rest % 60);
  d.weekday = static_cast<uint8_t>((5 + days) % 7);  // 2010-01-01 was a Friday
  uint32_t year = 2010;
  for (;;) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    uint32_t len = leap ? 366 : 365;
    if (days < len) break;
    days -= len;
    ++year;
  }
  d.year = static_cast<uint16_t>(year);
  d.yearDay = static_cast<uint16_t>(days);
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t m = 0;
  for (; m < 11; ++m) {
    uint32_t len = kMonthDays[m] + (m == 1 && leap ? 1 : 0);
    if (days < len) break;
    days -= len;
  }
  d.month = static_cast<uint8_t>(m + 1);
  d.day = static_cast<uint8_t>(days + 1);
  return d;
}

bool TryReadTimeStampAsDate(std::FILE* f, StampDate* date, uint64_t* seconds) {
  if (!f || !date || !seconds) return false;
  TimeStamp ts;
  bool ok = TryReadTimeStamp(f, &ts);
  *date = StampDateFromSeconds(ts.seconds, ts.milliseconds);
  date->dst = ts.dst() ? 1 : 0;
  *seconds = ts.seconds;
  return ok;
}

bool ReadIdentificationTexts(std::FILE* f, uint8_t (&dst)[kIdentificationBlockSize]) {
  if (!f) return false;
  return TryReadBytes(f, dst, kIdentificationBlockSize);
}

// ---------------------------------------------------------------------------
uint32_t TrendIntervalMs(uint32_t code) {
  static constexpr uint32_t kSubSecond[5] = {25, 50, 100, 250, 500};
  if (code < 5) return kSubSecond[code];
  uint32_t s = TrendIntervalSeconds(code);
  return s * 1000;
}

uint32_t TrendIntervalSeconds(uint32_t code) {
  static constexpr uint32_t kSeconds[16] = {1, 2, 3, 5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
  if (code < 5 || code > 20) return 0;
  return kSeconds[code - 5];
}

uint32_t DurationSeconds(uint32_t code) {
  static constexpr uint32_t kSeconds[12] = {3600,   7200,   14400,   28800,   57600,    86400,
                                            172800, 604800, 2592000, 7776000, 15552000, 31104000};
  return code < 12 ? kSeconds[code] : 0;
}

// ---------------------------------------------------------------------------
namespace {
std::mutex gTempMutex;
std::string gTempFolder;
}  // namespace

uint64_t TickCountMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SetTemporaryFolder(const char* path) {
  if (!path) return;
  size_t n = std::strlen(path);
  if (n == 0 || n >= 230) return;
  std::lock_guard<std::mutex> lock(gTempMutex);
  gTempFolder = path;
  if (gTempFolder.back() != '/') gTempFolder += '/';
}

void ClearTemporaryFolder() {
  std::lock_guard<std::mutex> lock(gTempMutex);
  gTempFolder.clear();
}

ResultCode TemporaryFolder(std::string* out) {
  std::lock_guard<std::mutex> lock(gTempMutex);
  if (gTempFolder.empty() || !out) return ZLV_NO_WRITE_ACCESS;
  *out = gTempFolder;
  return ZLV_NO_ERROR;
}

ResultCode TemporaryFileName(std::string* out, const char* stem, int* fd) {
  std::string folder;
  if (!out || TemporaryFolder(&folder) != ZLV_NO_ERROR) return ZLV_NO_WRITE_ACCESS;
  // The folder must be a real folder of this user, not a link to elsewhere.
  std::string bare = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
  struct stat st;
  if (lstat(bare.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return ZLV_NO_WRITE_ACCESS;
  std::string base = folder + (stem ? stem : "");
  uint64_t number = TickCountMs();
  for (int attempt = 0; attempt < 1000; ++attempt, ++number) {
    std::string name = base + "-" + std::to_string(static_cast<int32_t>(number)) + ".tmp";
    int h = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (h >= 0) {
      if (fd)
        *fd = h;
      else
        ::close(h);
      *out = name;
      return ZLV_NO_ERROR;
    }
    if (errno != EEXIST) return ZLV_NO_WRITE_ACCESS;
  }
  return ZLV_NO_WRITE_ACCESS;
}

// ---------------------------------------------------------------------------
ResultCode OutputWriter::DumpToFile(std::FILE* input, const char* outPath) {
  if (!input || !outPath || !*outPath) return ZLV_COMMUNICATION_ERROR;
  ::unlink(outPath);  // removes a link itself, never its target
  int h = ::open(outPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (h < 0) return ZLV_FILE_ACCESS_ERROR;
  std::FILE* out = fdopen(h, "wb");
  if (!out) {
    ::close(h);
    return ZLV_FILE_ACCESS_ERROR;
  }
  bool ok = DumpAsText(input, out);
  bool closed = std::fclose(out) == 0;
  if (!ok) return ZLV_COMMUNICATION_ERROR;
  return closed ? ZLV_NO_ERROR : ZLV_FILE_ACCESS_ERROR;
}

}  // namespace zelvo
