// Events and the power wave of a data store: the store's event files
// ("EVENTS/EVT.IDX", "EVT%05u.BIN", ".WAV", ".CYC") and the three result files
// built from them: the event list, the event detail and the power wave.
//
// The queries work on a store through StoreFileAccess, so the same code serves
// a local store folder, the WiFi card copy and the serial mirror.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrum/result_code.h"
#include "kestrum/result_tags.h"
#include "lib/link/store/store_blocks.h"
#include "lib/link/store/store_shortfall.h"

namespace zelvo {

// ---------------------------------------------------------------------------
// Layouts of the store's event files (all little-endian, each file begins with
// its u32 data revision).

constexpr uint32_t kEventIndexEnd = 65535;  // file number that ends EVT.IDX
constexpr size_t kEventIndexEntrySize = 4 + kTimeStampSize;
constexpr uint32_t kMaxCollectedEvents = 50000;  // event records one query keeps
constexpr uint32_t kMaxEventFiles = 50000;       // event file numbers 0..49999
constexpr uint32_t kWaveChannels = 8;
constexpr uint32_t kWaveSlots = 900;  // sample slots per channel
constexpr size_t kWaveSamplesOffset = 12;
constexpr size_t kWaveRecordSizeShort = kPowerWaveBlockSizeRev12;  // setup revisions 1 and 2
constexpr size_t kWaveRecordSizeLong = kPowerWaveBlockSize;
constexpr size_t kWaveStartOffset = kWaveSamplesOffset + kWaveChannels * kWaveSlots * 2;
constexpr size_t kCycleRecordSize = 72;  // u32 s, u32 ms, 8 groups of four u16
constexpr uint32_t kCycleGroups = 8;
constexpr uint32_t kHalfCyclesPerEvent = 300;
constexpr uint32_t kHalfCyclesBefore = 150;
constexpr uint32_t kWaveRecordsBefore = 2;             // 50 Hz and 60 Hz
constexpr uint64_t kMonitorEventWindowMs = 691200000;  // 8 days
constexpr uint32_t kPowerWaveLeadMs = 500;
constexpr uint32_t kPowerWaveBytesPerSecond = 72000;
constexpr uint32_t kPowerWaveBytesPerRecord = 14400;
static_assert(kWaveStartOffset == 14412);
static_assert(kWaveRecordSizeLong == kWaveStartOffset + 16);
static_assert(kCycleRecordSize == 8 + kCycleGroups * 8);

// Event word bits of revisions 15 and 16.
constexpr uint32_t kEventSecondaryBit = 1u;              // bit 0
constexpr uint32_t kEventDetailsCapturedBit = 1u << 18;  // its waveform and half-cycle values were kept
constexpr uint32_t kEventTypeMask = 0x3Eu;               // bits 1..5
constexpr uint32_t EventType(uint32_t word) { return (word & kEventTypeMask) >> 1; }

// The event word of revisions 1, 2 and 11 to 14 in the layout of 15 and 16.
uint32_t ConvertOldEventWord(uint32_t oldWord);
// Revisions whose event words are in the old layout.
constexpr bool HasOldEventWord(uint32_t rev) { return rev == 1 || rev == 2 || (rev >= 11 && rev <= 14); }

// One waveform record of a .WAV file.
struct WaveRecord {
  uint32_t firstWord = 0;
  uint32_t seconds = 0;
  uint16_t milliseconds = 0;
  uint16_t samples[kWaveChannels][kWaveSlots] = {};
  uint64_t startMs = 0;  // record start; the record time for the short form
  uint64_t endMs = 0;    // record end; 0 for the short form
  bool hasEnd = false;   // the long form carries start and end
  uint64_t timeMs() const { return StampMs(seconds, milliseconds); }
};
// Parses a record of n bytes (kWaveRecordSizeShort or kWaveRecordSizeLong).
bool ParseWaveRecord(const uint8_t* bytes, size_t n, WaveRecord* out);

struct CycleRecord {
  uint32_t seconds = 0;
  uint32_t milliseconds = 0;
  uint16_t words[kCycleGroups][4] = {};  // w0..w3 of each group
};
bool ParseCycleRecord(const uint8_t* bytes, size_t n, CycleRecord* out);

// ---------------------------------------------------------------------------
// What the event queries need from the setup and the administration file.

struct DecodedSetup;

struct EventSetup {
  uint32_t revision = 0;                        // data revision of SETUP.BIN
  uint32_t fdin = 0;                            // 0 = 50 Hz, 1 = 60 Hz, 2 = 400 Hz
  int32_t applicationMode = 0;                  // 1 monitor, 15 logger, 18 power wave ...
  uint32_t durationCode = 0;                    // logger duration code 0..11
  std::shared_ptr<const DecodedSetup> decoded;  // the whole decoded setup
};
// Decodes SETUP.BIN at path (the setup decoder's results: 2 when it cannot be
// read, 21 for an unknown revision, 8 when nothing follows the revision).
ResultCode ReadEventSetup(const std::string& path, EventSetup* out);

// The event total of MEAS.ADM at path, as the administration read finds it:
// the sum of the event counters, or for a monitor store (application mode 1)
// the monitor's own event count.
ResultCode ReadEventTotal(const std::string& path, const EventSetup& setup, uint32_t* total);
// The 128-byte event settings block of MEAS.ADM at path (zero for revisions 1
// and 2).
ResultCode ReadEventSettings(const std::string& path, uint8_t (&block)[kScalingBlockSize]);

// The event header by frequency code; false for an unknown code.
struct EventShape {
  uint16_t samples = 0;
  uint16_t blocks = 0;
  uint16_t halfCycles = kHalfCyclesPerEvent;
};
bool EventShapeFor(uint32_t fdin, EventShape* out);

// ---------------------------------------------------------------------------
// Selection from EVT.IDX.

struct EventFilePair {
  uint32_t fileNumber = 0;
  uint32_t events = 0;
};
struct EventSelection {
  std::vector<EventFilePair> pairs;  // without the closing (65535, 0)
  uint64_t windowEndMs = 0;
};
// Window end by application mode and logger duration code (instrument ms).
uint64_t EventWindowEnd(uint64_t startMs, uint32_t count, const EventSetup& setup);
// Parses EVT.IDX bytes; start 0 with count 0 selects everything, otherwise the
// entries whose second lies between the second of startMs and that of endMs.
// ZLV_SD_CARD_ERROR for a short file or a file number of 50000 or more;
// ZLV_INCOMPATIBLE_DLL_FORMAT for an unknown revision.
ResultCode SelectFromEventIndex(const uint8_t* bytes, size_t n, uint64_t startMs, uint32_t count, uint64_t endMs,
                                std::vector<EventFilePair>* pairs);

// ---------------------------------------------------------------------------
// Access to the store's files and the progress counters.
class StoreFileAccess {
 public:
  virtual ~StoreFileAccess() = default;
  // Makes the root of the store kind ("DATA") current.
  virtual bool EnterRoot() = 0;
  // Enters a folder below the current one.
  virtual bool Enter(const std::string& name) = 0;
  // The local path of a file of the current folder, made available first
  // (downloaded or fetched); empty when it cannot be had.
  virtual std::string Provide(const std::string& name) = 0;
  // Why the last Provide gave nothing: 0 when the file is not there, else the
  // code of the transfer that broke. A local folder has no transfers.
  virtual ResultCode TransferFailure() const { return ZLV_NO_ERROR; }

  virtual void ResetProgress() = 0;
  virtual void SetExpected(uint32_t bytes) = 0;
  virtual void AddReceived(uint32_t bytes) = 0;
  // The file name of the current folder will be made available and is about
  // bytes long, as the store's index and setup say before it comes. Only a
  // store read over a line uses it (for the time left); nothing by default.
  virtual void PlanFetch(const std::string& name, uint64_t bytes) { (void)name, (void)bytes; }
};

// A local copy of the card's "DATA" folder, found case-insensitively.
class LocalStoreFolder : public StoreFileAccess {
 public:
  explicit LocalStoreFolder(std::string dataFolder);
  bool EnterRoot() override;
  bool Enter(const std::string& name) override;
  std::string Provide(const std::string& name) override;
  void ResetProgress() override;
  void SetExpected(uint32_t bytes) override { expected_.store(bytes); }
  void AddReceived(uint32_t bytes) override { received_.fetch_add(bytes); }
  uint32_t received() const { return received_.load(); }
  uint32_t expected() const { return expected_.load(); }

 private:
  std::string root_, cwd_;
  std::atomic<uint32_t> received_{0}, expected_{0};
};

// ---------------------------------------------------------------------------
// The queries. Each writes its result file into `out` (opened for writing,
// positioned at 0) and returns the result code; the caller deletes the file
// on a non-zero result.

struct EventQueryContext {
  StoreFileAccess* store = nullptr;
  uint32_t storeId = 0;
  // The store's event total as the last administration read found it; read
  // from the store's MEAS.ADM when not given.
  std::optional<uint32_t> eventTotal;
  // Set from another thread to end the query.
  const std::atomic<bool>* cancel = nullptr;
  // Pause after each event of the event detail, so the progress query runs.
  bool pausePerEvent = true;
  // Where a query that ends early says how many events or waveform records
  // are whole (may be null).
  StoreShortfall* shortfall = nullptr;
};

ResultCode QueryEventList(std::FILE* out, const EventQueryContext& ctx);
ResultCode QueryEventDetail(std::FILE* out, const EventQueryContext& ctx, uint64_t startMs, uint32_t count,
                            uint8_t includeSecondary);
ResultCode QueryPowerWave(std::FILE* out, const EventQueryContext& ctx, uint64_t startMs, uint64_t endMs);

// Over a line the event files a query reads come one by one, each whole: the
// files and about the bytes each brings, as the store's index and setup tell
// beforehand (the events the index names in a file, at the records the event
// detail reads of each: the instrument keeps at least those).
struct PlannedEventFile {
  std::string name;  // in the store's EVENTS folder
  uint64_t bytes = 0;
};
// The event files of the pairs (selected from the index bytes of EVT.IDX),
// each once, with its records and, with a shape, its waveform and half-cycle
// records.
std::vector<PlannedEventFile> PlannedEventFiles(const std::vector<uint8_t>& index,
                                                const std::vector<EventFilePair>& pairs, const EventShape* shape,
                                                uint32_t setupRevision);
// The pairs of the window the event detail reads (a monitor store: every
// event of its eight days) and the window's end.
ResultCode SelectEventDetailWindow(const EventSetup& setup, const std::vector<uint8_t>& index, uint64_t startMs,
                                   uint32_t count, std::vector<EventFilePair>* pairs, uint64_t* endMs);
// The power wave's waveform file (EVT00000.WAV), whole: five records a second
// from the measurement's start to its stop (0 bytes when the setup spans no
// time).
PlannedEventFile PlannedPowerWaveFile(const EventSetup& setup);

// The merge of the event list over collected records (zero-start records
// already dropped): records of one event (same start second, milliseconds and
// type, bit 0 clear) fold into the first; returns the records that remain.
std::vector<InstrumentEventRecord> MergeEventRecords(const std::vector<InstrumentEventRecord>& collected);

// Store folder names.
std::string StoreFolderName(uint32_t storeId);                // "DAT%05u"
std::string EventFileName(uint32_t number, const char* ext);  // "EVT%05u.<ext>"

}  // namespace zelvo
