// Writing and reading the library's tagged result files, and the small raw
// readers of the instrument's store files.
//
// A result file is one or more sections; a section is a run of tagged blocks
// closed by the final block (tag 288: u32 count of counted blocks, u16
// CRC-16/XMODEM of the section's bytes). Writers assemble blocks in a
// RecordBuffer and hand the bytes to a SectionWriter, which writes them,
// runs the CRC and keeps the count. Layout numbers are in result_tags.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kestrum/result_code.h"
#include "kestrum/result_tags.h"

namespace zelvo {

// A caller-owned byte area and a write position in it. Every append checks the
// room left first and writes nothing when the value does not fit.
class RecordBuffer {
 public:
  RecordBuffer(uint8_t* area, size_t capacity) : area_(area), capacity_(area ? capacity : 0) {}

  const uint8_t* data() const { return area_; }
  const uint8_t* end() const { return area_ + size_; }
  size_t size() const { return size_; }
  size_t room() const { return capacity_ - size_; }
  void Reset() { size_ = 0; }

  bool Append(const void* src, size_t n) {
    if (n > room()) return false;
    if (n) std::memcpy(area_ + size_, src, n);
    size_ += n;
    return true;
  }
  bool U8(uint8_t v) { return Append(&v, 1); }
  bool U16(uint16_t v) { return Append(&v, 2); }
  bool U32(uint32_t v) { return Append(&v, 4); }
  bool U64(uint64_t v) { return Append(&v, 8); }
  bool F32(float v) { return Append(&v, 4); }

 private:
  uint8_t* area_;
  size_t capacity_;
  size_t size_ = 0;
};

// A RecordBuffer with its own area.
template <size_t N>
class FixedRecordBuffer : public RecordBuffer {
 public:
  FixedRecordBuffer() : RecordBuffer(store_, N) {}
  FixedRecordBuffer(const FixedRecordBuffer&) = delete;
  FixedRecordBuffer& operator=(const FixedRecordBuffer&) = delete;

 private:
  uint8_t store_[N];
};

// Copies n bytes to the buffer position and advances it; false (nothing
// written) for a null position or when the bytes do not fit.
bool AppendBytes(RecordBuffer* pos, const void* src, size_t n);

// Writes the bytes from start up to end; true when all were written. False for
// a null file, a null or reversed range, or a short write.
bool WriteRange(std::FILE* file, const uint8_t* start, const uint8_t* end);

// Appends the final block (tag word 0x2400, *count, *crc); false for a null
// position or argument, or when the block does not fit.
bool AppendFinalBlock(RecordBuffer* pos, const uint32_t* count, const uint16_t* crc);

// Keeps the count and the CRC of the section being written.
class SectionWriter {
 public:
  explicit SectionWriter(std::FILE* file) : file_(file) {}

  // Writes the buffer's bytes, runs the CRC over exactly those bytes, adds
  // items to the count and empties the buffer. False when the write fails.
  bool Flush(RecordBuffer& buf, uint32_t items);
  // Writes the final block of the section and starts the next section.
  bool Finish(RecordBuffer& buf);
  // Writes bytes outside every section (an untagged leading count).
  bool WriteUncounted(const void* bytes, size_t n);

  uint32_t count() const { return count_; }
  uint16_t crc() const { return crc_; }

 private:
  std::FILE* file_;
  uint32_t count_ = 0;
  uint16_t crc_ = 0;
};

// ---------------------------------------------------------------------------
// Raw readers of an open store file: little-endian, byte by byte. Bytes past
// the end read as 0xFF; the Try readers report false when the file is null or
// its end-of-file mark is set after the read.
uint16_t ReadU16(std::FILE* f);
uint32_t ReadU32(std::FILE* f);
uint64_t ReadU64(std::FILE* f);
float ReadF32(std::FILE* f);
bool TryReadU16(std::FILE* f, uint16_t* out);
bool TryReadU32(std::FILE* f, uint32_t* out);
bool TryReadF32(std::FILE* f, float* out);
// n is taken modulo 65536.
bool TryReadBytes(std::FILE* f, void* dst, size_t n);

// The instrument's 8-byte time stamp.
struct TimeStamp {
  uint32_t seconds = 0;  // since 2010-01-01 00:00, instrument's local clock
  uint16_t milliseconds = 0;
  uint8_t flagChar = 0;  // '1' sets the daylight-saving flag
  uint8_t spare = 0;     // kept as read
  bool dst() const { return flagChar == '1'; }
};
bool TryReadTimeStamp(std::FILE* f, TimeStamp* out);

// Calendar form of an instrument time.
struct StampDate {
  uint16_t millisecond = 0;
  uint8_t second = 0, minute = 0, hour = 0;
  uint8_t day = 1;      // 1..31
  uint8_t month = 1;    // 1..12
  uint8_t weekday = 0;  // 0 = Sunday
  uint16_t year = 2010;
  uint16_t yearDay = 0;  // 0-based day of the year
  uint8_t dst = 0;
};
StampDate StampDateFromSeconds(uint32_t seconds, uint16_t milliseconds);
// Reads a time stamp and converts it; *seconds gets the seconds (upper half 0).
bool TryReadTimeStampAsDate(std::FILE* f, StampDate* date, uint64_t* seconds);

// Reads the 432-byte identification block (six 32-byte texts, three 80-byte
// texts). False for a null file or buffer, and when the file ends early.
bool ReadIdentificationTexts(std::FILE* f, uint8_t (&dst)[kIdentificationBlockSize]);

// ---------------------------------------------------------------------------
// Value tables of the store readers.
uint32_t TrendIntervalMs(uint32_t code);       // 0 for an unknown code
uint32_t TrendIntervalSeconds(uint32_t code);  // codes 5..20, else 0
uint32_t DurationSeconds(uint32_t code);       // 0 for an unknown code

// ---------------------------------------------------------------------------
// Temporary files of the library, in its temporary folder.

// Sets the temporary folder to path + "/" when path is given, not empty and
// shorter than 230 bytes; otherwise it stays as it was.
void SetTemporaryFolder(const char* path);
// Empties the temporary folder (a new data source does this).
void ClearTemporaryFolder();
// Copies the temporary folder into out; ZLV_NO_WRITE_ACCESS when it is empty.
ResultCode TemporaryFolder(std::string* out);
// Creates a new, empty file "<folder><stem>-<tick>.tmp" exclusively (never
// through a link, never over an existing file; a taken name moves on to the
// next number) and gives its name back. With fd given the open descriptor is
// handed over, else the file is closed. ZLV_NO_WRITE_ACCESS when the folder is
// empty, is not a folder of this user, or no file can be created.
ResultCode TemporaryFileName(std::string* out, const char* stem, int* fd = nullptr);

// Milliseconds of CLOCK_MONOTONIC (the library's tick counter).
uint64_t TickCountMs();

// ---------------------------------------------------------------------------
// Base of the library's file writers. It holds no data.
class OutputWriter {
 public:
  virtual ~OutputWriter() = default;
  // Writes the decoded data as readable text.
  virtual bool DumpAsText(std::FILE* data, std::FILE* out) = 0;

  // Writes the text dump of input into a new file at outPath (an existing
  // file there is replaced, a link at that place is not followed).
  // ZLV_COMMUNICATION_ERROR for a missing argument or a failed dump,
  // ZLV_FILE_ACCESS_ERROR when the file cannot be created or written.
  ResultCode DumpToFile(std::FILE* input, const char* outPath);
};

}  // namespace zelvo
