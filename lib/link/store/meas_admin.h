// The measurement administration file "MEAS.ADM" of a data store: the
// parameter table with the event total and the third pixel value, the monitor
// record (widened from the older layouts), the event settings block, the
// standards-report input areas and the accuracy texts of the GOST report.
//
// Revisions 11..16 hold chunks (u32 id, u32 length, data); revisions 1 and 2
// hold their parts at fixed file offsets. A file of chunks that runs into a
// chunk header of zeros (a zero-filled tail, as a power loss on a FAT card
// leaves it) or of 0xFF (an erased one) is damaged: each reader below answers
// ZLV_ADMIN_DAMAGED, since a chunk before the tail may hold part of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/platform/le_io.h"
#include "kestrum/result_code.h"
#include "kestrum/result_tags.h"
#include "lib/link/store/setup_store.h"
#include "lib/link/store/store_blocks.h"

namespace zelvo {

// ---------------------------------------------------------------------------
// A read cursor over a MEAS.ADM image; every seek, skip and read is bounded by
// the image size.
class AdmCursor {
 public:
  AdmCursor(const uint8_t* bytes, size_t n) : r_(bytes, bytes ? n : 0) {}

  size_t size() const { return r_.size(); }
  size_t pos() const { return r_.pos(); }
  bool Seek(size_t at);
  bool Skip(size_t n);
  bool Read(void* dst, size_t n);
  bool U32(uint32_t* v);

  // Positions the cursor at the data of the first chunk `id`, searching from
  // offset 4 or from the current position; *length gets its data length.
  // ZLV_SD_CARD_ERROR when a chunk header cannot be read before it is found
  // or a chunk runs past the end of the file.
  ResultCode FindChunk(uint32_t id, bool fromStart, uint32_t* length);
  // FindChunk from offset 4, then the whole data into dst. ZLV_SD_CARD_ERROR
  // when the chunk is missing or its data is longer than `capacity`.
  ResultCode ReadChunk(uint32_t id, uint8_t* dst, size_t capacity, uint32_t* length = nullptr);

 private:
  ks::io::SpanReader r_;  // false instead of its ReadError: every call checks first
};

// Fixed places of revisions 1 and 2.
constexpr size_t kAdmScalingOffsetOld = 42116;
constexpr size_t kAdmCountersOffsetOld = 51780;

// Chunks of revisions 11..16.
constexpr uint32_t kChunkReportHeader = 2;
constexpr uint32_t kChunkReportData = 19;
constexpr uint32_t kChunkScaling = 21;
constexpr size_t kScalingChunkPixelOffset = 40;
constexpr size_t kScalingChunkTableOffset = 52;
constexpr size_t kScalingChunkCountersOffset = 9704;
constexpr size_t kScalingElementSize = 16;
constexpr size_t kScalingTableSize = DecodedSetup::kMaxRows * 4 * kScalingElementSize;
static_assert(kScalingTableSize == 9600);
static_assert(kScalingChunkTableOffset + kScalingTableSize <= kScalingChunkCountersOffset);

// Event counters: 2 x 15 u32 (revisions 1, 2, 11..14) or 2 x 17 (15, 16).
constexpr uint32_t EventCounterWords(uint32_t revision) { return (revision == 15 || revision == 16) ? 34 : 30; }

// ---------------------------------------------------------------------------
// Parameter table: one entry per logged row with at least one channel. The
// entry's `word` holds the row's harmonic number.
constexpr size_t kParameterTableCapacity = DecodedSetup::kMaxRows;
struct ParameterTable {
  std::array<ParameterScalingEntry, kParameterTableCapacity> entries{};
  uint32_t count = 0;
  uint32_t eventTotal = 0;
  uint32_t thirdPixel = 0;
};
static_assert(sizeof(ParameterScalingEntry) * kParameterTableCapacity == 6000);

// Reads the table of a MEAS.ADM image, with the row count and the channel
// masks from the decoded setup. ZLV_SD_CARD_ERROR for any seek or read
// failure (and a row count above 150), ZLV_INCOMPATIBLE_DLL_FORMAT for an
// unknown revision.
ResultCode ReadParameterTable(const DecodedSetup& setup, const uint8_t* adm, size_t n, ParameterTable* table);

// Number of channel bits set over the table's entries.
uint32_t CountActiveChannels(const ParameterTable& table);

// ---------------------------------------------------------------------------
// Monitor record (the monitor data set in the layout of revisions 15 and 16).

// Staging places of the older layouts (revisions 1, 2 and 11..14): the
// blocks back to back, each at its staging word.
constexpr size_t kMonitorEventTotalOffset = 228;  // u16 in the type-7 block

// Fills the record from the image, then the parameter table from the record
// (table may be null) and its event total. ZLV_SD_CARD_ERROR for a missing,
// oversize or short chunk or block, ZLV_INCOMPATIBLE_DLL_FORMAT for an
// unknown revision.
ResultCode ReadMonitorRecord(const uint8_t* adm, size_t n, MonitorDataSet* record, ParameterTable* table);

// One widening move of an older monitor layout: clear `clear` bytes at the
// destination word (bounded by the destination block), then copy `copy` bytes
// from the source word of the staging record.
struct MonitorMove {
  uint32_t toWord, clear, fromWord, copy, block;
};

// ---------------------------------------------------------------------------
// Event settings block: 128 bytes of chunk 2 (revisions 11..16); zero for the
// other revisions, with result 0.
constexpr size_t kEventSettingsSize = 128;
// Data offset of the block in chunk 2; 0 for revisions without it.
constexpr size_t EventSettingsOffset(uint32_t revision) {
  switch (revision) {
    case 11:
    case 12: return 18816;
    case 13:
    case 14: return 19056;
    case 15: return 19072;
    case 16: return 19236;
    default: return 0;
  }
}
ResultCode ReadEventSettings(const uint8_t* adm, size_t n, uint8_t (&block)[kEventSettingsSize]);

// ---------------------------------------------------------------------------
// Standards-report inputs.
struct ReportInputs {
  static constexpr size_t kSizeA = 19452, kSizeB = 23588, kSizeC = 172856, kSizeD = 160920, kSizeE = 11372,
                          kSizeF = 2388;
  static constexpr size_t kHeaderDataOffset = 24;  // chunk 2 lands here in A
  static constexpr size_t kChunkSkip = 28;         // skipped head of chunks 8, 9, 12, 13, 19
  std::vector<uint8_t> a = std::vector<uint8_t>(kSizeA), b = std::vector<uint8_t>(kSizeB),
                       c = std::vector<uint8_t>(kSizeC), d = std::vector<uint8_t>(kSizeD),
                       e = std::vector<uint8_t>(kSizeE), f = std::vector<uint8_t>(kSizeF);
  void Clear();
};

// Clears the areas and fills them. ZLV_NOT_SUPPORTED for revisions 1 and 2
// (no standards reports), ZLV_INCOMPATIBLE_DLL_FORMAT for an unknown
// revision, ZLV_SD_CARD_ERROR for a missing, oversize or short chunk.
ResultCode ReadReportInputs(const uint8_t* adm, size_t n, ReportInputs* inputs);

// The accuracy texts of the GOST report by model variant: twelve 80-byte
// slots from byte 480 of the report model. False when the area is too small.
constexpr size_t kAccuracyTextsOffset = 480;
constexpr size_t kAccuracyTextSize = 80;
constexpr size_t kAccuracyTexts = 12;
bool SetAccuracyTexts(uint8_t* model, size_t modelSize, uint32_t variant);

// ---------------------------------------------------------------------------
// Store-level forms over a store folder (path ending in "/").
ResultCode QueryParameterTable(const std::string& storeFolder, uint32_t storeId, ParameterTable* table);
ResultCode QueryMonitorRecord(const std::string& storeFolder, MonitorDataSet* record, ParameterTable* table);
ResultCode QueryEventSettings(const std::string& storeFolder, uint8_t (&block)[kEventSettingsSize]);
ResultCode QueryReportInputs(const std::string& storeFolder, ReportInputs* inputs);

}  // namespace zelvo
