// The standards report of a monitor-mode store: what the instrument measured
// against its limits, decoded into one block that serves the EN 50160 and
// GOST 32145 report files and the direct report buffer.
//
// The source is the decoded setup, the limits block and the report input
// areas of MEAS.ADM (B voltage, C frequency, D harmonics, E unbalance, F the
// instrument's result block). The decoding copies the setup values, builds
// the 27 limit texts, the 97 result rows with their four report cells, and
// the time-outside-limit statistics in cells 4..9. Every text is a
// zero-terminated 8-bit string bounded by its field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kestrum/result_code.h"
#include "lib/link/store/meas_admin.h"
#include "lib/link/store/setup_store.h"

namespace zelvo {

class ProgressSink;

// ---------------------------------------------------------------------------
// The instrument's result block (area F, 2388 bytes).
struct MonitorResults {
  static constexpr size_t kSize = 2388;
  // Nine f32 scales at 0.
  enum Scale : size_t {
    kRmsScale = 0,
    kRmsOffset,
    kHarmonicsScale,
    kFlickerScale,
    kUnbalanceScale,
    kFrequencyScale,
    kFrequencyOffset,
    kSignallingScale,
    kRatioScale,
  };
  static constexpr size_t kRms = 36;  // three records, 36 bytes apart
  static constexpr size_t kRmsStride = 36;
  static constexpr size_t kPairs = 144;  // 82 pair records of 24 bytes
  static constexpr size_t kPairSize = 24;
  static constexpr size_t kPairCount = 82;
  static constexpr size_t kSingles = 2112;  // ten single records of 12 bytes
  static constexpr size_t kSingleSize = 12;
  static constexpr size_t kSingleCount = 10;
  static constexpr size_t kSignalling = 2244;  // six pair records
  static constexpr size_t kSignallingCount = 6;
  // Pair records by use.
  static constexpr size_t kPairPlt = 75, kPairPst = 78, kPairDipsSwells = 81;
  // Single records by use.
  static constexpr size_t kSingleInterruptions = 0, kSingleEvents = 3, kSingleUnbalance = 4, kSingleZeroUnbalance = 6,
                          kSingleFrequency = 8;
};
static_assert(MonitorResults::kPairs + MonitorResults::kPairCount * MonitorResults::kPairSize ==
              MonitorResults::kSingles);
static_assert(MonitorResults::kSingles + MonitorResults::kSingleCount * MonitorResults::kSingleSize + 12 ==
              MonitorResults::kSignalling);
static_assert(MonitorResults::kSignalling + MonitorResults::kSignallingCount * MonitorResults::kPairSize ==
              MonitorResults::kSize);
static_assert(MonitorResults::kSize == ReportInputs::kSizeF);

// One valid word, compliance ratio and value of the result block.
struct ResultValue {
  bool valid = false;  // bit 0 of the valid word
  int32_t ratio = 0;
  int32_t value = 0;
};

// ---------------------------------------------------------------------------
// The decoded block (410644 bytes), kept on the heap.
class StandardsReportBlock {
 public:
  static constexpr size_t kSize = 410644;
  static constexpr size_t kGostTexts = 480;  // 12 x 80, filled for the GOST report only
  static constexpr size_t kGostTextSize = 80;
  static constexpr size_t kGostTextCount = 12;
  static constexpr size_t kStartTime = 1440;  // 14 bytes of calendar parts
  static constexpr size_t kStartTimeSize = 14;
  static constexpr size_t kConfiguration = 1454;  // u8
  static constexpr size_t kFDin = 1456;           // u32
  static constexpr size_t kUDin = 1460;           // f32
  static constexpr size_t kLimitsName = 1464;     // 20 bytes
  static constexpr size_t kLimitsNameSize = 20;
  static constexpr size_t kLimitTexts = 1484;  // 27 x 40
  static constexpr size_t kLimitSlots = 27;
  static constexpr size_t kTextSize = 40;
  static constexpr size_t kMonitor = 2564;  // mode, start mode, duration, harmonics for THD
  static constexpr size_t kLowestFrequency = 2596;
  static constexpr size_t kHighestFrequency = 2600;
  static constexpr size_t kLowestVoltage = 2604;
  static constexpr size_t kHighestVoltage = 2608;
  static constexpr size_t kPhaseVoltages = 2612;  // per phase: lowest, highest
  static constexpr size_t kRows = 2644;
  static constexpr size_t kRowCount = 1000;
  static constexpr size_t kRowSize = 408;  // u32 code, u32 phase, ten 40-byte cells
  static constexpr size_t kRowCells = 8;
  static constexpr size_t kCellCount = 10;

  StandardsReportBlock();

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  static constexpr size_t size() { return kSize; }
  void Clear();

  // A zero-terminated text of the block (bounded by its field).
  std::string Text(size_t offset, size_t field) const;
  std::string LimitText(size_t slot) const { return Text(kLimitTexts + slot * kTextSize, kTextSize); }
  std::string GostText(size_t i) const { return Text(kGostTexts + i * kGostTextSize, kGostTextSize); }

  // Result rows.
  static constexpr size_t RowOffset(size_t row) { return kRows + row * kRowSize; }
  static constexpr size_t CellOffset(size_t row, size_t cell) { return RowOffset(row) + kRowCells + cell * kTextSize; }
  uint32_t RowCode(size_t row) const;
  uint32_t RowPhase(size_t row) const;
  std::string Cell(size_t row, size_t cell) const { return Text(CellOffset(row, cell), kTextSize); }

  uint32_t U32(size_t offset) const;
  float F32(size_t offset) const;

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};
static_assert(StandardsReportBlock::kGostTexts + 12 * 80 == StandardsReportBlock::kStartTime);
static_assert(StandardsReportBlock::kStartTime + StandardsReportBlock::kStartTimeSize ==
              StandardsReportBlock::kConfiguration);
static_assert(StandardsReportBlock::kLimitsName + 20 == StandardsReportBlock::kLimitTexts);
static_assert(StandardsReportBlock::kLimitTexts + 27 * 40 == StandardsReportBlock::kMonitor);
static_assert(StandardsReportBlock::kMonitor + 16 + 16 == StandardsReportBlock::kLowestFrequency);
static_assert(StandardsReportBlock::kPhaseVoltages + 3 * 8 + 8 == StandardsReportBlock::kRows);
static_assert(StandardsReportBlock::kRowSize == 4 + 4 + 10 * 40);
static_assert(StandardsReportBlock::kRows + 1000 * StandardsReportBlock::kRowSize == StandardsReportBlock::kSize);

// Parameter codes of the result rows.
namespace report_code {
constexpr uint32_t kRmsVoltage = 78;
constexpr uint32_t kPlt = 80;
constexpr uint32_t kDips = 81;
constexpr uint32_t kSwells = 82;
constexpr uint32_t kInterruptions = 83;
constexpr uint32_t kEvents = 84;
constexpr uint32_t kUnbalance = 85;
constexpr uint32_t kFrequency = 86;
constexpr uint32_t kSignalling1 = 94;
constexpr uint32_t kSignalling2 = 95;
constexpr uint32_t kZeroUnbalance = 197;
constexpr uint32_t kPst = 198;
constexpr uint32_t kHarmonicBase = 300;  // 300 THD, 301..324 harmonics 2..25
constexpr uint32_t kHarmonicRows = 25;
}  // namespace report_code

inline constexpr size_t kReportRowsUsed = 97;

// ---------------------------------------------------------------------------
// A series block of the report inputs (its data, without the block header):
// records of a 40-byte header (code, present[4], factor[4], offset[4]), the
// raw i16 values channel by channel, then a 20-byte trailer per channel.
class MonitorSeries {
 public:
  // type: the monitor block type (0 voltage, 1 harmonics, 3 frequency,
  // 4 unbalance).
  MonitorSeries(const std::vector<uint8_t>& area, uint32_t type);

  // The stored count of valid values (data offset 24).
  uint32_t ValueCount() const;
  // Values per channel of the block (1008 or 60480).
  uint32_t SeriesLength() const;
  // Value i of a record's channel: raw x factor + offset, in f32. False
  // outside the block.
  bool Value(uint32_t record, uint32_t channel, uint32_t i, float* v) const;
  // The channel's minimum and maximum from its trailer.
  bool Trailer(uint32_t record, uint32_t channel, float* minimum, float* maximum) const;

 private:
  bool RecordAt(uint32_t record, uint32_t channel, size_t* at) const;
  const std::vector<uint8_t>& area_;
  uint32_t type_;
};

// ---------------------------------------------------------------------------
// What the decoding reads.
struct StandardsReportSource {
  const DecodedSetup* setup = nullptr;
  const LimitsBlock* limits = nullptr;
  const ReportInputs* inputs = nullptr;
};

// The object that makes the texts, with its own copies of the limits, the
// setup and the result block.
class ReportModel {
 public:
  static constexpr size_t kMaxValueText = 19;  // a formatted value at most

  ReportModel(const LimitsBlock& limits, const DecodedSetup& setup, const uint8_t* results);
  virtual ~ReportModel() = default;

  // Limit `id` (0..50) read as f32 (6, 7 and 8: harmonic row 0); NaN for an
  // identifier outside the table.
  float GetLimit(uint32_t id) const;
  // The u32 of limit `id` (18 and 22: per week); 0 outside the table.
  uint32_t GetLimitCount(uint32_t id) const;
  // Limit k (0..2) of harmonic row h (0 THD, 1..24 harmonics 2..25).
  float HarmonicLimit(uint32_t h, uint32_t k) const;
  // "ERROR" for NaN, "N/A " at or above the largest f32, else the value
  // printed with the format, at most 19 characters.
  static std::string FormatLimitValue(const char* format, float value);

  // The 27 limit slots of 40 bytes each; false for a null area.
  bool FillLimitTexts(uint8_t* texts) const;
  // The 97 rows' code, phase and cells 0..3 (rows already cleared); false
  // for a null area.
  bool FillResultRows(uint8_t* rows) const;

  float UDin() const;
  uint32_t FDin() const;
  // Result block fields.
  float Scale(MonitorResults::Scale s) const;
  ResultValue Rms(uint32_t phase, uint32_t half) const;
  ResultValue Pair(size_t record, uint32_t half) const;
  ResultValue Single(size_t record) const;
  ResultValue Signalling(size_t record, uint32_t half) const;

 private:
  LimitsBlock limits_;
  DecodedSetup setup_;
  uint8_t results_[MonitorResults::kSize] = {};
};

// Nominal frequency of an fDin code (50, 60, 400 Hz); false for another code.
bool NominalFrequency(uint32_t fdin, float* hz);

// Fills the report from the source: false when a part is missing or the
// limit texts or rows cannot be filled.
bool DecodeStandardsReport(const StandardsReportSource& source, StandardsReportBlock* report);

// ---------------------------------------------------------------------------
// Time-outside-limit statistics into cells 4..9 ("%3.1f ": 0, share 1,
// share 1, 0, share 2, share 2). A share is a count over the block's value
// count in percent, the largest f32 when that count is 0. A statistic whose
// row is missing writes nothing.

// The first row with the code, or -1.
int FindReportRow(const StandardsReportBlock& report, uint32_t code);
// Prints an f32 with the format into a cell, at most 19 characters.
void FormatStatistic(const char* format, float value, StandardsReportBlock* report, size_t row, size_t cell);

// Voltage extremes per phase (offset 2612) and the statistics of the three
// voltage rows: the shares below and above the band, and their sum.
void CountVoltageDeviation(const StandardsReportSource& source, StandardsReportBlock* report);
void CountHarmonicExcess(const StandardsReportSource& source, StandardsReportBlock* report);
void CountUnbalanceExcess(const StandardsReportSource& source, StandardsReportBlock* report);
void CountFrequencyDeviation(const StandardsReportSource& source, StandardsReportBlock* report);

// ---------------------------------------------------------------------------
// Loading from a store folder (a path ending in "/").

// The report progress: this many bytes to do, received at the end.
inline constexpr uint32_t kReportProgressBytes = 39168;

// The report inputs, the decoded setup (store id 0) and the limits of the
// store folder, then the decoding. Their failures are returned as they come;
// a decoding that fails gives ZLV_SD_CARD_ERROR. progress may be null.
ResultCode LoadReportModel(const std::string& storeFolder, ProgressSink* progress, StandardsReportBlock* report);

// The device section of a report file from the store's SETUP.BIN (defaults
// when it cannot be read) at the start of the file; *variant (may be null)
// gets the model variant.
ResultCode WriteReportDeviceSection(const std::string& storeFolder, std::FILE* file, uint32_t* variant);

// The device section of the EN 50160 report over a data-store root and a
// store id: ZLV_SD_CARD_ERROR for the root, ZLV_INVALID_ID for the store.
ResultCode Write50160DeviceSection(const std::string& dataRoot, uint32_t storeId, std::FILE* file, uint32_t* variant);

// Over a data-store root and a store id: the progress is reset, the store
// "DAT%05u" found (without regard to case) (ZLV_SD_CARD_ERROR for the root, ZLV_INVALID_ID for the
// store), the report model loaded.
ResultCode Load50160Report(const std::string& dataRoot, uint32_t storeId, ProgressSink* progress,
                           StandardsReportBlock* report);
// As above; first the device section goes to the start of the file (which
// sets *variant), then the accuracy texts of that model variant.
ResultCode Load32145Report(const std::string& dataRoot, uint32_t storeId, ProgressSink* progress, std::FILE* file,
                           uint32_t* variant, StandardsReportBlock* report);

}  // namespace zelvo
