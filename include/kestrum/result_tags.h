// Tag numbers and sizes of the result files ("tagged files") that the link
// library writes and the program reads back, and the fixed shapes of the
// instrument's store blocks that the library interprets.
//
// This is the one header of these layouts: the library's writers, the
// program's decoders and the test decoders all take their numbers from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrum/result_code.h"

namespace zelvo {

// ---------------------------------------------------------------------------
// Tag words. A tag word is the tag number times 32 plus a sub-index (the
// channel 0..3 in per-channel parameter records, 0 everywhere else).
constexpr unsigned kTagShift = 5;
constexpr uint16_t kTagSubIndexMask = 0x1F;

constexpr uint16_t TagWord(uint16_t tag, uint16_t sub = 0) {
  return static_cast<uint16_t>((tag << kTagShift) | (sub & kTagSubIndexMask));
}
constexpr uint16_t TagOf(uint16_t word) { return static_cast<uint16_t>(word >> kTagShift); }
constexpr uint16_t SubIndexOf(uint16_t word) { return static_cast<uint16_t>(word & kTagSubIndexMask); }

enum Tag : uint16_t {
  TAG_STORE_ID = 256,           // store_id_block
  TAG_TIME = 257,               // time_block / tag_time_block
  TAG_DATE = 258,               // date_block
  TAG_DESCRIPTION = 259,        // description_block
  TAG_CONFIG = 260,             // tag_config_block
  TAG_NUM_PARS = 261,           // tag_num_pars_block
  TAG_DURATION = 262,           // tag_duration_block
  TAG_INTERVAL = 263,           // tag_interval_block
  TAG_APPLICATION_MODE = 264,   // tag_application_mode_block
  TAG_START_TIME = 265,         // tag_start_time_block (also the first-pixel time)
  TAG_NUM_OF_PIXEL = 266,       // tag_num_of_pixel_block
  TAG_NUM_OF_EVENTS = 267,      // tag_num_of_events
  TAG_NUM_SAMPLE_PER_TW = 268,  // tag_num_of_sample_per_tw
  TAG_NUM_WAV_TW = 269,         // tag_num_wav_tw
  TAG_NUM_HALF_RMS_VALS = 270,  // tag_num_half_rms_vals
  TAG_BIN_DATA = 271,           // one event record; also the store backup header
  TAG_SAMPLE = 272,             // waveform sample record
  TAG_HALF_CYCLE = 273,         // half-cycle record
  TAG_SETUP_DATA = 274,         // tag_setup_data
  TAG_FINAL_SETUP = 275,        // final_setup_tag
  TAG_POWER_WAVE_DATA = 276,
  TAG_DEVICE_INFO_DATA = 277,
  TAG_END_TIME = 278,  // TAG_END_TIME_BLOCK
  TAG_FDIN = 279,      // TAG_FDIN_BLOCK
  TAG_STORE_VERSION_ID = 280,
  TAG_FINAL_BLOCK = 288,
  TAG_PARAMETER_BASE = 304,  // 304 + parameter id, channel in the sub-index
  TAG_SCALING_BLOCK = 1280,
};

constexpr uint16_t kFinalBlockWord = TagWord(TAG_FINAL_BLOCK);
static_assert(kFinalBlockWord == 0x2400);
static_assert(TagWord(TAG_BIN_DATA) == 0x21E0);
static_assert(TagWord(TAG_SAMPLE) == 0x2200);
static_assert(TagWord(TAG_HALF_CYCLE) == 0x2220);
static_assert(TagWord(TAG_SCALING_BLOCK) == 0xA000);
static_assert(TagWord(TAG_DEVICE_INFO_DATA) == 0x22A0);
static_assert(TagWord(TAG_STORE_VERSION_ID) == 0x2300);

// Parameter ids that fit a tag word: 304 + id must fit the upper eleven bits.
constexpr int32_t kMinTaggedParameterId = -static_cast<int32_t>(TAG_PARAMETER_BASE);
constexpr int32_t kMaxTaggedParameterId = 2047 - static_cast<int32_t>(TAG_PARAMETER_BASE);
constexpr bool ParameterIdFitsTag(int64_t id) { return id >= kMinTaggedParameterId && id <= kMaxTaggedParameterId; }
constexpr uint16_t ParameterTagWord(int32_t id, uint16_t channel) {
  return TagWord(static_cast<uint16_t>(TAG_PARAMETER_BASE + id), channel);
}

// ---------------------------------------------------------------------------
// Sizes in bytes of the blocks of the result files, tag word included.
constexpr size_t kTagWordSize = 2;
constexpr size_t kFinalBlockSize = 8;           // tag word, u32 count, u16 CRC
constexpr size_t kStoreListEntrySize = 59;      // tags 256..259
constexpr size_t kStoreNameSize = 40;           // description of a store-list entry
constexpr size_t kOverviewFixedItemsSize = 72;  // the eleven fixed overview items
constexpr uint32_t kOverviewFixedItemCount = 11;
constexpr size_t kScalingRecordSize = 10;  // parameter tag, f32 factor, f32 offset
constexpr size_t kTrendHeaderSize = 16;    // tags 265 and 266
// A trend file's time item (tag 265, u64 instrument milliseconds), in section B
// before a record that does not follow the one before it by one interval
// (records lost in between, an interruption of the recording): the record's
// own time, the next records following it. Ten bytes, as a value record.
constexpr size_t kTrendTimeItemSize = 10;
constexpr size_t kValueRecordSize = 10;        // parameter tag, status, min, max, avg
constexpr size_t kEventHeaderSize = 146;       // tags 267..270, then tag 1280 and 128 bytes
constexpr uint32_t kEventHeaderItemCount = 4;  // the scaling block is not counted
constexpr size_t kScalingBlockSize = 128;      // 32 f32: eight groups of four channels
constexpr size_t kEventRecordSize = 26;        // tag 271
constexpr size_t kSampleRecordSize = 12;       // tag 272
constexpr size_t kHalfCycleRecordSize = 18;    // tag 273
constexpr size_t kDeviceInfoFileSize = 482;    // tag 277 and nine texts
constexpr size_t kStoreBackupHeaderSize = 10;  // tag 271, u32 store type, u32 store id
constexpr size_t kPowerWaveHeaderSize = 148;
constexpr size_t kPowerWaveBlockSize = 14428;
constexpr size_t kPowerWaveBlockSizeRev12 = 14412;

// Texts of the instrument's identification block (setup file), 432 bytes.
constexpr size_t kIdentShortTextSize = 32;
constexpr size_t kIdentLongTextSize = 80;
constexpr size_t kIdentShortTexts = 6;
constexpr size_t kIdentLongTexts = 3;
constexpr size_t kIdentificationBlockSize =
    kIdentShortTexts * kIdentShortTextSize + kIdentLongTexts * kIdentLongTextSize;
static_assert(kIdentificationBlockSize == 432);

// The instrument's 8-byte time stamp: u32 seconds since 2010-01-01, u16 ms,
// a flag character ('1' = daylight-saving) and one spare byte.
constexpr size_t kTimeStampSize = 8;

static_assert(kStoreListEntrySize == 2 + 2 + 2 + 3 + 2 + 2 + 2 + 2 + 2 + kStoreNameSize);
static_assert(kOverviewFixedItemsSize == 11 * kTagWordSize + 1 + 4 + 2 + 2 + 4 + 5 + 4 + 8 + 8 + 4 + 8);
static_assert(kEventHeaderSize == 4 * 4 + kTagWordSize + kScalingBlockSize);
static_assert(kEventRecordSize == kTagWordSize + 8 + 4 + 8 + 4);
static_assert(kHalfCycleRecordSize == kTagWordSize + 8 + 4 * 2);
static_assert(kDeviceInfoFileSize == kTagWordSize + 5 * 32 + 4 * 80);
static_assert(kPowerWaveHeaderSize == kTagWordSize + 4 * 4 + kTagWordSize + kScalingBlockSize);
static_assert(kPowerWaveBlockSize == 4 + 8 + 8 * 900 * 2 + 8 + 8);

// ---------------------------------------------------------------------------
// Store numbers and data revisions.
constexpr uint32_t kMaxStoreNumber = 9999;
constexpr uint32_t kStoreIndexEnd = 0xFFFF;  // ends USED.IDX, UNUSED.IDX and TRD.IDX
constexpr uint32_t kOwnDataRevision = 16;
constexpr bool IsKnownDataRevision(uint32_t rev) { return rev == 1 || rev == 2 || (rev >= 11 && rev <= 16); }
// Whether a store file's revision is that of no file written: a zero-filled
// file reads 0, an erased one 0xFFFFFFFF (erased flash reads 0xFF).
constexpr bool IsBlankRevision(uint32_t rev) { return rev == 0 || rev == 0xFFFFFFFFu; }
// What a store file of a revision this library does not read answers: a
// blank one is damaged, any other revision is a newer instrument's.
constexpr ResultCode UnknownRevisionResult(uint32_t rev) {
  return IsBlankRevision(rev) ? ZLV_SD_CARD_ERROR : ZLV_INCOMPATIBLE_DLL_FORMAT;
}

// TRD.IDX: u32 revision, then 20-byte entries.
constexpr size_t kTrendIndexEntrySize = 20;
constexpr uint32_t kMaxTrendRowsPerFile = 301;

// ---------------------------------------------------------------------------
// Monitor blocks of MEAS.ADM (week-long 10-minute and 10-second series).
constexpr uint32_t kMonitorSeriesTypes = 7;  // types 0..6 carry value series
constexpr uint32_t kMonitorBlockTypes = 8;   // type 7 is copied along
constexpr size_t kMonitorBlockHeaderSize = 28;
constexpr size_t kMonitorValidCountOffset = 52;  // u32 count of valid values of the series
constexpr size_t kMonitorStatusOffset = 6480;    // status bitmaps (or records for type 2)
constexpr size_t kMonitorRecordHeaderSize = 40;  // code, present[4], factor[4], offset[4]
constexpr size_t kMonitorChannelTrailerSize = 20;
constexpr size_t kStatusAreaSize = 384;  // three bitmaps of 128 bytes
constexpr size_t kStatusBitmapSize = 128;
constexpr size_t kStatusAreaSizeLong = 22692;  // type 3: three bitmaps of 7564 bytes
constexpr size_t kStatusBitmapSizeLong = 7564;
constexpr uint32_t kWeekOf10Minutes = 1008;
constexpr uint32_t kWeekOf10Seconds = 60480;
constexpr uint32_t kMaxMonitorRecords = 36;  // records of all series types together
constexpr uint32_t kMaxHarmonicOrder = 50;

struct MonitorBlockShape {
  uint32_t blockNumber;  // chunk number in revisions 11..16
  uint32_t records;
  uint32_t channels;
  uint32_t valuesPerChannel;
  uint32_t valueWidth;  // bytes per interval and channel
  uint32_t recordSize;
  uint32_t statusAreas;  // status areas at kMonitorStatusOffset (types 1 and 3 use only the first)
  uint32_t statusAreaSize;
  uint32_t recordsOffset;  // offset of record 0 from the block header
  uint32_t rev12Offset;    // file offset of the block in revisions 1 and 2
  uint32_t rev12Size;      // size of that block's data
  uint32_t stagingWord;    // place in the revision 1/2 staging area, in 32-bit words
  uint32_t block_size;     // size of the block, header included, in the current layout
  uint32_t dataSetOffset;  // byte offset of the block in the monitor data set
};

constexpr MonitorBlockShape kMonitorBlocks[kMonitorBlockTypes] = {
    {8, 2, 4, 1008, 2, 8184, 2, 384, 7248, 16152, 23232, 0, 23616, 0},
    {9, 25, 3, 1008, 2, 6148, 2, 384, 7248, 39384, 160564, 5808, 160948, 23616},
    {11, 2, 4, 1008, 8, 32376, 0, 0, 6480, 225868, 71232, 45949, 71232, 184564},
    {12, 1, 1, 60480, 2, 121020, 2, 22692, 51864, 297128, 150192, 63757, 172884, 255796},
    {13, 2, 1, 1008, 2, 2076, 2, 384, 7248, 447292, 8940, 101305, 11400, 428680},
    {15, 2, 3, 1008, 2, 6148, 2, 384, 7248, 463352, 13012, 103540, 19544, 440080},
    {16, 2, 4, 1008, 2, 8184, 2, 384, 7248, 476364, 23232, 106793, 23616, 459624},
    {23, 0, 0, 0, 0, 0, 0, 0, 0, 2104008, 236, 112601, 252, 483240},
};
constexpr size_t kMonitorDataSetSize = 483492;
constexpr size_t kMonitorStagingSize = (112601 + 59) * 4;  // revision 1/2 blocks back to back

namespace detail {
constexpr bool MonitorTableConsistent() {
  uint32_t at = 0;
  uint32_t records = 0;
  for (uint32_t t = 0; t < kMonitorBlockTypes; ++t) {
    const MonitorBlockShape& s = kMonitorBlocks[t];
    if (s.dataSetOffset != at) return false;
    at += s.block_size;
    records += s.records;
    if (t < kMonitorSeriesTypes) {
      if (s.recordSize != kMonitorRecordHeaderSize + s.channels * s.valuesPerChannel * s.valueWidth +
                              s.channels * kMonitorChannelTrailerSize)
        return false;
      if (s.recordsOffset != kMonitorStatusOffset + s.statusAreas * s.statusAreaSize) return false;
      if (s.block_size != s.recordsOffset + s.records * s.recordSize) return false;
    }
    if (t > 0 && s.stagingWord * 4 != kMonitorBlocks[t - 1].stagingWord * 4 + kMonitorBlocks[t - 1].rev12Size)
      return false;
  }
  return at == kMonitorDataSetSize && records == kMaxMonitorRecords;
}
}  // namespace detail
static_assert(detail::MonitorTableConsistent(), "monitor block table out of step");
static_assert(kMonitorBlocks[0].block_size == 23616);
static_assert(kStatusAreaSize == 3 * kStatusBitmapSize && kStatusAreaSizeLong == 3 * kStatusBitmapSizeLong);
static_assert(kStatusBitmapSize * 8 >= kWeekOf10Minutes && kStatusBitmapSizeLong * 8 >= kWeekOf10Seconds);
static_assert(kMonitorStagingSize == kMonitorBlocks[7].stagingWord * 4 + kMonitorBlocks[7].rev12Size);

// The instrument's event record as the store reader delivers it (28 bytes).
constexpr size_t kInstrumentEventRecordSize = 28;

}  // namespace zelvo
