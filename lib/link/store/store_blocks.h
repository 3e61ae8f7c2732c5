// The raw structures of the instrument's store that the library interprets
// (monitor blocks of MEAS.ADM, the event record, the index files) and the item
// writers that turn them into result-file items. Layout numbers live in
// result_tags.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kestrum/result_code.h"
#include "kestrum/result_tags.h"
#include "lib/link/results/tagged_file.h"

namespace zelvo {

// ---------------------------------------------------------------------------
// Table look-ups over the monitor block table.

// File offset and size of monitor block type 0..7 in a revision 1/2 MEAS.ADM;
// false (out values 0) for any other section.
bool AdminSection(uint32_t section, uint32_t* offset, uint32_t* size);
// Records of series type 0..6.
bool GroupItems(uint32_t group, uint32_t* items);
// Channels per record and values per channel of series type 0..6.
bool GroupShape(uint32_t group, uint32_t* channels, uint32_t* intervals);

// Parameter codes of harmonic records: the letters "+" .. "5" and "=".
bool IsHarmonicLetter(uint32_t code);
// Base of a harmonic letter (300 for "+", ..., 708 for "="); -1 for another code.
int32_t HarmonicLetterBase(uint32_t code);
// Replaces *code by base + order when *code is a harmonic letter and order is
// at most 50; false (code unchanged) otherwise.
bool HarmonicParameterIndex(uint32_t* code, uint32_t order);

// ---------------------------------------------------------------------------
// The monitor blocks of a store (types 0..7, headers included, back to back).
class MonitorDataSet {
 public:
  MonitorDataSet();

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  void Clear();

  // Byte offset of a block / of record `record` of series type `type`; false
  // when the type or record is outside the table.
  static bool BlockOffset(uint32_t type, size_t* offset);
  static bool RecordOffset(uint32_t type, uint32_t record, size_t* offset);
  // The record's bytes, or null when outside the table.
  const uint8_t* Record(uint32_t type, uint32_t record) const;
  // The count of valid values of a series block; false when the type is not a
  // series type or the stored count exceeds the series length.
  bool ValidCount(uint32_t type, uint32_t* count) const;

  // Fills the set from a MEAS.ADM image of revision 15 or 16 (the current
  // layout). ZLV_INCOMPATIBLE_DLL_FORMAT for an unknown revision,
  // ZLV_NOT_SUPPORTED for the older layouts (1, 2, 11..14), which the store
  // reader widens itself, ZLV_SD_CARD_ERROR for a missing or short chunk.
  ResultCode LoadFromAdm(const uint8_t* adm, size_t n);

 private:
  std::vector<uint8_t> bytes_;
};

// Finds chunk `id` of a revision 11..16 MEAS.ADM image (u32 revision, then
// chunks of u32 id, u32 length, data) and gives its data offset and length.
// False when it is missing or a chunk runs past the end.
bool FindAdmChunk(const uint8_t* adm, size_t n, uint32_t id, size_t* dataOffset, uint32_t* length);

// Status of value `valueIndex` of record `record` of a series type, from the
// record's bitmaps: 1 for C, 2 for B, 4 for A. False for a null out pointer,
// for type 2 (it keeps its own status words) and anything outside the table.
bool StatusBits(const MonitorDataSet* set, uint32_t group, uint32_t valueIndex, uint32_t* status, uint32_t record);

// Reads one revision 1/2 monitor block into its place of the staging area
// (kMonitorStagingSize bytes), in chunks of the block's size until `size`
// bytes are read. False for a null file or staging area, an unknown type, a
// size that is not a whole number of chunks or does not fit, or a short read.
bool ReadMonitorBlock(uint32_t type, uint8_t* staging, size_t stagingSize, uint32_t size, std::FILE* f);

// The first 40 bytes of a monitor record.
struct MonitorRecordHeader {
  uint32_t code = 0;        // an ASCII letter code or a number
  uint8_t present[4] = {};  // L1, L2, L3, N: non-zero when recorded
  float factor[4] = {};     // value = raw x factor + offset
  float offset[4] = {};
};
static_assert(sizeof(MonitorRecordHeader) == kMonitorRecordHeaderSize);
// The header of record `record` of series type `type`; false outside the table.
bool ReadMonitorRecordHeader(const MonitorDataSet* set, uint32_t type, uint32_t record, MonitorRecordHeader* out);

// ---------------------------------------------------------------------------
// Parameter scaling list built from the monitor blocks.
struct ParameterScalingEntry {
  uint32_t code = 0;  // parameter code (letter codes of harmonics resolved)
  uint8_t mask = 0;   // bit c: channel c present
  uint8_t pad = 0;
  uint16_t word = 0;  // set (to 0) by the terminating entry only
  float factor[4] = {};
  float offset[4] = {};
};
static_assert(sizeof(ParameterScalingEntry) == 40);

// At most one entry per monitor record and the terminating entry.
constexpr size_t kParameterListCapacity = kMaxMonitorRecords + 1;
using ParameterScalingList = std::array<ParameterScalingEntry, kParameterListCapacity>;

// Fills the list from the records of series types 0..6; *count gets the
// number of entries before the terminating one. False for a null argument.
bool BuildParameterList(const MonitorDataSet* set, ParameterScalingList* list, uint32_t* count);

struct TrendValueSelector {
  uint32_t block_type = 0;
  uint16_t record = 0;
  uint32_t channel = 0;
  uint32_t valueIndex = 0;
};

// ---------------------------------------------------------------------------
// Item writers. Each appends its items at the buffer position, sets *count to
// the number of counted items and returns true; false, writing nothing, for a
// null position or count, or when the items do not fit the buffer.

struct StoreListEntry {
  uint16_t storeId = 0;
  uint8_t hour = 0, minute = 0, second = 0;
  uint16_t milliseconds = 0;
  uint16_t year = 0;
  uint8_t month = 0, day = 0;
  char description[kStoreNameSize] = {};
};
bool WriteStoreListEntry(RecordBuffer* pos, const StoreListEntry& entry, uint32_t* count);

// A store as the instrument's list tells it over the cable: the entry the
// store-list file keeps, and as they came the words of the list that the file
// drops (the entry's revision and first date; for a data store the numbers,
// the date, the text and the sizes after its name). A data store's list
// entry tells its size: the bytes of all its files (0 when it tells none).
struct ListedStore {
  StoreListEntry entry;
  std::string words;
  uint64_t bytes = 0;
};

struct OverviewHeader {
  uint8_t configuration = 0;
  uint32_t storeVersion = 0;
  uint16_t fdin = 0;
  uint16_t numParameters = 0;
  uint32_t durationCode = 0;
  uint8_t hour = 0, minute = 0, second = 0;
  uint16_t milliseconds = 0;
  uint32_t intervalCode = 0;
  int64_t startTime = 0;
  int64_t stopTime = 0;
  uint32_t applicationMode = 0;
  int64_t firstPixelTime = 0;
};
// The eleven fixed items, then one scaling item per list entry (up to
// listLength) and per channel of its mask.
bool WriteOverviewHeader(RecordBuffer* pos, const OverviewHeader& header, const ParameterScalingEntry* list,
                         uint32_t listLength, uint32_t* count);

bool WriteTrendHeader(RecordBuffer* pos, int64_t startTime, uint32_t pixels, uint32_t* count);
// In section B of a trend file: the time (instrument milliseconds) of the
// record that follows, where it does not follow the record before it by one
// interval (tag 265, u64).
bool WriteTrendTimeItem(RecordBuffer* pos, int64_t time, uint32_t* count);

// One per-channel value record: tag (304 + id, channel), status, min, max, avg.
bool WriteValueItem(RecordBuffer* pos, uint32_t* count, int32_t parameterId, uint16_t channel, uint16_t status,
                    uint16_t minimum, uint16_t maximum, uint16_t average);

// One trend value of list entry entryIndex on `channel` from the monitor
// blocks. False for null arguments, an entry index beyond listLength, or a
// selector outside the block table.
bool WriteTrendValue(RecordBuffer* pos, uint32_t* count, const TrendValueSelector& sel, const MonitorDataSet* set,
                     const ParameterScalingEntry* list, uint32_t listLength, uint32_t entryIndex, uint16_t channel);

// Tags 267..270 with words[0..3], then the uncounted 128-byte scaling block.
bool WriteEventHeader(RecordBuffer* pos, const uint16_t (&words)[4], const uint8_t (&scaling)[kScalingBlockSize],
                      uint32_t* count);

bool WriteEventItem(RecordBuffer* pos, uint32_t* count, uint32_t eventWord, uint32_t startSeconds, uint32_t startMs,
                    uint32_t endSeconds, uint32_t endMs, uint32_t levelBits);

struct InstrumentEventRecord {
  uint32_t status = 0;
  uint32_t startSeconds = 0;
  uint32_t startMs = 0;  // low 16 bits used
  uint32_t endSeconds = 0;
  uint32_t endMs = 0;
  uint32_t levelBits = 0;  // raw bits of an f32
  uint32_t unused = 0;
};
static_assert(sizeof(InstrumentEventRecord) == kInstrumentEventRecordSize);
// Reads the 28-byte record field by field; false when fewer bytes are given.
bool ParseInstrumentEventRecord(const uint8_t* bytes, size_t n, InstrumentEventRecord* out);

// Millisecond stamp of seconds and the low 16 bits of ms.
constexpr uint64_t StampMs(uint32_t seconds, uint32_t ms) {
  return static_cast<uint64_t>(seconds) * 1000u + (ms & 0xFFFFu);
}

bool WriteEventEntry(RecordBuffer* pos, uint32_t* count, const InstrumentEventRecord* ev);
bool WriteSampleItem(RecordBuffer* pos, uint32_t* count, uint64_t timeMs, uint16_t sample);
bool WriteSampleValue(RecordBuffer* pos, uint32_t* count, uint64_t timeMs, uint16_t sample);
// Half-cycle record: time, status, minimum, maximum, average.
bool WriteCycleItem(RecordBuffer* pos, uint32_t* count, uint64_t timeMs, uint16_t status, uint16_t minimum,
                    uint16_t maximum, uint16_t average);
// words: minimum, maximum, average, status as the store keeps them.
bool WriteCycleValues(RecordBuffer* pos, uint32_t* count, uint32_t seconds, uint32_t ms, const uint16_t (&words)[4]);
bool WriteEndBlock(RecordBuffer* pos, const uint32_t* count, const uint16_t* crc);

// ---------------------------------------------------------------------------
// Store index files.

// USED.IDX / UNUSED.IDX: u32 revision, u32 store numbers, ended by 0xFFFF or
// by the end of the file. ZLV_INCOMPATIBLE_DLL_FORMAT for an unknown revision,
// ZLV_SD_CARD_ERROR for a file shorter than its revision, a trailing partial
// number or a store number above 9999.
ResultCode ParseStoreIndex(const uint8_t* bytes, size_t n, std::vector<uint32_t>* stores);

struct TrendIndexEntry {
  uint16_t fileNumber = 0;  // TRD%05u.DAT
  uint16_t rows = 0;
  uint32_t startSeconds = 0, startMs = 0;
  uint32_t endSeconds = 0, endMs = 0;
};
// TRD.IDX: u32 revision, 20-byte entries, ended by file number 0xFFFF.
// *ended tells whether the end mark was found. ZLV_INCOMPATIBLE_DLL_FORMAT for
// an unknown revision; ZLV_SD_CARD_ERROR for a truncated entry, a row count
// above 301 or an end before the start.
ResultCode ParseTrendIndex(const uint8_t* bytes, size_t n, std::vector<TrendIndexEntry>* entries, bool* ended);

// ---------------------------------------------------------------------------
// Size check of a store folder.
class FolderChecker : public OutputWriter {
 public:
  static constexpr int kMaxDepth = 16;

  bool DumpAsText(std::FILE*, std::FILE*) override { return false; }

  // Walks the folder and its sub-folders without following links.
  // ZLV_NO_WRITE_ACCESS for a null folder, ZLV_FOLDER_CHECK_FAIL for a file
  // shorter than 2 bytes, a folder that cannot be listed, or folders nested
  // deeper than kMaxDepth; else ZLV_NO_ERROR. Progress lines go to log.
  ResultCode CheckDataSize(const char* folder, std::FILE* log);

 private:
  ResultCode Walk(const std::string& folder, std::FILE* log, int depth);
};

ResultCode CheckDataSize(const char* folder, std::FILE* log);

}  // namespace zelvo
