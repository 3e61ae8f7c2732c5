/*
 * Turns the decoded setup, the limits and the monitor results into the fixed byte block of the
 * standards report, largely as short zero-terminated texts. DecodeStandardsReport drives the work:
 * it copies setup values, has ReportModel format the limit texts and result rows, takes the
 * extremes from MonitorSeries and finally runs the Count functions. ReportModel looks up limits
 * and results by id or index and answers one out of range with NaN, zero or an empty result.
 * Missing values travel in that form until a formatting step replaces them with a dash text.
 */
#include "lib/link/store/report_model.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/platform/le_io.h"
#include "app/platform/numtext.h"
#include "kestrum/result_tags.h"
#include "lib/link/store/instrument_time.h"

namespace zelvo {

using ks::io::LoadLE;
using ks::io::StoreLE;
using ks::num::FormatC;

namespace {

constexpr size_t kTextField = StandardsReportBlock::kTextSize;
// The trailing space is part of the marker: IsWordNotNumber compares the whole text, so both
// places must use this constant.
constexpr char kNotApplicable[] = "N/A ";
constexpr char kError[] = "ERROR";

// Copies text into a field, cut to leave room for the terminating zero.
void PutText(uint8_t* field, size_t size, const std::string& text) {
  // Clearing the whole field removes the tail of a longer earlier text and supplies the
  // terminating zero. The size must be at least 1, or size - 1 would wrap.
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::string Bounded(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The text before the first c; the whole text when it holds no c.
std::string CutAt(const std::string& s, char c) {
  const size_t at = s.find(c);
  return at == std::string::npos ? s : s.substr(0, at);
}
std::string FromSecond(const std::string& s) { return s.empty() ? s : s.substr(1); }
// What follows the first c; the whole text when it holds no c.
std::string After(const std::string& s, char c) {
  const size_t at = s.find(c);
  return at == std::string::npos ? s : s.substr(at + 1);
}
bool IsWordNotNumber(const std::string& s) { return s == kNotApplicable || s == kError; }

// The byte offset of limit `id` in the limits block.
bool LimitOffset(uint32_t id, size_t* off) {
  // The ids are consecutive but the offsets are not: id 8 lies at 60, id 9 at 356, id 11 at 364
  // and id 12 at 372.
  if (id <= 8)
    *off = 28 + 4 * size_t{id};
  else if (id <= 11)
    *off = 356 + 4 * size_t{id - 9};
  else if (id <= 50)
    *off = 372 + 4 * size_t{id - 12};
  else
    return false;
  return true;
}
// The last id must end exactly at the end of the block: 372 + 152 + 4 = 528.
static_assert(372 + 4 * (50 - 12) + 4 == LimitsBlock::kSize);

// ---------------------------------------------------------------------------
// Limit slots.

struct PercentSlot {
  size_t slot;
  uint32_t limit;
  // If cut is set, the format has to contain that character; otherwise the text is stored whole,
  // sign included.
  const char* format;
  // This text is never run through the formatter, so a "%%" in it stays two characters; the cut at
  // the first '%' removes both.
  const char* dash;  // the not-a-number text
  char cut;          // 0: none
  // Drops the first character, here the '<' or '>' sign. With a cut set, this happens only when
  // the cut character was found.
  bool fromSecond;
};
// Example for slot 4 with a limit of 8: the format gives "<   8% ", the cut at '%' leaves "<   8",
// and dropping the sign leaves "   8".
constexpr PercentSlot kValueSlots[] = {
    {2, 0, "%3.1f%% of time", "--%% of time", '%', false},
    {4, 7, "< %3.0f%% ", "< -- %%", '%', true},
    {7, 10, "< %3.0f", "< -- ", 0, true},
    {8, 9, "%3.1f%% of time", "-- %% of time", '%', false},
    {10, 13, "< %3.0f", "< -- ", 0, true},
    {11, 12, "%3.1f%% of time", "-- %% of time", '%', false},
    {19, 33, "< %3.0f%% ", "< -- %", '%', true},
    {20, 32, "%3.1f%% of time", "--%% of time", '%', false},
    {22, 36, "< %3.0f%% ", "< -- %", '%', true},
    {23, 35, "%3.1f%% of time", "--%% of time", '%', false},
    {26, 38, "%3.1f%% of time", "--%% of time", '%', false},
};
// Thresholds in percent of uDin, printed in volts.
constexpr PercentSlot kVoltSlots[] = {
    {13, 16, "< %3.0fV", "< -- V", 'V', true},
    {15, 20, "> %3.0fV", "> -- V", 'V', true},
};
// Counts per week.
struct CountSlot {
  size_t slot;
  uint32_t limit;
};
constexpr CountSlot kCountSlots[] = {{14, 18}, {17, 22}};
constexpr size_t kThdPercentageSlot = 5;
constexpr size_t kRmsGtSlot = 0, kRmsLtSlot = 1, kHertzGtSlot = 24, kHertzLtSlot = 25;

// The cut of a slot; the dash texts go through it too, "N/A " and "ERROR"
// are stored whole.
std::string Cut(const std::string& text, char cut, bool fromSecond, bool number) {
  // This has to come before the cutting: slots 7 and 10 have no cut character but drop the first
  // one, which would turn "N/A " into "/A ".
  if (number && IsWordNotNumber(text)) return text;
  std::string s = cut ? CutAt(text, cut) : text;
  if (cut && s.size() == text.size()) return text;  // no cut character: whole
  return fromSecond ? FromSecond(s) : s;
}

// ---------------------------------------------------------------------------
// Result rows.

constexpr char kPassDash[] = "----";

void PutCell(uint8_t* rows, size_t row, size_t cell, const std::string& text) {
  PutText(rows + row * StandardsReportBlock::kRowSize + StandardsReportBlock::kRowCells + cell * kTextField, kTextField,
          text);
}

std::string PercentCell(float limit) {
  if (std::isnan(limit)) return "--";
  // A limit of 95 becomes "95.0 % " and is cut to "95.0 ", with the space kept. "N/A " holds no
  // '%' and passes whole.
  return CutAt(ReportModel::FormatLimitValue("%3.1f %% ", limit), '%');
}

std::string ValueCell(const ResultValue& v, float scale, float offset, const char* format, const char* dash) {
  if (!v.valid) return dash;
  const float value = static_cast<float>(v.value) * scale + offset;
  // A valid result can still come out as NaN, because scale and offset are floats read from the
  // results block.
  if (std::isnan(value)) return dash;
  return Bounded(FormatC(format, static_cast<double>(value)), kTextField - 1);
}

std::string CountCell(const ResultValue& v) {
  // Counts are stored unscaled and padded to three places, so 7 gives "  7".
  return v.valid ? Bounded(FormatC("%3li", static_cast<long>(v.value)), kTextField - 1) : std::string(" --");
}

bool Passes(int32_t ratio, float scale) {
  // The raw ratio becomes a fraction of the permitted amount, and exactly 1 still passes: with a
  // scale of 0.5, a raw 2 passes and a raw 3 fails. A NaN scale fails every value.
  const float r = static_cast<float>(ratio) * scale;
  return !std::isnan(r) && r <= 1.0f;
}

std::string PassCell(const ResultValue& a, const ResultValue& b, float scale) {
  // With both values present both must pass; with one missing the other decides alone, and with
  // neither the cell shows dashes.
  if (a.valid && b.valid) return Passes(a.ratio, scale) && Passes(b.ratio, scale) ? "1" : "0";
  if (a.valid) return Passes(a.ratio, scale) ? "1" : "0";
  if (b.valid) return Passes(b.ratio, scale) ? "1" : "0";
  return kPassDash;
}

std::string PassCell(const ResultValue& a, float scale) {
  if (!a.valid) return kPassDash;
  return Passes(a.ratio, scale) ? "1" : "0";
}

// A result takes 12 bytes: flags, of which only bit 0 is used, then the ratio and the value. The
// "half * 12" in the ReportModel getters steps over one such result.
ResultValue ReadValue(const uint8_t* p) {
  ResultValue v;
  v.valid = (LoadLE<uint32_t>(p) & 1u) != 0;
  v.ratio = LoadLE<int32_t>(p + 4);
  v.value = LoadLE<int32_t>(p + 8);
  return v;
}

// One row: code, phase, cells 0..3.
struct RowCells {
  std::string c[4];
};

void PutRow(uint8_t* rows, size_t row, uint32_t code, uint32_t phase, const RowCells& cells) {
  uint8_t* r = rows + row * StandardsReportBlock::kRowSize;
  StoreLE(r, code);
  StoreLE(r + 4, phase);
  for (size_t i = 0; i < 4; ++i) PutCell(rows, row, i, cells.c[i]);
}

void PutCalendar(uint8_t* d, const DateTimeFields& t) {
  std::memset(d, 0, StandardsReportBlock::kStartTimeSize);
  // The offsets leave two bytes each for the millisecond, the year and the day of the year, so a
  // wider field type would spill into its neighbour.
  StoreLE(d, t.millisecond);
  d[2] = t.second;
  d[3] = t.minute;
  d[4] = t.hour;
  d[5] = t.day;
  d[6] = t.month;
  d[7] = t.weekday;
  StoreLE(d + 8, t.year);
  StoreLE(d + 10, t.dayOfYear);
  d[12] = t.daylightSaving;
}

}  // namespace

// ---------------------------------------------------------------------------
StandardsReportBlock::StandardsReportBlock() : bytes_(new uint8_t[kSize]()) {}

void StandardsReportBlock::Clear() { std::memset(bytes_.get(), 0, kSize); }

std::string StandardsReportBlock::Text(size_t offset, size_t field) const {
  // Comparing with kSize - offset avoids the sum offset + field, which could wrap; the first test
  // keeps the subtraction from going below zero.
  if (offset > kSize || field > kSize - offset) return {};
  const uint8_t* p = bytes_.get() + offset;
  // The field need not hold a zero: without one, the text is the full field.
  size_t n = 0;
  while (n < field && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

uint32_t StandardsReportBlock::RowCode(size_t row) const {
  return row < kRowCount ? LoadLE<uint32_t>(bytes_.get() + RowOffset(row)) : 0;
}
uint32_t StandardsReportBlock::RowPhase(size_t row) const {
  return row < kRowCount ? LoadLE<uint32_t>(bytes_.get() + RowOffset(row) + 4) : 0;
}
uint32_t StandardsReportBlock::U32(size_t offset) const {
  return offset + 4 <= kSize ? LoadLE<uint32_t>(bytes_.get() + offset) : 0;
}
float StandardsReportBlock::F32(size_t offset) const {
  return offset + 4 <= kSize ? LoadLE<float>(bytes_.get() + offset) : 0.0f;
}

// ---------------------------------------------------------------------------
MonitorSeries::MonitorSeries(const std::vector<uint8_t>& area, uint32_t type) : area_(area), type_(type) {}

uint32_t MonitorSeries::ValueCount() const {
  // The area begins after the block header while the offset constants count from the start of the
  // block, so the header size is subtracted. RecordAt does the same.
  constexpr size_t kAt = kMonitorValidCountOffset - kMonitorBlockHeaderSize;
  return area_.size() >= kAt + 4 ? LoadLE<uint32_t>(area_.data() + kAt) : 0;
}

uint32_t MonitorSeries::SeriesLength() const {
  return type_ < kMonitorSeriesTypes ? kMonitorBlocks[type_].valuesPerChannel : 0;
}

bool MonitorSeries::RecordAt(uint32_t record, uint32_t channel, size_t* at) const {
  // Type 2 is refused although the shape table covers it, so Value and Trailer return false for
  // that type.
  if (type_ >= kMonitorSeriesTypes || type_ == 2) return false;
  const MonitorBlockShape& s = kMonitorBlocks[type_];
  if (record >= s.records || channel >= s.channels) return false;
  *at = s.recordsOffset - kMonitorBlockHeaderSize + size_t{record} * s.recordSize;
  // The entire record must lie inside the area. Value and Trailer make no size test of their own
  // and rely on this one, and on recordSize covering the header, values and trailers.
  return *at + s.recordSize <= area_.size();
}

bool MonitorSeries::Value(uint32_t record, uint32_t channel, uint32_t i, float* v) const {
  size_t rec;
  if (!v || !RecordAt(record, channel, &rec)) return false;
  const MonitorBlockShape& s = kMonitorBlocks[type_];
  if (i >= s.valuesPerChannel) return false;
  const uint8_t* r = area_.data() + rec;
  // The factors start at byte 8 and the offsets at byte 24, which leaves room for four channels;
  // channel 2 uses bytes 16 and 32.
  const float factor = LoadLE<float>(r + 8 + 4 * channel);
  const float offset = LoadLE<float>(r + 24 + 4 * channel);
  // Values are grouped by channel, not interleaved. With 100 values per channel and a width of 2,
  // value 5 of channel 1 lies (100 + 5) * 2 = 210 bytes after the record header.
  const int16_t raw =
      LoadLE<int16_t>(r + kMonitorRecordHeaderSize + (size_t{channel} * s.valuesPerChannel + i) * s.valueWidth);
  *v = static_cast<float>(raw) * factor + offset;
  return true;
}

bool MonitorSeries::Trailer(uint32_t record, uint32_t channel, float* minimum, float* maximum) const {
  size_t rec;
  if (!minimum || !maximum || !RecordAt(record, channel, &rec)) return false;
  const MonitorBlockShape& s = kMonitorBlocks[type_];
  // The trailers follow the values of all channels. Their minimum and maximum are stored as floats
  // and need no factor or offset, unlike the values.
  const uint8_t* t = area_.data() + rec + kMonitorRecordHeaderSize +
                     size_t{s.channels} * s.valuesPerChannel * s.valueWidth + channel * kMonitorChannelTrailerSize;
  *minimum = LoadLE<float>(t);
  *maximum = LoadLE<float>(t + 4);
  return true;
}

// ---------------------------------------------------------------------------
ReportModel::ReportModel(const LimitsBlock& limits, const DecodedSetup& setup, const uint8_t* results)
    : limits_(limits), setup_(setup) {
  // The copy has no length to check against, so the caller must supply enough bytes;
  // DecodeStandardsReport compares the size with MonitorResults::kSize first.
  if (results) std::memcpy(results_, results, sizeof results_);
}

float ReportModel::GetLimit(uint32_t id) const {
  size_t off;
  if (!LimitOffset(id, &off)) return NAN;
  return LoadLE<float>(limits_.bytes + off);
}

// Reads the same kind of four-byte entry as GetLimit, but as an integer, so the caller must know
// which ids hold counts. An unknown id gives 0 and cannot be told from a real zero.
uint32_t ReportModel::GetLimitCount(uint32_t id) const {
  size_t off;
  if (!LimitOffset(id, &off)) return 0;
  return LoadLE<uint32_t>(limits_.bytes + off);
}

float ReportModel::HarmonicLimit(uint32_t h, uint32_t k) const {
  if (h >= report_code::kHarmonicRows || k > 2) return NAN;
  // Each row holds three floats, so h = 1 and k = 2 lie at 52 + 12 + 8 = 72. Row 0 shares its
  // bytes with limit ids 6 to 8.
  return LoadLE<float>(limits_.bytes + 52 + 12 * size_t{h} + 4 * size_t{k});
}

std::string ReportModel::FormatLimitValue(const char* format, float value) {
  // NaN needs its own test first, because it compares false with FLT_MAX and would reach the
  // formatter.
  if (std::isnan(value)) return kError;
  if (value >= FLT_MAX) return kNotApplicable;
  return Bounded(FormatC(format, static_cast<double>(value)), kMaxValueText);
}

float ReportModel::UDin() const { return LoadLE<float>(setup_.bytes + DecodedSetup::kUDin); }
uint32_t ReportModel::FDin() const { return setup_.U32(DecodedSetup::kFDin); }

float ReportModel::Scale(MonitorResults::Scale s) const { return LoadLE<float>(results_ + 4 * size_t{s}); }

ResultValue ReportModel::Rms(uint32_t phase, uint32_t half) const {
  if (phase > 2 || half > 1) return {};
  return ReadValue(results_ + MonitorResults::kRms + phase * MonitorResults::kRmsStride + half * 12);
}
ResultValue ReportModel::Pair(size_t record, uint32_t half) const {
  if (record >= MonitorResults::kPairCount || half > 1) return {};
  return ReadValue(results_ + MonitorResults::kPairs + record * MonitorResults::kPairSize + half * 12);
}
ResultValue ReportModel::Single(size_t record) const {
  if (record >= MonitorResults::kSingleCount) return {};
  return ReadValue(results_ + MonitorResults::kSingles + record * MonitorResults::kSingleSize);
}
ResultValue ReportModel::Signalling(size_t record, uint32_t half) const {
  if (record >= MonitorResults::kSignallingCount || half > 1) return {};
  return ReadValue(results_ + MonitorResults::kSignalling + record * MonitorResults::kPairSize + half * 12);
}

bool NominalFrequency(uint32_t fdin, float* hz) {
  static constexpr float kHz[] = {50.0f, 60.0f, 400.0f};
  // An unknown code leaves hz unchanged, so the result must be checked before hz is used.
  if (fdin > 2) return false;
  *hz = kHz[fdin];
  return true;
}

bool ReportModel::FillLimitTexts(uint8_t* texts) const {
  if (!texts) return false;
  auto put = [&](size_t slot, const std::string& s) { PutText(texts + slot * kTextField, kTextField, s); };

  for (const PercentSlot& s : kValueSlots) {
    const float v = GetLimit(s.limit);
    const bool number = !std::isnan(v);
    put(s.slot, Cut(number ? FormatLimitValue(s.format, v) : std::string(s.dash), s.cut, s.fromSecond, number));
  }
  const float udin = UDin();
  for (const PercentSlot& s : kVoltSlots) {
    // With a limit of 90 and a uDin of 230, slot 13 gets 207: "< 207V" is cut to "< 207" and
    // stored as " 207". A NaN in either factor carries through to the dash text.
    const float v = GetLimit(s.limit) / 100.0f * udin;
    const bool number = !std::isnan(v);
    put(s.slot, Cut(number ? FormatLimitValue(s.format, v) : std::string(s.dash), s.cut, s.fromSecond, number));
  }
  // A count of 5 is formatted as "5/week" and cut to "5".
  for (const CountSlot& s : kCountSlots)
    put(s.slot, CutAt(Bounded(FormatC("%u/week", GetLimitCount(s.limit)), kMaxValueText), '/'));
  put(kThdPercentageSlot, "95");

  // The voltage band: both limits in one text.
  const float l1 = GetLimit(1), l2 = GetLimit(2);
  if (std::isnan(l1) || std::isnan(l2) || std::isnan(udin)) {
    put(kRmsGtSlot, " -- ");
    put(kRmsLtSlot, " --");
  } else {
    const std::string lo = FormatLimitValue("> %3.1f V < ", udin * (1.0f - l1 / 100.0f));
    const std::string hi = FormatLimitValue("%3.1f V", udin * (1.0f + l2 / 100.0f));
    // If either bound is a word, both slots show the same word, and the lower bound's word takes
    // precedence.
    if (IsWordNotNumber(lo) || IsWordNotNumber(hi)) {
      put(kRmsGtSlot, IsWordNotNumber(lo) ? lo : hi);
      put(kRmsLtSlot, IsWordNotNumber(lo) ? lo : hi);
    } else {
      // With uDin 230 and both limits 10, the text is "> 207.0 V < 253.0 V". The part before the
      // first 'V' gives " 207.0 ", and the part between '<' and the last 'V' gives " 253.0 ".
      const std::string full = lo + hi;
      put(kRmsGtSlot, FromSecond(CutAt(full, 'V')));
      const size_t lastV = full.rfind('V');
      put(kRmsLtSlot, After(full.substr(0, lastV), '<'));
    }
  }

  // The frequency band; a code without a nominal frequency has none.
  const float l39 = GetLimit(39), l40 = GetLimit(40);
  float f = 0.0f;
  if (!NominalFrequency(FDin(), &f) || std::isnan(l39) || std::isnan(l40)) {
    // Split at '<' like a real band, this yields " -- " and " --", the same texts the voltage band
    // uses.
    const std::string dash = "> -- < --";
    put(kHertzGtSlot, FromSecond(CutAt(dash, '<')));
    put(kHertzLtSlot, After(dash, '<'));
  } else {
    const std::string lo = FormatLimitValue("> %3.1f < ", f * (1.0f - l39 / 100.0f));
    const std::string hi = FormatLimitValue("%3.1f", f * (1.0f + l40 / 100.0f));
    if (IsWordNotNumber(lo) || IsWordNotNumber(hi)) {
      put(kHertzGtSlot, IsWordNotNumber(lo) ? lo : hi);
      put(kHertzLtSlot, IsWordNotNumber(lo) ? lo : hi);
    } else {
      // At 50 Hz with both limits 1, "> 49.5 < 50.5" splits into " 49.5 " and " 50.5".
      const std::string full = lo + hi;
      put(kHertzGtSlot, FromSecond(CutAt(full, '<')));
      put(kHertzLtSlot, After(full, '<'));
    }
  }
  return true;
}

bool ReportModel::FillResultRows(uint8_t* rows) const {
  if (!rows) return false;
  namespace rc = report_code;
  using R = MonitorResults;
  const float ratio = Scale(R::kRatioScale);
  // The row position is simply the order of the add calls, so moving or inserting one shifts all
  // rows after it. There are 22 rows besides the three for each harmonic.
  size_t row = 0;
  auto add = [&](uint32_t code, uint32_t phase, const RowCells& cells) { PutRow(rows, row++, code, phase, cells); };
  auto pairRow = [&](const ResultValue& a, const ResultValue& b, float limit, float scale, float offset, const char* f1,
                     const char* d1, const char* f2, const char* d2) {
    RowCells c;
    c.c[0] = PercentCell(limit);
    c.c[1] = ValueCell(a, scale, offset, f1, d1);
    c.c[2] = ValueCell(b, scale, offset, f2, d2);
    c.c[3] = PassCell(a, b, ratio);
    return c;
  };

  for (uint32_t p = 0; p < 3; ++p)
    add(rc::kRmsVoltage, p,
        pairRow(Rms(p, 0), Rms(p, 1), GetLimit(0), Scale(R::kRmsScale), Scale(R::kRmsOffset), "%3.2f", "---.-", "%3.2f",
                "---.-"));
  for (uint32_t h = 0; h < rc::kHarmonicRows; ++h)
    for (uint32_t p = 0; p < 3; ++p) {
      // The results are stored phase by phase, but the rows run harmonic by harmonic. For h = 2
      // and p = 1, the record is kHarmonicRows + 2 while the row is 3 + 2 * 3 + 1 = 10.
      const size_t rec = p * rc::kHarmonicRows + h;
      add(rc::kHarmonicBase + h, p,
          pairRow(Pair(rec, 0), Pair(rec, 1), GetLimit(6), Scale(R::kHarmonicsScale), 0.0f, "%2.1f", "--.-", "%2.1f",
                  "--.-"));
    }
  for (uint32_t p = 0; p < 3; ++p)
    add(rc::kPlt, p,
        pairRow(Pair(R::kPairPlt + p, 0), Pair(R::kPairPlt + p, 1), GetLimit(9), Scale(R::kFlickerScale), 0.0f, "%3.2f",
                "--.-", "%3.2f", "---.-"));
  for (uint32_t p = 0; p < 3; ++p)
    add(rc::kPst, p,
        pairRow(Pair(R::kPairPst + p, 0), Pair(R::kPairPst + p, 1), GetLimit(12), Scale(R::kFlickerScale), 0.0f,
                "%3.2f", "--.-", "%3.2f", "---.-"));
  {
    // Dips and swells share one pair record, as its first and second half.
    const ResultValue dips = Pair(R::kPairDipsSwells, 0), swells = Pair(R::kPairDipsSwells, 1);
    add(rc::kDips, 0, RowCells{{CountCell(dips), "", "", PassCell(dips, ratio)}});
    add(rc::kSwells, 0, RowCells{{CountCell(swells), "", "", PassCell(swells, ratio)}});
    const ResultValue events = Single(R::kSingleEvents);
    add(rc::kEvents, 0, RowCells{{CountCell(events), "", "", PassCell(events, ratio)}});
    const ResultValue i0 = Single(R::kSingleInterruptions), i1 = Single(R::kSingleInterruptions + 1),
                      i2 = Single(R::kSingleInterruptions + 2);
    // Three counts are shown, but the verdict comes from the first one alone.
    add(rc::kInterruptions, 0, RowCells{{CountCell(i0), CountCell(i1), CountCell(i2), PassCell(i0, ratio)}});
  }
  auto singleRow = [&](size_t rec, float limit) {
    // Only the first value is shown, yet the second still takes part in the verdict.
    const ResultValue a = Single(rec), b = Single(rec + 1);
    return RowCells{{PercentCell(limit), ValueCell(a, Scale(R::kUnbalanceScale), 0.0f, "%2.1f", "--.-"), "",
                     PassCell(a, b, ratio)}};
  };
  add(rc::kUnbalance, 0, singleRow(R::kSingleUnbalance, GetLimit(32)));
  add(rc::kZeroUnbalance, 0, singleRow(R::kSingleZeroUnbalance, GetLimit(35)));
  add(rc::kFrequency, 0,
      pairRow(Single(R::kSingleFrequency), Single(R::kSingleFrequency + 1), GetLimit(38), Scale(R::kFrequencyScale),
              Scale(R::kFrequencyOffset), "%3.3f", "--.-", "%3.3f", "--.-"));
  for (uint32_t signal = 0; signal < 2; ++signal)
    for (uint32_t p = 0; p < 3; ++p) {
      // Each phase stores its two signals side by side, so the second signal of phase 2 is record
      // 5. The outer loop runs over the signals so that the rows are grouped by signal.
      const size_t rec = p * 2 + signal;
      add(signal == 0 ? rc::kSignalling1 : rc::kSignalling2, p,
          pairRow(Signalling(rec, 0), Signalling(rec, 1), GetLimit(44), Scale(R::kSignallingScale), 0.0f, "%2.1f",
                  "--.-", "%3.1f", "---.-"));
    }
  // This catches a wrong number of rows but not a wrong order.
  return row == kReportRowsUsed;
}

// ---------------------------------------------------------------------------
bool DecodeStandardsReport(const StandardsReportSource& source, StandardsReportBlock* report) {
  if (!report || !source.setup || !source.limits || !source.inputs) return false;
  const DecodedSetup& setup = *source.setup;
  const ReportInputs& in = *source.inputs;
  // ReportModel copies a fixed number of bytes from this buffer, so its size has to be settled
  // before the model is built.
  if (in.f.size() != MonitorResults::kSize) return false;
  using B = StandardsReportBlock;
  uint8_t* d = report->data();

  // 1. Start time and the setup values.
  const InstrumentTime start{setup.U32(DecodedSetup::kStartSeconds), setup.U16(DecodedSetup::kStartMs)};
  PutCalendar(d + B::kStartTime, SecondsToDateTime(start));
  d[B::kConfiguration] = setup.bytes[DecodedSetup::kConfiguration];
  std::memcpy(d + B::kFDin, setup.bytes + DecodedSetup::kFDin, 4);
  std::memcpy(d + B::kUDin, setup.bytes + DecodedSetup::kUDin, 4);
  std::memcpy(d + B::kLimitsName, source.limits->bytes, B::kLimitsNameSize);

  // 2, 3. The model and the limit texts.
  const ReportModel model(*source.limits, setup, in.f.data());
  // FillLimitTexts does not write every slot; 3, 6 and 9, for example, stay empty only because of
  // this clearing.
  std::memset(d + B::kLimitTexts, 0, B::kLimitSlots * B::kTextSize);
  if (!model.FillLimitTexts(d + B::kLimitTexts)) return false;

  // 4, 5. Extremes from the channel trailers.
  float lo = 0.0f, hi = 0.0f;
  // Without a trailer the two frequency fields keep what the block already held. The voltage
  // fields below are written in either case, as 0 when phase 0 has no trailer.
  if (MonitorSeries(in.c, 3).Trailer(0, 0, &lo, &hi)) {
    StoreLE(d + B::kLowestFrequency, lo);
    StoreLE(d + B::kHighestFrequency, hi);
  }
  const MonitorSeries voltage(in.b, 0);
  float lowest = 0.0f, highest = 0.0f;
  for (uint32_t p = 0; p < 3; ++p) {
    if (!voltage.Trailer(0, p, &lo, &hi)) break;
    // Phase 0 seeds both extremes; starting from the initial 0 would keep the lowest voltage at 0
    // for positive readings.
    if (p == 0 || lo < lowest) lowest = lo;
    if (p == 0 || hi > highest) highest = hi;
  }
  StoreLE(d + B::kLowestVoltage, lowest);
  StoreLE(d + B::kHighestVoltage, highest);

  // 6. The monitor settings.
  std::memcpy(d + B::kMonitor, setup.bytes + DecodedSetup::kMonitor, 16);

  // 7, 8. The rows.
  std::memset(d + B::kRows, 0, B::kRowCount * B::kRowSize);
  // Each row, used or not, gets "0.0" from cell 4 on. FillResultRows writes only cells 0 to 3 and
  // leaves these in place.
  for (size_t r = 0; r < B::kRowCount; ++r)
    for (size_t c = 4; c < B::kCellCount; ++c) PutText(d + B::CellOffset(r, c), B::kTextSize, "0.0");
  if (!model.FillResultRows(d + B::kRows)) return false;

  // 9. The time-outside-limit statistics.
  CountVoltageDeviation(source, report);
  // The counting has to stay after the rows are set up, since the clearing above would wipe any
  // cell written earlier.
  CountHarmonicExcess(source, report);
  CountUnbalanceExcess(source, report);
  CountFrequencyDeviation(source, report);
  return true;
}

}  // namespace zelvo
