// The time-outside-limit statistics of the standards report: shares of the
// week-long series in which a value lay outside a limit, written into cells
// 4..9 of the result rows.
#include <algorithm>
#include <cfloat>
#include <cstring>

#include "app/platform/le_io.h"
#include "app/platform/numtext.h"
#include "kestrum/result_tags.h"
#include "lib/link/store/report_model.h"

namespace zelvo {

using ks::io::LoadLE;
using ks::io::StoreLE;

namespace {

// One decimal and a trailing blank, so a share of 12.34 becomes "12.3 ".
constexpr char kStatisticFormat[] = "%3.1f ";
constexpr size_t kMaxStatisticText = 19;
constexpr uint32_t kVoltageType = 0, kHarmonicsType = 1, kFrequencyType = 3, kUnbalanceType = 4;

// count of `total` in percent; the largest f32 when there is no value.
float Share(uint32_t count, uint32_t total) {
  // Keeps 0/0 from giving NaN. FLT_MAX has 39 digits in this format, so FormatStatistic cuts it to
  // its first 19 characters.
  if (total == 0) return FLT_MAX;
  return static_cast<float>(count) / static_cast<float>(total) * 100.0f;
}

// Cells 4..9: 0, share 1, share 1, 0, share 2, share 2.
void WriteShares(StandardsReportBlock* report, size_t row, float share1, float share2) {
  const float cells[6] = {0.0f, share1, share1, 0.0f, share2, share2};
  // Starts at cell 4, because cells 0..3 belong to ReportModel::FillResultRows.
  for (size_t i = 0; i < 6; ++i) FormatStatistic(kStatisticFormat, cells[i], report, row, 4 + i);
}

float Limit(const LimitsBlock& limits, size_t offset) { return LoadLE<float>(limits.bytes + offset); }
// Limit offsets the statistics read (the limits block's table).
constexpr size_t kLimitRmsLower = 32, kLimitRmsUpper = 36;
constexpr size_t kLimitUnbalance1 = 456, kLimitUnbalance2 = 460;
constexpr size_t kLimitZeroUnbalance1 = 468, kLimitZeroUnbalance2 = 472;
// These two lie 8 bytes apart; the f32 between them is not read here.
constexpr size_t kLimitFrequencyLower1 = 480, kLimitFrequencyLower2 = 488;
// A harmonic row takes 12 bytes, three f32 limits of which k picks one: h = 2, k = 1 gives 52 + 24
// + 4 = 80.
constexpr size_t HarmonicLimitOffset(uint32_t h, uint32_t k) { return 52 + 12 * size_t{h} + 4 * size_t{k}; }

bool Ready(const StandardsReportSource& s, const StandardsReportBlock* report) {
  return report && s.setup && s.limits && s.inputs;
}

// Counts the first n values of a channel above limit 1, and above both.
void CountAbove(const MonitorSeries& series, uint32_t record, uint32_t channel, uint32_t n, float limit1, float limit2,
                uint32_t* above1, uint32_t* above2) {
  *above1 = *above2 = 0;
  float v;
  // Value sets v only when it returns true, so the order of the conditions keeps an unset v from
  // being compared. The first index outside the block ends the count.
  for (uint32_t i = 0; i < n && series.Value(record, channel, i, &v); ++i)
    if (v > limit1) {
      ++*above1;
      // Nested, so the second count can't exceed the first. With limits 2 and 3, the values 1, 2.5
      // and 4 give above1 = 2 and above2 = 1; a value equal to a limit is not above it.
      if (v > limit2) ++*above2;
    }
}

}  // namespace

// Scans all 1000 row slots, used or not. Callers must test for -1 before they turn the result into
// a size_t row.
int FindReportRow(const StandardsReportBlock& report, uint32_t code) {
  for (size_t r = 0; r < StandardsReportBlock::kRowCount; ++r)
    if (report.RowCode(r) == code) return static_cast<int>(r);
  return -1;
}

void FormatStatistic(const char* format, float value, StandardsReportBlock* report, size_t row, size_t cell) {
  if (!report || !format || row >= StandardsReportBlock::kRowCount || cell >= StandardsReportBlock::kCellCount) return;
  std::string text = ks::num::FormatC(format, static_cast<double>(value));
  if (text.size() > kMaxStatisticText) text.resize(kMaxStatisticText);
  uint8_t* at = report->data() + StandardsReportBlock::CellOffset(row, cell);
  // Clearing the whole cell removes the rest of a longer earlier text and supplies the terminating
  // zero, since at most 19 of the 40 bytes are written.
  std::memset(at, 0, StandardsReportBlock::kTextSize);
  std::memcpy(at, text.data(), text.size());
}

// Writes the phase extremes before it looks for the voltage row, so they are stored even when that
// row is missing. The three phase rows are taken to follow the first one directly; only the first
// is found by its code.
void CountVoltageDeviation(const StandardsReportSource& source, StandardsReportBlock* report) {
  if (!Ready(source, report)) return;
  const MonitorSeries voltage(source.inputs->b, kVoltageType);
  float lo = 0.0f, hi = 0.0f;
  for (uint32_t p = 0; p < 3; ++p)
    if (voltage.Trailer(0, p, &lo, &hi)) {
      // Eight bytes per phase: phase 1 has its lowest value at 2620 and its highest at 2624.
      StoreLE(report->data() + StandardsReportBlock::kPhaseVoltages + 8 * p, lo);
      StoreLE(report->data() + StandardsReportBlock::kPhaseVoltages + 8 * p + 4, hi);
    }

  const int first = FindReportRow(*report, report_code::kRmsVoltage);
  if (first < 0) return;
  const float udin = LoadLE<float>(source.setup->bytes + DecodedSetup::kUDin);
  // Both limits are percentages of UDin, taken as positive distances: 230 V with limits of 10 and
  // 10 gives a band of 207 to 253 V.
  const float lower = udin * (1.0f - Limit(*source.limits, kLimitRmsLower) / 100.0f);
  const float upper = udin * (1.0f + Limit(*source.limits, kLimitRmsUpper) / 100.0f);
  const uint32_t count = voltage.ValueCount();
  // The loop is bounded by the series length, while the shares below divide by the stored count.
  const uint32_t n = std::min(count, voltage.SeriesLength());
  for (uint32_t p = 0; p < 3; ++p) {
    const size_t row = static_cast<size_t>(first) + p;
    if (row >= StandardsReportBlock::kRowCount) break;
    uint32_t below = 0, above = 0;
    float v;
    for (uint32_t i = 0; i < n && voltage.Value(0, p, i, &v); ++i) {
      if (v < lower) ++below;
      if (v > upper) ++above;
    }
    // The layout differs from WriteShares: cells 4..6 are 0, then below, above and their sum. With
    // 1000 values, 10 below and 20 above give 1.0, 2.0 and 3.0.
    const float cells[6] = {0.0f, 0.0f, 0.0f, Share(below, count), Share(above, count), Share(below + above, count)};
    for (size_t i = 0; i < 6; ++i) FormatStatistic(kStatisticFormat, cells[i], report, row, 4 + i);
  }
}

void CountHarmonicExcess(const StandardsReportSource& source, StandardsReportBlock* report) {
  if (!Ready(source, report)) return;
  const int first = FindReportRow(*report, report_code::kHarmonicBase);
  if (first < 0) return;
  const MonitorSeries harmonics(source.inputs->d, kHarmonicsType);
  const uint32_t count = harmonics.ValueCount();
  // Never more values than the harmonics block holds: its shares stay at
  // most 100 %.
  const uint32_t n =
      std::min({MonitorSeries(source.inputs->b, kVoltageType).ValueCount(), count, harmonics.SeriesLength()});
  // The row runs on through 25 x 3 rows, phases innermost, so h = 2, p = 1 is first + 7. The rows
  // must have been filled in this order, since their codes are not checked again.
  size_t row = static_cast<size_t>(first);
  for (uint32_t h = 0; h < report_code::kHarmonicRows; ++h)
    for (uint32_t p = 0; p < 3; ++p, ++row) {
      if (row >= StandardsReportBlock::kRowCount) return;
      uint32_t above1, above2;
      // Limits 1 and 2 of the harmonic row are compared; limit 0 is not used for the shares.
      CountAbove(harmonics, h, p, n, Limit(*source.limits, HarmonicLimitOffset(h, 1)),
                 Limit(*source.limits, HarmonicLimitOffset(h, 2)), &above1, &above2);
      WriteShares(report, row, Share(above1, count), Share(above2, count));
    }
}

void CountUnbalanceExcess(const StandardsReportSource& source, StandardsReportBlock* report) {
  if (!Ready(source, report)) return;
  const MonitorSeries unbalance(source.inputs->e, kUnbalanceType);
  const uint32_t count = unbalance.ValueCount();
  const uint32_t n = std::min(count, unbalance.SeriesLength());
  struct Which {
    uint32_t code, record;
    size_t limit1, limit2;
  };
  // Ties each row code to its record in the unbalance series and its pair of limits. Both records
  // are read on channel 0.
  const Which kRows[] = {{report_code::kUnbalance, 0, kLimitUnbalance1, kLimitUnbalance2},
                         {report_code::kZeroUnbalance, 1, kLimitZeroUnbalance1, kLimitZeroUnbalance2}};
  for (const Which& w : kRows) {
    const int row = FindReportRow(*report, w.code);
    // One missing row must not keep the other from being written.
    if (row < 0) continue;
    uint32_t above1, above2;
    CountAbove(unbalance, w.record, 0, n, Limit(*source.limits, w.limit1), Limit(*source.limits, w.limit2), &above1,
               &above2);
    WriteShares(report, static_cast<size_t>(row), Share(above1, count), Share(above2, count));
  }
}

void CountFrequencyDeviation(const StandardsReportSource& source, StandardsReportBlock* report) {
  if (!Ready(source, report)) return;
  const int row = FindReportRow(*report, report_code::kFrequency);
  float f = 0.0f;
  // A frequency code without a nominal frequency has no band to count.
  if (row < 0 || !NominalFrequency(source.setup->U32(DecodedSetup::kFDin), &f)) return;
  // The limits are percentages of the nominal frequency: 50 Hz with a limit of 1 gives 49.5 Hz.
  const float lower1 = f - f * Limit(*source.limits, kLimitFrequencyLower1) / 100.0f;
  const float lower2 = f - f * Limit(*source.limits, kLimitFrequencyLower2) / 100.0f;
  const MonitorSeries frequency(source.inputs->c, kFrequencyType);
  const uint32_t count = frequency.ValueCount();
  const uint32_t n = std::min(count, frequency.SeriesLength());
  uint32_t below1 = 0, below2 = 0;
  float v;
  for (uint32_t i = 0; i < n && frequency.Value(0, 0, i, &v); ++i)
    if (v < lower1) {
      ++below1;
      // Counted only among the values already below lower1. With bounds of 49.5 and 47 Hz, 49.2
      // counts once and 46.9 counts in both.
      if (v < lower2) ++below2;
    }
  WriteShares(report, static_cast<size_t>(row), Share(below1, count), Share(below2, count));
}

}  // namespace zelvo
