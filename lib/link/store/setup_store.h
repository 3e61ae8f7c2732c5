// The setup, limits and device information of a data store: decoding
// "SETUP.BIN" into the decoded setup, "LIMITS.BIN" into the limits block, the
// device-information result file, the setup result file and the two caller
// buffers. The layouts here are the one description used by the library's
// writers and decoders alike.
#pragma once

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
// SETUP.BIN

// Bytes after the revision word, by revision; 0 for an unknown revision.
constexpr size_t SetupBodySize(uint32_t revision) {
  switch (revision) {
    case 1:
    case 2: return 5792;
    case 11:
    case 12: return 5804;
    case 13:
    case 14:
    case 15: return 6240;
    case 16: return 6416;
    default: return 0;
  }
}
// What a setup file yet to come brings at most: the largest of the revisions read.
constexpr size_t kSetupFileAtMost = 4 + SetupBodySize(16);
static_assert(SetupBodySize(16) >= SetupBodySize(15) && SetupBodySize(15) >= SetupBodySize(11) &&
              SetupBodySize(11) >= SetupBodySize(1));

constexpr bool SetupHasDeviceBlock(uint32_t revision) { return revision >= 13 && revision <= 16; }

// The device block of revisions 13..16 (432 bytes): texts at these offsets.
struct DeviceBlock {
  static constexpr size_t kSerial = 0, kType = 32, kSwVersion = 64, kSwDate = 96, kUnused = 128, kSwSubVersion = 160,
                          kOwner = 192, kSite = 272, kAddress = 352;
  uint8_t bytes[kIdentificationBlockSize] = {};
};
static_assert(sizeof(DeviceBlock) == 432);
static_assert(DeviceBlock::kAddress + 80 == 432);

// The decoded setup (5996 bytes). Offsets of the fields the library itself
// reads or moves; everything else is carried as bytes.
struct DecodedSetup {
  static constexpr size_t kSize = 5996;
  static constexpr size_t kStoreId = 0;              // u32
  static constexpr size_t kRevision = 4;             // u32
  static constexpr size_t kValid = 8;                // u8
  static constexpr size_t kHeader = 12;              // 44: u32 setup kind, 40-byte title
  static constexpr size_t kSetupKind = 12;           // u32 (1: monitor results)
  static constexpr size_t kTitle = 16;               // char[40]
  static constexpr size_t kSetupHeaderBlock = 56;    // 12
  static constexpr size_t kSetupHeaderVersion = 57;  // u8
  static constexpr size_t kStartSeconds = 60;        // u32
  static constexpr size_t kStartMs = 64;             // u16
  static constexpr size_t kAfterHeader = 68;         // 4
  static constexpr size_t kSectionA = 72;
  static constexpr size_t kConfiguration = 76;
  static constexpr size_t kUDin = 84;
  static constexpr size_t kFDin = 88;
  static constexpr size_t kAmpSettings = 92;  // 16
  static constexpr size_t kScalings = 108;    // 4 x (u16, u16)
  static constexpr size_t kPhaseAmpClamp = 124;
  static constexpr size_t kNeutralAmpClamp = 128;
  static constexpr size_t kDemoOnOff = 144;
  static constexpr size_t kThreeSecAgg = 148;
  static constexpr size_t kApplicationMode = 184;  // i32
  static constexpr size_t kParameterRows = 196;    // u16
  static constexpr size_t kMonitor = 200;          // 16
  static constexpr size_t kPower = 220;            // 28, i64 at 248, 8 at 256
  static constexpr size_t kPowerPulses = 248;
  static constexpr size_t kPowerMethod = 256;
  static constexpr size_t kHarmonic = 264;   // 76
  static constexpr size_t kUnbalance = 340;  // 12
  static constexpr size_t kFlicker = 352;    // 24
  static constexpr size_t kEvents = 376;     // 8
  static constexpr size_t kInrush = 384;     // 4
  static constexpr size_t kTransient = 388;  // 12, time at 400/404, 12 at 408
  static constexpr size_t kTransientStart = 400;
  static constexpr size_t kTransientTrigger = 408;
  static constexpr size_t kMainsSignaling = 420;  // 36, time at 456/460
  static constexpr size_t kMainsStart = 456;
  static constexpr size_t kLogger = 464;  // 12, time at 476/480, 20 at 484, byte 504
  static constexpr size_t kLoggerStart = 476;
  static constexpr size_t kLoggerStartMode = 484;
  static constexpr size_t kLoggerOverview = 504;
  static constexpr size_t kLoggerMatrix = 508;  // 1200
  static constexpr size_t kLoggerMatrixSize = 1200;
  static constexpr size_t kLoggerStop = 1708;
  static constexpr size_t kSectionB = 1716;
  static constexpr size_t kFncPrefSettings = 1716;  // 1508
  static constexpr size_t kFncPrefSize = 1508;
  static constexpr size_t kSectionC = 3224;
  static constexpr size_t kLoggerFncPref = 3224;  // 2408
  static constexpr size_t kLoggerFncPrefSize = 2408;
  static constexpr size_t kColorScheme = 5680;
  static constexpr size_t kColsUsed = 5684;  // 150 channel masks
  static constexpr size_t kMaxRows = 150;
  static constexpr size_t kCarried1 = 5836;       // 4
  static constexpr size_t kUserInterface = 5840;  // 148 (144 in revisions 1, 2)
  static constexpr size_t kPhaseTextMode = 5960;  // i32
  static constexpr size_t kCurrency = 5984;       // char[4]
  static constexpr size_t kCarried2 = 5988;       // 4
  static constexpr size_t kCarried3 = 5992;       // 4

  uint8_t bytes[kSize] = {};

  uint32_t U32(size_t off) const;
  uint16_t U16(size_t off) const;
  void SetU32(size_t off, uint32_t v);
};
static_assert(sizeof(DecodedSetup) == 5996);
static_assert(DecodedSetup::kColsUsed + DecodedSetup::kMaxRows == DecodedSetup::kCarried1 - 2);
static_assert(DecodedSetup::kSectionC + 2612 == DecodedSetup::kCarried1);
static_assert(DecodedSetup::kSectionA + 5764 == DecodedSetup::kCarried1);
static_assert(DecodedSetup::kCarried3 + 4 == DecodedSetup::kSize);

// The caller's setup buffer: u32 1, then the decoded setup.
constexpr size_t kSetupBufferSize = 6000;
static_assert(kSetupBufferSize == 4 + sizeof(DecodedSetup));

// Decodes a SETUP.BIN image. A null block gives ZLV_INCOMPATIBLE_SETUP; the
// block is cleared, then: fewer than 4 bytes ZLV_SD_CARD_ERROR; store id and
// revision written; an unknown revision ZLV_INCOMPATIBLE_SETUP; no byte after
// the revision ZLV_COMMUNICATION_ERROR; a body shorter than its revision's
// size ZLV_SD_CARD_ERROR (the block keeps only id and revision). device (may
// be null) gets the device block of revisions 13..16, else stays zero.
ResultCode DecodeSetup(const uint8_t* file, size_t n, uint32_t storeId, DecodedSetup* block,
                       DeviceBlock* device = nullptr);

// Whether a decoded setup reads 0 from its channel masks to its end (the
// user-interface settings and the currency symbol with them) outside monitor
// mode: no parameter row logs a channel. A logger of no channel may be set
// up so; CheckSetupChannels (store_files.h) asks its trend whether it is.
bool SetupEndsInZeroedChannels(const DecodedSetup& setup);
// Whether it reads 0xFF there (erased flash): a channel mask names channels 0
// to 3, so masks of 0xFF were never written, whatever its trend holds.
bool SetupEndsInErasedChannels(const DecodedSetup& setup);

// ---------------------------------------------------------------------------
// LIMITS.BIN

struct LimitsBlock {
  static constexpr size_t kSize = 528;
  uint8_t bytes[kSize] = {};
};
static_assert(sizeof(LimitsBlock) == 528);
constexpr size_t kLimitsRecordSizeOld = 500;
constexpr size_t kLimitsHeaderSize = 4 + 4 + kStoreNameSize;  // revision, u32, name
constexpr size_t kLimitsBufferSize = 532;
static_assert(kLimitsBufferSize == 4 + sizeof(LimitsBlock));

// The spread of a 500-byte limits record into the 528-byte layout.
struct LimitsMove {
  uint16_t from, length, to;
};
constexpr LimitsMove kLimitsWidening[] = {{0, 368, 0}, {368, 68, 384}, {436, 12, 452}, {448, 52, 476}};

// Widens a 500-byte record; the 28 bytes it lacks are 0.
void WidenLimits(const uint8_t* oldRecord, LimitsBlock* block);

// Decodes a LIMITS.BIN image; the block is cleared first. ZLV_SD_CARD_ERROR
// for a missing head or a record shorter than its revision's,
// ZLV_INCOMPATIBLE_DLL_FORMAT for an unknown revision.
ResultCode DecodeLimits(const uint8_t* file, size_t n, LimitsBlock* block);

// ---------------------------------------------------------------------------
// Device information

struct DeviceInformation {
  static constexpr size_t kTagWord = 0, kType = 2, kSwVersion = 34, kSwDate = 66, kSwSubVersion = 98, kSerial = 130,
                          kOwner = 162, kSite = 242, kAddress = 322, kCreationDate = 402;
  uint8_t bytes[kDeviceInfoFileSize] = {};
};
static_assert(sizeof(DeviceInformation) == 482);
static_assert(DeviceInformation::kCreationDate + 80 == kDeviceInfoFileSize);

// Model variant of a device type text: "Quade-II" 1, "Brenn-II" 2,
// "Calyx-II" 3, anything else 0.
uint32_t ModelVariantOf(const std::string& deviceType);

// Creation date "dd/mm/yyyy" of a serial-number text (its leading decimal
// digits; none read as 0).
std::string CreationDateOfSerial(const std::string& serial);

// The device-information file of a store from its SETUP.BIN image (null or
// unreadable: the defaults "Zelvo Tavik" and "--------"). *variant (may be
// null) gets the model variant.
DeviceInformation BuildDeviceInformation(const uint8_t* setupFile, size_t n, uint32_t* variant = nullptr);

// Whether a store's SETUP.BIN image can give its device information:
// ZLV_SD_CARD_ERROR when there is none (null: the file could not be read),
// when it reads revision 0 (zero-filled) or when a revision that carries the
// device block ends before its end; ZLV_INCOMPATIBLE_DLL_FORMAT for another
// unknown revision; else 0 (a revision without the block gives the default
// texts).
ResultCode CheckDeviceInformationSource(const uint8_t* setupFile, size_t n);

// Rewinds the file and writes the 482 bytes: ZLV_NO_WRITE_ACCESS for a null
// file, ZLV_FILE_ACCESS_ERROR when the write fails.
ResultCode WriteDeviceInformation(std::FILE* f, const DeviceInformation& info);

// ---------------------------------------------------------------------------
// Setup result file: 33 groups, each tag 274 and its fields, then tag 275.

constexpr uint32_t kSetupFileGroups = 33;
constexpr size_t kSetupFileSize = 5766;

// Assembles the setup file's bytes.
std::vector<uint8_t> BuildSetupFile(const DecodedSetup& setup);

// Rewinds the file and writes the setup file in one write:
// ZLV_NO_WRITE_ACCESS for a null file, ZLV_FILE_ACCESS_ERROR when it fails.
ResultCode WriteSetupFile(std::FILE* f, const DecodedSetup& setup);

// Instrument milliseconds of a seconds / milliseconds pair of the setup.
uint64_t SetupTimeMs(const DecodedSetup& setup, size_t secondsOffset);

// ---------------------------------------------------------------------------
// Store-level queries over a store root (the "DATA" folder of the store
// tree) and a store id; the store is the folder "DAT%05u" below it.

// Reads a whole store file; false when it cannot be opened or read.
bool ReadStoreFile(const std::string& path, std::vector<uint8_t>* out);

// The store folder: ZLV_INVALID_ID for an id above 0xFFFF, ZLV_SD_CARD_ERROR
// when the root is not a folder, ZLV_INVALID_ID when the store folder is
// missing.
ResultCode EnterStore(const std::string& root, uint32_t storeId, std::string* folder);

// SETUP.BIN of the store folder into the block (and its device block).
ResultCode QuerySetupBlock(const std::string& storeFolder, uint32_t storeId, DecodedSetup* block,
                           DeviceBlock* device = nullptr);
ResultCode QueryLimitsBlock(const std::string& storeFolder, LimitsBlock* block);

// The caller buffers: once the store is found, the buffer is written whatever
// the result, with its leading word 1. Checks before the lookup (null buffer,
// id, root) leave it untouched.
ResultCode QueryDirectSetup(const std::string& root, uint32_t storeId, uint8_t* buffer6000);
ResultCode QueryDirectLimits(const std::string& root, uint32_t storeId, uint8_t* buffer532);

// Result files at outPath; the file is deleted whenever the result is not 0.
// *variant (may be null) gets the model variant of the device information.
ResultCode QuerySetupFile(const std::string& root, uint32_t storeId, const std::string& outPath);
ResultCode QueryDeviceInformationFile(const std::string& root, uint32_t storeId, const std::string& outPath,
                                      uint32_t* variant = nullptr);

}  // namespace zelvo
